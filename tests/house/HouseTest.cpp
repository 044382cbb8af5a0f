/*
 * Takes house descriptions from JSON to a playable scene and checks each stage. The HouseBuilder
 * tests mostly edit one small fixture, pass it to house::Build and compare either the refusal
 * message or the generated text; one of them goes on to house::Write and looks at the files on
 * disk. The PlayerDemoHouse tests load a larger house into a TestWorld and probe it with rays,
 * overlaps, physics steps, navigation paths and a walking character. The byte comparison reads the
 * output the build generated for PlayerDemo, so that output has to exist and be up to date. The
 * coordinates expected here follow from that house's layout and have to change with it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <fstream>
#include <nlohmann/json.hpp>
#include <iterator>

#include "engine/core/Paths.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/scene/GameObject.h"
#include "tests/support/TestWorld.h"
#include "tools/house/House.h"

namespace exposure {
namespace {

using json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Two rooms with a door between them and a staircase in the first one up to a room above.
const char* const kFixture = R"({
  "floors": [ { "name": "G", "height": 3 }, { "name": "U", "height": 2.7 } ],
  "rooms": [
    { "name": "A", "floor": "G", "rect": [0, 0, 4, 6], "openings": [ { "side": "east", "at": 3 } ] },
    { "name": "B", "floor": "G", "rect": [4, 0, 4, 6], "tag": "Stone" },
    { "name": "C", "floor": "U", "rect": [0, 0, 4, 6], "tag": "Carpet" }
  ],
  "stairs": [ { "name": "S", "from": "G", "to": "U", "rect": [2.2, 0.5, 1.5, 4.5], "up": "north" } ]
})";
// A label, not a file that gets opened: the text is passed in separately. Error messages begin
// with it, and its stem gives the output names scenes/Fixture.json and meshes/Fixture.
const char* const kFile = "houses/Fixture.json";

// Dumps the edited document back to text, so it goes through the same parsing as a description
// read from disk. HouseError passes through to the caller.
house::BuildResult BuildFixture(const json& doc) {
    return house::Build(doc.dump(), kFile, {.contentRoot = Paths::ContentRoot()});
}

// Binary mode keeps line endings as stored, which the byte-for-byte comparisons depend on. A file
// that cannot be opened gives an empty string, so a missing output shows up as a difference in
// text.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each case makes one change to a fresh copy of the fixture, so the message can only come from
// that change. The expected text names the place by index and quoted name, then the reason.
TEST(HouseBuilder, RefusesFaultyDescriptionsNamingFileAndPlace) {
    struct Case {
        const char* pointer;
        json value;
        // Matched as a prefix, so the real message may go on with details that are not listed
        // here.
        const char* error;  // after "houses/Fixture.json: "
    };
    // Coordinates are [x, z, width, depth]. Moving room B to x 3 makes it span 3..7 and cut into
    // A's 0..4. The doors at 5.8 and 0.5 both have their position on the 6-unit wall, but their
    // width runs past its end. Cutting room C to a depth of 4 leaves the stairs, which run to z
    // 0.5 + 4.5 = 5, with no floor to arrive on. Lists of records are spelled json::array because
    // nlohmann turns a braced list of string-keyed pairs into an object.
    const Case cases[] = {
        {"/rooms/1/rect", {3, 0, 4, 6}, "rooms[1] \"B\".rect: overlaps room 'A'"},
        {"/rooms/0/openings/0/at", 5.8, "rooms[0] \"A\".openings[0]: door outside a wall"},
        {"/rooms/0/openings/0/at", 0.5, "rooms[0] \"A\".openings[0]: door outside a wall"},
        {"/rooms/2/rect", {0, 0, 4, 4}, "stairs[0] \"S\": stairs reach no floor"},
        {"/stairs/0/to", "Attic", "stairs[0] \"S\".to: stairs reach no floor: there is no floor 'Attic'"},
        {"/stairs/0/to", "G", "stairs[0] \"S\".to: stairs reach no floor: 'G' is not above 'G'"},
        {"/stairs/0/rect", {2.2, 0.5, 1.5, 2.0}, "stairs[0] \"S\".rect: too steep"},
        {"/stairs/0/rect", {3.0, 0.5, 1.5, 4.5}, "stairs[0] \"S\".rect: the stairs do not stand inside one room"},
        {"/rooms/0/furniture", json::array({{{"template", "NoSuchTemplate"}, {"at", {1, 0, 1}}}}),
         "rooms[0] \"A\".furniture[0].template: unknown template 'NoSuchTemplate'"},
        {"/rooms/0/furniture", json::array({{{"template", "Crate"}, {"at", {5, 0, 1}}}}),
         "rooms[0] \"A\".furniture[0].at: outside its room"},
        {"/rooms/0/colour", "red", "rooms[0] \"A\": unknown field 'colour'"},
        {"/spawn", {{"room", "A"}, {"at", {1, 0, 1}}, {"template", "NoSuchTemplate"}}, "spawn.template: unknown template 'NoSuchTemplate'"},
        {"/spawn", {{"room", "A"}, {"at", {1, 0, 1}}, {"template", "Player"}, {"camera", true}},
         "spawn.camera: a spawn with a template brings its own view"},
        {"/templates", json::array({{{"template", "Nope"}}}), "templates[0].template: unknown template 'Nope'"},
        {"/templates", json::array({{{"template", "HUD"}, {"at", {0, 0, 0}}}}), "templates[0]: unknown field 'at'"},
        {"/templates", json::array({{{"template", "HUD"}, {"overrides", {{"type", "HUD"}}}}}),
         "templates[0].overrides: must be a list of records with a \"type\""},
        {"/rooms/0/furniture", json::array({{{"template", "Crate"}, {"at", {1, 0, 1}}, {"components", json::array({1})}}}),
         "rooms[0] \"A\".furniture[0].components: must be a list of records with a \"type\""},
        {"/floors/0/height", "tall", "floors[0] \"G\".height: must be a number"},
        {"/floors/1/height", 1e9, "floors[1] \"U\".height: out of range"},
        {"/rooms/1/rect", {4, 0, 0.2, 6}, "rooms[1] \"B\".rect: no wider than its walls"},
        {"/rooms/1/floor", "Cellar", "rooms[1] \"B\".floor: unknown floor 'Cellar'"},
        {"/rooms/1/tag", "Grass", "rooms[1] \"B\".tag: unknown floor tag 'Grass'"},
        {"/rooms/1/wallMaterial", "Chrome", "rooms[1] \"B\".wallMaterial: unknown material 'Chrome'"},
        {"/rooms/1/ceiling", 1.0, "rooms[0] \"A\".openings[0]: taller than the ceiling of room 'B'"},
        {"/rooms/1/openings", json::array({{{"side", "west"}, {"at", 3.2}}}),
         "rooms[1] \"B\".openings[0]: overlaps opening rooms[0] \"A\".openings[0]"},
        {"/floors/1/elevation", 3.2, "floors[1] \"U\".elevation: at 3.2 it cuts into floor 'G'"},
        // Names become file names of the generated meshes, so they may not be paths.
        {"/rooms/1/name", "../../B", "rooms[1] \"../../B\".name: '../../B' is not a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        json doc = json::parse(kFixture);
        // Indexing a mutable document by JSON pointer creates a missing last member, which is how
        // fields such as "furniture", "spawn" and "colour" get in. An existing value is replaced.
        doc[json::json_pointer(c.pointer)] = c.value;
        try {
            BuildFixture(doc);
            ADD_FAILURE() << "built without an error";
        } catch (const house::HouseError& e) {
            EXPECT_THAT(e.what(), StartsWith(std::string(kFile) + ": " + c.error));
        }
    }
    // The unchanged fixture has to build, otherwise the refusals above would say little about the
    // edits.
    EXPECT_NO_THROW(BuildFixture(json::parse(kFixture)));
    // Syntax errors give the line and column.
    EXPECT_THROW(
        {
            try {
                // The bad word stands on the third line after four spaces, hence 3:5 in the
                // message.
                house::Build("{\n  \"floors\": [\n    oops ]\n}", kFile);
            } catch (const house::HouseError& e) {
                EXPECT_THAT(e.what(), StartsWith(std::string(kFile) + ":3:5: "));
                // Rethrown so that the surrounding EXPECT_THROW still sees the exception; a build
                // that returns normally fails there.
                throw;
            }
        },
        house::HouseError);
    EXPECT_THROW(house::Build("{}", "houses/../Fixture.json"), house::HouseError);

    // Settings nested far too deep are refused where they start, not walked until the stack
    // runs out (the settings are copied into the scene).
    const std::string fixture = kFixture;
    const std::string deep = "{\n  \"settings\": { \"x\": " + std::string(100000, '[') + std::string(100000, ']') + " }," +
                             fixture.substr(1);
    try {
        house::Build(deep, kFile, {.contentRoot = Paths::ContentRoot()});
        ADD_FAILURE() << "built without an error";
    } catch (const house::HouseError& e) {
        EXPECT_THAT(e.what(), StartsWith(std::string(kFile) + ":2:"));
        EXPECT_THAT(e.what(), HasSubstr("deep"));
    }
}

// Furniture and spawn positions count from their room's corner, while the scene stores world
// positions. This checks that conversion, and that templates which belong to no room become root
// objects.
TEST(HouseBuilder, TheSpawnPlacesThePlayerRigAndSceneTemplatesStandAtTheRoot) {
    json doc = json::parse(kFixture);
    doc["spawn"] = {{"room", "B"}, {"at", {1, 0, 2}}, {"yaw", 90}, {"template", "Player"}};
    doc["templates"] = json::array({{{"template", "AudioManager"}}, {{"template", "HUD"}, {"name", "Overlay"}}});
    // The scene is the first of the generated files; the tests here rely on that order.
    const json scene = json::parse(BuildFixture(doc).files.front().text);
    std::vector<json> roots(scene["objects"].begin(), scene["objects"].end());
    // Searches the root objects and not their children, so a template placed deeper counts as
    // missing. A miss gives a null value, which the is_object checks turn into a failure.
    auto find = [&](const char* t) {
        auto it = std::find_if(roots.begin(), roots.end(), [&](const json& o) { return o.value("template", "") == t; });
        return it == roots.end() ? json() : *it;
    };
    const json rig = find("Prefabs/Player");
    ASSERT_TRUE(rig.is_object());
    EXPECT_EQ(rig["position"], json({5, 0, 2}));  // room B starts at x 4
    // The single yaw angle becomes the middle of three angles, a turn about the y axis. nlohmann
    // compares numbers by value, so 90 and 90.0 are equal here.
    EXPECT_EQ(rig["rotation"], json({0, 90, 0}));
    EXPECT_TRUE(find("Prefabs/AudioManager").is_object());
    // value() throws on a null document, so a HUD that is not at the root fails the test as well.
    EXPECT_EQ(find("Prefabs/HUD").value("name", ""), "Overlay");
}

TEST(HouseBuilder, PlacedTemplatesPassTheirWiringToTheScene) {
    json doc = json::parse(kFixture);
    // The same four fields go on a piece of furniture and on a scene template, which take
    // different routes through the builder. "active" is false on purpose: a builder that copied
    // only truthy values would lose it.
    const json wiring = {{"id", "crate1"},
                         {"active", false},
                         {"components", json::array({{{"type", "AudioSource"}}})},
                         {"overrides", json::array({{{"type", "ThrowingObject"}, {"NAME", "Box"}, {"Parent", "crate1"}}})}};
    json crate = {{"template", "Crate"}, {"at", {1, 0, 1}}};
    crate.update(wiring);
    doc["rooms"][0]["furniture"] = json::array({crate});
    json hud = {{"template", "HUD"}};
    hud.update(wiring);
    // Overwrites the id that update() just copied, so the two objects do not share one. The
    // override's "Parent" goes on naming the crate.
    hud["id"] = "hud";
    doc["templates"] = json::array({hud});
    const json scene = json::parse(BuildFixture(doc).files.front().text);
    std::vector<const json*> found;
    // A std::function, because a lambda held in auto cannot call itself by name. It collects
    // pointers into the scene, which therefore must not be changed while they are in use.
    std::function<void(const json&)> walk = [&](const json& o) {
        if (o.value("template", "") == "Prefabs/Crate" || o.value("template", "") == "Prefabs/HUD") found.push_back(&o);
        if (o.contains("children"))
            for (const json& c : o["children"]) walk(c);
    };
    for (const json& o : scene["objects"]) walk(o);
    // Stops here on a wrong count, since the indexing below needs both. The walk visits objects in
    // document order, which puts the furniture before the scene templates.
    ASSERT_EQ(found.size(), 2u);
    for (const json* o : found) {
        for (const char* key : {"active", "components", "overrides"}) EXPECT_EQ((*o)[key], wiring[key]) << key;
    }
    EXPECT_EQ((*found[0])["id"], "crate1");
    EXPECT_EQ((*found[1])["id"], "hud");
}

// Two builds in one process must agree with each other and with what the build step wrote.
// Anything that depends on hash order, addresses or time would show up here.
TEST(HouseBuilder, SameDescriptionGivesTheSameBytesAsTheBuild) {
    const auto file = Paths::ContentRoot() / "houses" / "PlayerDemo.json";
    const std::string text = ReadFile(file);
    auto a = house::Build(text, file.string(), {.contentRoot = Paths::ContentRoot()});
    auto b = house::Build(text, file.string(), {.contentRoot = Paths::ContentRoot()});
    ASSERT_EQ(a.files.size(), b.files.size());
    // More than two files means that meshes are compared too, not just the scene.
    ASSERT_GT(a.files.size(), 2u);
    EXPECT_EQ(a.files.front().path, "scenes/PlayerDemo.json");
    for (size_t i = 0; i < a.files.size(); ++i) {
        SCOPED_TRACE(a.files[i].path);
        EXPECT_EQ(a.files[i].path, b.files[i].path);
        EXPECT_EQ(a.files[i].text, b.files[i].text);
        // Fails if the description was edited but the generated folder was not rebuilt.
        EXPECT_EQ(a.files[i].text, ReadFile(Paths::GeneratedRoot() / a.files[i].path));
    }
}

TEST(HouseBuilder, WritingReplacesTheOldMeshesOfTheHouse) {
    TestWorld tw;  // for its own scratch folder
    auto out = tw.dataDir() / "generated";
    auto result = BuildFixture(json::parse(kFixture));
    // The first write creates the mesh folder, so that a stray file can be put into it.
    house::Write(result, out);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // second write.
    std::ofstream(out / "meshes" / "Fixture" / "Gone.json") << "{}";
    house::Write(result, out);
    // Left over from an earlier build in this way, the mesh of a removed or renamed room would
    // stay on disk.
    EXPECT_FALSE(std::filesystem::exists(out / "meshes" / "Fixture" / "Gone.json"));
    EXPECT_EQ(ReadFile(out / "scenes" / "Fixture.json"), result.files.front().text);
    for (const auto& f : result.files) EXPECT_TRUE(std::filesystem::exists(out / f.path)) << f.path;
}

// Each triangle's winding against its normal, as the engine's own cube has it.
TEST(HouseBuilder, RoomMeshesWindLikeTheEngineCube) {
    TestWorld tw;
    // The cross product of two edges points to the side a triangle faces by its vertex order, and
    // the dot product compares that with the stored normal of the first corner. A positive result
    // counts as front, anything else as back, including zero for a triangle without area.
    auto winding = [](const Mesh& m, int sub) {
        int front = 0, back = 0;
        const auto& v = m.vertices();
        const auto& n = m.normals();
        const auto& t = m.GetTriangles(sub);
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            Vector3 c = Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            (Vector3::Dot(c, n[t[i]]) > 0 ? front : back)++;
        }
        return std::pair{front, back};
    };
    auto cube = winding(*Mesh::CreatePrimitive(PrimitiveType::Cube), 0);
    // The cube sets the convention, so its own triangles have to agree with one another first.
    ASSERT_TRUE(cube.first == 0 || cube.second == 0);
    std::string error;
    auto hall = Assets::Load<Mesh>("Meshes/PlayerDemo/Hall", &error);
    ASSERT_TRUE(hall) << error;
    ASSERT_GT(hall->subMeshCount(), 1);
    for (int s = 0; s < hall->subMeshCount(); ++s) {
        auto w = winding(*hall, s);
        // Whichever count is zero for the cube has to be zero for the room as well; which of the
        // two it is does not matter.
        EXPECT_EQ(cube.first == 0 ? w.first : w.second, 0) << "sub-mesh " << s;
    }
}

// --- the PlayerDemo house as the engine sees it ------------------------------------------

class PlayerDemoHouse : public ::testing::Test {
protected:
    // Runs for each test, so every one starts from a newly loaded house that has gone through one
    // frame.
    void SetUp() override {
        tw.LoadScene("PlayerDemo");
        tw.Step();
    }
    TestWorld tw;
};

TEST_F(PlayerDemoHouse, LoadsWithItsPointsAreasAndCeilingVolume) {
    // Leaves out the first letter so that both "Error" and "error" match.
    EXPECT_FALSE(tw.log().Contains("rror"));
    ASSERT_TRUE(GameObject::Find("PlayerSpawn"));
    GameObject* respawn = GameObject::FindWithTag("Respawn");
    ASSERT_TRUE(respawn);
    EXPECT_EQ(respawn->name(), "Respawn");
    EXPECT_TRUE(GameObject::FindWithTag("MainCamera"));

    // Looked up by a path from parent to child. The upper floor is one object with four trigger
    // boxes rather than four objects, so the count is taken on its components.
    GameObject* upstairs = GameObject::Find("Areas/Upstairs");
    ASSERT_TRUE(upstairs);
    EXPECT_EQ(upstairs->layer(), 2);
    EXPECT_EQ(upstairs->tag(), "Untagged");
    auto boxes = upstairs->GetComponents<BoxCollider>();
    EXPECT_EQ(boxes.size(), 4u);
    for (auto* b : boxes) EXPECT_TRUE(b->isTrigger());

    // The crawl space's low ceiling has a trigger under it; the hall has none.
    auto ceilingAt = [](Vector3 p) {
        // A small sphere works as a point test. The tag and the trigger flag must be on the same
        // collider's object, so a solid ceiling nearby does not count.
        for (Collider* c : Physics::OverlapSphere(p, 0.1f))
            if (c->gameObject()->tag() == "Ceiling" && c->isTrigger()) return true;
        return false;
    };
    EXPECT_TRUE(ceilingAt({13.2f, 0.6f, 4}));
    EXPECT_FALSE(ceilingAt({2, 1.6f, 2}));
}

TEST_F(PlayerDemoHouse, FloorsCarryTheirTagsAndWallsOpenAtDoors) {
    // A ray straight down from a point, and the tag of the floor it should meet first.
    struct Down {
        Vector3 from;
        const char* tag;
    };
    // The rays are 2 long. Most start 1 above a floor: y 1 downstairs, y 4.3 over the upper floor
    // at 3.3. The last one starts over the stairs, which climb 3.3 between z 1.4 and 6; at z 3
    // they are about 1.15 high, so the ray from y 3 meets a step and ends before the ground floor.
    for (Down d : {Down{{1, 1, 1}, "Wood"}, Down{{9, 1, 6}, "Tiles"}, Down{{9, 1, 2.5f}, "Stone"},
                   Down{{4.2f, 4.3f, 7}, "Carpet"}, Down{{5.9f, 3.0f, 3}, "Wood"}}) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(d.from, {0, -1, 0}, hit, 2.0f)) << d.tag;
        EXPECT_EQ(hit.gameObject()->tag(), d.tag) << d.from.x << ", " << d.from.z;
    }
    // A ray one unit to the east that should either pass or hit the wall. The three cases go
    // through the door, into the wall beside it, and at y 2.5 into the wall above it.
    struct East {
        Vector3 from;
        bool open;
    };
    // The hall's east wall has a door at z = 6.3..7.7, 2.1 high.
    for (East e : {East{{6.5f, 1, 7}, true}, East{{6.5f, 1, 0.5f}, false}, East{{6.5f, 2.5f, 7}, false}})
        EXPECT_EQ(!Physics::Raycast(e.from, {1, 0, 0}, 1.0f), e.open) << e.from.y << ", " << e.from.z;
}

TEST_F(PlayerDemoHouse, PropsRestOnTheFloors) {
    auto bodies = FindObjectsOfType<Rigidbody>();
    // Guards against a loop over few or no bodies, which would pass without testing much.
    ASSERT_GE(bodies.size(), 10u);
    std::vector<float> before;
    for (auto* b : bodies) before.push_back(b->transform()->position().y);
    // Long enough to tell resting from falling: in 1.5 seconds a free fall at 9.81 covers about 11
    // units, far more than the 0.15 allowed for settling.
    tw.StepSeconds(1.5f);
    for (size_t i = 0; i < bodies.size(); ++i)
        EXPECT_NEAR(bodies[i]->transform()->position().y, before[i], 0.15f) << bodies[i]->gameObject()->name();
}

// Starts in the hall on the ground floor. A complete path to each target shows that the mesh is
// connected through doors and stairs, and the height check shows that the path ends on the right
// floor.
TEST_F(PlayerDemoHouse, NavMeshJoinsBothFloorsByTheStairs) {
    ASSERT_TRUE(NavMesh::exists());
    const Vector3 hall{1.5f, 0, 2};
    // The top of the stairs, the bedroom beyond a door upstairs, and the kitchen beyond one below.
    for (Vector3 to : {Vector3{5.5f, 3.3f, 7}, Vector3{1.5f, 3.3f, 6}, Vector3{9, 0, 6}}) {
        NavMeshPath path;
        ASSERT_TRUE(NavMesh::CalculatePath(hall, to, NavMesh::AllAreas, path)) << to.x << ", " << to.y << ", " << to.z;
        EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
        const auto& c = path.corners();
        EXPECT_NEAR(c.back().y, to.y, 0.2f);
        // The kitchen is on the same level as the hall, so there is no climb to look for.
        if (to.y < 1) continue;
        // The climb happens on the staircase (x 4.9..6.9, z 1.4..6).
        bool climbed = false;
        for (size_t i = 0; i + 1 < c.size(); ++i) {
            // Keeps the stretch that rises through 1.65, half the way to the upper floor at 3.3.
            if (c[i].y > 1.65f || c[i + 1].y < 1.65f) continue;
            // The share of the stretch at which it reaches 1.65. From y 0 to y 3.3 it is 0.5, so p
            // is the midpoint, and x and z there tell whether the climb is on the stairs.
            float k = (1.65f - c[i].y) / (c[i + 1].y - c[i].y);
            Vector3 p = c[i] + (c[i + 1] - c[i]) * k;
            climbed = p.x > 4.9f && p.x < 6.9f && p.z > 1.4f && p.z < 6;
        }
        EXPECT_TRUE(climbed);
    }
}

TEST_F(PlayerDemoHouse, CharacterWalksUpTheStairs) {
    auto* go = tw.Create("Walker");
    // In the middle of the staircase's width (4.9..6.9) and a little before its foot at z 1.4.
    go->transform()->SetPosition({5.9f, 0.1f, 0.3f});
    auto* cc = go->AddComponent<CharacterController>();
    // Half the height, which puts the bottom of the capsule at the object's own position. The y
    // checked at the end is therefore the height of the feet.
    cc->SetCenter({0, 0.9f, 0});
    cc->SetHeight(1.8f);
    cc->SetRadius(0.35f);
    tw.Step();
    float vy = 0;
    const float dt = tw.world().options().frameTime;
    for (float t = 0; t < 5.0f; t += dt) {
        // On the ground a steady small downward speed keeps the character in touch with the steps.
        // In the air gravity adds up from frame to frame.
        vy = cc->isGrounded() ? -2.0f : vy - 9.81f * dt;
        // Speeds are multiplied by the world's frame time, so one Move matches one Step. Five
        // seconds at 1.5 give at most 7.5 units, enough to get from z 0.3 past the top of the
        // stairs at 6.
        cc->Move(Vector3(0, 0, 1.5f * dt) + Vector3(0, vy * dt, 0));
        tw.Step();
    }
    Vector3 p = go->transform()->position();
    EXPECT_GT(p.z, 6.2f);
    EXPECT_NEAR(p.y, 3.3f, 0.15f);
    EXPECT_TRUE(cc->isGrounded());
}

}  // namespace
}  // namespace exposure
