/*
 * Feeds small scenes, written as JSON text, to the scene validator and compares what it finds.
 * Apart from the report test, which builds its findings by hand, the tests go through one helper
 * that loads the objects into a fresh world, steps it and collects the findings, with a thrown
 * exception turned into a finding too. A finding is identified by object, component, field and the
 * wording of its problem. The data set is state shared between runs, so it is reset before and
 * after each scene.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/validate/SceneValidator.h"
#include "core/DataSet.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// What the validator finds in a scene of `objects` (the inside of the objects list), loaded
// in a fresh world and run for half a second.
std::vector<Finding> Validate(const std::string& objects) {
    // Without this, whatever an earlier test left in the shared data set could change what this
    // scene is checked against.
    DataSet::ResetForTests();
    std::vector<Finding> findings;
    {
        // Declared before the world, so it is already there while the scene loads and runs, and it
        // is destroyed after the world.
        SceneValidation validation;
        TestWorld tw;
        // Covers the load and the steps alike: an exception from either is handed over as text,
        // and the findings are still collected. A scene that cannot load thus gives findings and
        // does not abort the test.
        try {
            tw.LoadSceneText(R"({"objects": [)" + objects + "]}");
            tw.Step(30);
        } catch (const std::exception& e) {
            validation.LoadFailed(e.what());
        }
        // Called inside the block, while the world and its objects still exist.
        findings = validation.Finish();
    }
    // Comes after the block, so the world is gone before the data set is reset again.
    DataSet::ResetForTests();
    return findings;
}

// Puts the findings one per line into a failure message, so a failed case shows what was reported
// instead.
std::string Lines(const std::vector<Finding>& findings) {
    std::string s;
    for (const Finding& f : findings) s += "\n  " + f.Line();
    return s;
}

// An area "Hall" with one target point.
const char* const kMap = R"({"name": "Map", "components": [{"type": "MapManager",
    "locations": [{"Name": "Hall", "LocalLocation": ["HallPoint"]}]}]},
    {"id": "HallPoint", "name": "HallPoint", "position": [1, 0, 1]})";

// One scene with one fault, and the place where the validator should report it.
struct Case {
    const char* what;
    // Goes between the brackets of the objects list, so several objects are separated by commas
    // and the text has none at the end.
    std::string objects;
    // The finding expected among the scene's findings.
    const char* object;
    // The component that the fault is reported on. For a missing footstep sound this is the
    // floor's BoxCollider, although the gap is in the AudioManager's table.
    const char* component;
    // Mostly a path in the scene's JSON, with list positions counted from zero: "Attic" is the
    // second area, so it is traversalLocationName[1]. Named entries add their name, as in
    // effectiveSound[0] "Sigh". It can also be a plain description, such as the ghost's "patrol
    // area", which its JSON does not set.
    const char* field;
    const char* problem;  // part of the problem's wording
};

}  // namespace

TEST(SceneValidator, ReportsEachKindOfFaultWithObjectComponentAndField) {
    // A std::string, so that + can join it to the raw literals below; two plain literals could not
    // be added.
    const std::string map = kMap;
    // Some faults depend on what else is in the scene. The third camera, virtualCamera[2], is
    // asked for when a LibraryEvent is present, and area names are checked against a MapManager.
    // Names may also be put together from a field: the door's "Iron" is looked up as
    // "DoorOpen_Iron". Such cases need the second object in their scene, or the fault does not
    // show.
    const Case cases[] = {
        {"a required reference the behaviour checks",
         R"({"name": "Boxes", "components": [{"type": "MusicboxSpawn"}]})", "Boxes", "MusicboxSpawn", "spawnPoint",
         "required reference"},
        {"a soul wandering to an area the map lacks",
         map + R"(, {"name": "Soul", "components": [{"type": "Soul", "traversalLocationName": ["Hall", "Attic"]}]})", "Soul",
         "Soul", "traversalLocationName[1]", "\"Attic\" is not an area"},
        {"a soul with nowhere to wander",
         map + R"(, {"name": "Soul", "components": [{"type": "Soul"}]})", "Soul", "Soul", "traversalLocationName",
         "no area"},
        {"a map area without a target point",
         R"({"name": "Map", "components": [{"type": "MapManager", "locations": [{"Name": "Cellar"}]}]})", "Map",
         "MapManager", "locations[0] \"Cellar\".LocalLocation", "no target point"},
        {"the ghost's patrol areas",
         map + R"(, {"name": "Ghost", "components": [{"type": "Ghost"}]})", "Ghost", "Ghost", "patrol area",
         "\"Inside\" is not an area"},
        {"a wire box whose item is nowhere",
         R"({"name": "Fuse", "components": [{"type": "ThrowingObject", "NAME": "Fuse"}]},
            {"name": "WireBox", "components": [{"type": "Obj_WireBox", "TargetObjectName": "Wrench"}]})", "WireBox",
         "Obj_WireBox", "TargetObjectName", "no item \"Wrench\""},
        {"a lock whose key is nowhere",
         R"({"name": "Lock", "components": [{"type": "Locking", "TargetObjectName": "CellarKey"}]})", "Lock", "Locking",
         "TargetObjectName", "no item \"CellarKey\""},
        {"a spawner's template that does not exist",
         R"({"name": "Spawn", "components": [{"type": "SoulSpawn", "go_Souls": "Prefabs/NoSuchSoul"}]})", "Spawn",
         "SoulSpawn", "go_Souls", "\"Prefabs/NoSuchSoul\" is not a template"},
        {"a sound table entry without a clip",
         R"({"name": "Audio", "components": [{"type": "AudioManager", "effectiveSound": [{"name": "Sigh"}]}]})", "Audio",
         "AudioManager", "effectiveSound[0] \"Sigh\"", "has no clip"},
        {"a sound the code plays that the table lacks",
         R"({"name": "Audio", "components": [{"type": "AudioManager"}]})", "Audio", "AudioManager", "bgmSound",
         "has no \"AmbientScary\""},
        {"a door's own sounds",
         R"({"name": "Audio", "components": [{"type": "AudioManager"}]},
            {"name": "Door", "components": [{"type": "Door", "soundName": "Iron"}]})", "Door", "Door", "soundName",
         "no \"DoorOpen_Iron\""},
        {"a ground whose tag has no footsteps",
         R"({"name": "Audio", "components": [{"type": "AudioManager", "footSounds": [{"name": "Wood"}]}]},
            {"name": "Feet", "components": [{"type": "PlayerEventSound", "layer": ["Default"]}]},
            {"name": "Floor", "tag": "Tiles", "components": [{"type": "BoxCollider"}]})", "Floor", "BoxCollider", "tag",
         "footSounds has no \"Tiles\""},
        {"a note's text key", R"({"name": "Note", "components": [{"type": "Paper", "Name": "NoSuchNote"}]})", "Note",
         "Paper", "Name", "\"NoSuchNote\" is not a key of table \"Story\""},
        {"a note's notice key", R"({"name": "Note", "components": [{"type": "Paper", "Name": "Paint1", "noticeKey": "Nope"}]})",
         "Note", "Paper", "noticeKey", "\"Nope\" is not a key of table \"Tip\""},
        {"an objective left with its placeholder hint",
         R"({"name": "Drawer", "components": [{"type": "ProgressObject"}]})", "Drawer", "ProgressObject", "keyforTip",
         "is not a key of table \"Tip\""},
        {"a picked-up object's line",
         R"({"name": "Doll", "components": [{"type": "ThrowingObject",
             "itemShowText": {"table_Line": "Story", "key_Line": "NoSuchLine"}}]})", "Doll", "ThrowingObject",
         "itemShowText.key_Line", "\"NoSuchLine\""},
        {"a localized label", R"({"name": "Label", "components": [{"type": "LocalizedText", "table": "Tip", "key": "NoSuchTip"}]})",
         "Label", "LocalizedText", "key", "\"NoSuchTip\" is not a key of table \"Tip\""},
        {"the player's camera",
         R"({"name": "Game", "components": [{"type": "GameManager"}]})", "Game", "GameManager", "virtualCamera[0]",
         "is absent"},
        {"the library event's shelf camera",
         R"({"name": "Game", "components": [{"type": "GameManager", "virtualCamera": ["Cam"]}]},
            {"id": "Cam", "name": "Cam", "components": [{"type": "VirtualCamera"}]},
            {"name": "Trial", "components": [{"type": "LibraryEvent"}]})", "Game", "GameManager", "virtualCamera[2]",
         "the library event switches to it"},
        {"an intro step object that is not set",
         R"({"name": "Intro", "components": [{"type": "IntroSystem", "StepObejcts": [{"StepObejcts": [{"active": true}]}],
             "obj_delete": [null]}]})", "Intro", "IntroSystem", "StepObejcts[0].StepObejcts[0].obj", "is not an object"},
        {"an object the intro removes that is not set",
         R"({"name": "Intro", "components": [{"type": "IntroSystem", "obj_delete": [null]}]})", "Intro", "IntroSystem",
         "obj_delete[0]", "is not an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Finding> findings = Validate(c.objects);
        // One matching finding is enough. Other findings are allowed, because a scene this small
        // can have more gaps than the one under test: an AudioManager without tables lacks many
        // sounds at once.
        bool found = false;
        // Object, component and field must match exactly, while the problem need only contain the
        // expected words, so its wording can grow around them.
        for (const Finding& f : findings)
            found = found || (f.object == c.object && f.component == c.component && f.field == c.field &&
                              f.problem.find(c.problem) != std::string::npos);
        EXPECT_TRUE(found) << "expected " << c.object << " (" << c.component << ") " << c.field << ": ..." << c.problem
                           << "; found:" << Lines(findings);
    }
}

// The names come from the game's code as it was built: each literal a call may play, not the
// format of a made-up name.
TEST(SceneValidator, TheCodesSoundsIncludeEveryChoiceOfACallButNoFormats) {
    // The AudioManager has no sounds at all, so the names the validator expects show up as missing
    // and can be read from the findings.
    const std::vector<Finding> findings = Validate(R"({"name": "Audio", "components": [{"type": "AudioManager"}]})");
    auto mentions = [&](const std::string& text) {
        for (const Finding& f : findings)
            if (f.problem.find(text) != std::string::npos) return true;
        return false;
    };
    // Opening and closing are two choices of one kind of call, and both names must be reported,
    // not just the first.
    EXPECT_TRUE(mentions("has no \"DrawerOpen\"")) << Lines(findings);
    EXPECT_TRUE(mentions("has no \"DrawerClose\"")) << Lines(findings);
    int sighs = 0;
    // A comparison with 0 means that the problem starts with this text, and each match adds 1 to
    // the sum.
    for (const Finding& f : findings) sighs += f.field == "effectiveSound" && f.problem.find("has no \"Sigh\", which the game plays") == 0;
    EXPECT_EQ(sighs, 1) << "once, though several calls play it" << Lines(findings);
    // "{0}" is the placeholder in a format string, so finding it would mean that a format was
    // taken for the name of a sound.
    EXPECT_FALSE(mentions("{0}")) << Lines(findings);
}

TEST(SceneValidator, AWellWiredSceneHasNoFindings) {
    // Covers the correct counterparts of several faults above. A Soul with DontMove needs no
    // areas, one camera is enough without a LibraryEvent, and the intro's references name an
    // existing id. There is no AudioManager either, and then no sounds are reported as missing.
    const std::vector<Finding> findings = Validate(std::string(kMap) + R"(,
        {"name": "Soul", "components": [{"type": "Soul", "traversalLocationName": ["Hall"]}]},
        {"name": "Still", "components": [{"type": "Soul", "DontMove": true}]},
        {"name": "Note", "components": [{"type": "Paper", "Name": "Paint1"}]},
        {"id": "Door", "name": "Door"},
        {"name": "Game", "components": [{"type": "GameManager", "virtualCamera": ["Cam"]}]},
        {"id": "Cam", "name": "Cam", "components": [{"type": "VirtualCamera"}]},
        {"name": "Shrine", "components": [{"type": "TotemShrine"}]},
        {"name": "Intro", "components": [{"type": "IntroSystem", "StepObejcts": [{"StepObejcts": [{"obj": "Door"}]}],
            "obj_delete": ["Door"]}]})");
    EXPECT_TRUE(findings.empty()) << Lines(findings);

    // Without a map nobody asks for an area.
    const std::vector<Finding> unmapped = Validate(R"({"name": "Soul", "components": [{"type": "Soul", "traversalLocationName": ["Hall"]}]})");
    // "Hall" exists nowhere in this scene, yet it is accepted. With a MapManager present, an
    // unknown name is a finding, as "Attic" is in the table of cases above.
    EXPECT_TRUE(unmapped.empty()) << Lines(unmapped);
}

TEST(SceneValidator, ErrorsOfTheLoadAndTheRunCountOnceWithTheirPlace) {
    // A reference to an object that does not exist stops the load; the loader names the place.
    std::vector<Finding> findings = Validate(R"({"name": "Boxes", "components": [{"type": "MusicboxSpawn", "spawnPoint": "Nowhere"}]})");
    // Checked with ASSERT because the lines below read findings[0], which must exist.
    ASSERT_EQ(findings.size(), 1u) << Lines(findings);
    // The validator is given just the text of the exception, so object, component and field have
    // to be recovered from the loader's message.
    EXPECT_EQ(findings[0].object, "Boxes");
    EXPECT_EQ(findings[0].component, "MusicboxSpawn");
    EXPECT_EQ(findings[0].field, "spawnPoint");
    EXPECT_NE(findings[0].problem.find("dangling reference 'Nowhere'"), std::string::npos) << findings[0].problem;

    // A missing required reference comes through once, not again as its log line.
    findings = Validate(R"({"name": "Boxes", "components": [{"type": "MusicboxSpawn"}]})");
    ASSERT_EQ(findings.size(), 1u) << Lines(findings);
    // Compares the whole line, which fixes the printed form as well: object, component in
    // brackets, field, colon, problem.
    EXPECT_EQ(findings[0].Line(), "Boxes (MusicboxSpawn) spawnPoint: the required reference is not set");

    // An error the game logs while it runs, in its own "path (Type): what" form.
    findings = Validate(R"({"name": "Trial", "components": [{"type": "LibraryEvent", "BookShelf": "Shelf", "GhostSpawnPosition": "Shelf"},
                                                          {"type": "AudioSource"}]},
                            {"id": "Shelf", "name": "Shelf"})");
    // The scene may have other findings, so the test looks for the one it needs and does not count
    // them.
    bool totems = false;
    for (const Finding& f : findings)
        totems = totems || (f.object == "Trial" && f.component == "LibraryEvent" && f.problem.find("'go_totems' is empty") == 0);
    // The problem must begin with 'go_totems', so the "path (Type): " in front of the logged
    // message has been split off into object and component.
    EXPECT_TRUE(totems) << Lines(findings);

    // The game manager's settings line is logged at error level by design.
    findings = Validate(R"({"name": "Game", "components": [{"type": "GameManager", "virtualCamera": ["Cam"]}]},
                            {"id": "Cam", "name": "Cam", "components": [{"type": "VirtualCamera"}]})");
    // The scene is otherwise complete, so a finding here would mean that the settings line was
    // taken for a fault.
    EXPECT_TRUE(findings.empty()) << Lines(findings);

    findings = Validate(R"({"name": "A", "components": [{"type": "NoSuchComponent"}]})");
    ASSERT_EQ(findings.size(), 1u) << Lines(findings);
    // An unknown component type stops the load, so this one finding stands for the whole scene.
    EXPECT_NE(findings[0].problem.find("does not load"), std::string::npos) << findings[0].problem;
}

TEST(SceneValidator, TheReportListsEveryFindingAndALineNamesItsPlace) {
    // The second finding has no place at all, as when an error cannot be tied to an object.
    const std::vector<Finding> findings = {{"House/Hall", "Paper", "Name", "\"X\" is not a key"}, {"", "", "", "thrown"}};
    EXPECT_EQ(findings[0].Line(), "House/Hall (Paper) Name: \"X\" is not a key");
    // Without an object the line names the scene in its place and leaves out the empty brackets.
    EXPECT_EQ(findings[1].Line(), "(scene): thrown");
    // Parsing the report back, rather than comparing text, also shows that quotes inside a problem
    // are escaped: "X" has to survive the round trip.
    const nlohmann::json j = nlohmann::json::parse(FindingsJson("Main", findings));
    EXPECT_EQ(j.at("scene"), "Main");
    // The count is written separately from the list, so both are checked to agree.
    EXPECT_EQ(j.at("count"), 2);
    ASSERT_EQ(j.at("findings").size(), 2u);
    EXPECT_EQ(j.at("findings")[0].at("object"), "House/Hall");
    EXPECT_EQ(j.at("findings")[0].at("component"), "Paper");
    EXPECT_EQ(j.at("findings")[0].at("field"), "Name");
    EXPECT_EQ(j.at("findings")[0].at("problem"), "\"X\" is not a key");
}
