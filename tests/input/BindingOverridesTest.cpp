// The player's own controls: rebinding with swaps, the saved file and its damage, the mouse's
// inversion, and taking the next press for a rebind before anything else sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "engine/input/BindingOverrides.h"
#include "engine/input/InputRecording.h"
#include "engine/input/InputSystem.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

namespace fs = std::filesystem;

// Parses the built-in map anew on every call, so a test may change its copy freely. EXPECT is used
// because ASSERT cannot return from a function that has a result.
InputActionAsset Shipped() {
    InputActionAsset asset;
    std::string error;
    EXPECT_TRUE(InputActionAsset::Parse(InputActionAsset::DefaultJson(), "shipped", asset, error)) << error;
    return asset;
}

// A slot without a control gives a readable placeholder, so a comparison fails with a clear text
// instead of dereferencing null.
std::string PathOf(const InputActionMap& map, const BindingSlot& slot) {
    const InputControl* c = SlotControl(map, slot);
    return c ? c->path : "<none>";
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// when this returns. Earlier content is replaced.
void WriteAll(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A slot names an action, the index of one of its bindings and, for a composite, the part within
// it. In the shipped map Jump has Space as binding 0 and the gamepad's south button as binding 1.
const BindingSlot kJumpKey{"Jump", 0};
const BindingSlot kJumpPad{"Jump", 1};
// Part 0 of Move's first composite, W in the shipped map.
const BindingSlot kForward{"Move", 0, 0};

}  // namespace

TEST(Rebinding, TakesTheNewControlAndSwapsWithTheActionThatHadIt) {
    struct Case {
        const char* name;
        BindingSlot slot;
        std::string path;
        // Lists both the slot that was rebound and the one that lost its control, so both sides of
        // a swap are checked.
        std::vector<std::pair<BindingSlot, std::string>> after;  // slot -> path once rebound
        size_t swaps;
    };
    const BindingSlot flashKey{"Flash", 0}, functionKey{"Function", 0}, leftMousePad{"LeftMouse", 1};
    const BindingSlot arrowUp{"Move", 1, 0}, leftMouse{"LeftMouse", 0};
    // When Jump takes F from Flash, Flash gets Jump's old Space, and that is one swap. A free key,
    // or the key the slot already has, swaps with nobody. Swaps also work between a composite's
    // part and a plain binding, between two parts of Move, and between a key and a mouse button.
    for (const Case& c : std::vector<Case>{
             {"a free key", kJumpKey, "Keyboard/J", {{kJumpKey, "Keyboard/J"}, {flashKey, "Keyboard/F"}}, 0},
             {"another action's key", kJumpKey, "Keyboard/F", {{kJumpKey, "Keyboard/F"}, {flashKey, "Keyboard/Space"}}, 1},
             {"a composite's part", kForward, "Keyboard/E", {{kForward, "Keyboard/E"}, {functionKey, "Keyboard/W"}}, 1},
             {"a key of the same action", kForward, "Keyboard/Up", {{kForward, "Keyboard/Up"}, {arrowUp, "Keyboard/W"}}, 1},
             {"a mouse button", kJumpKey, "Mouse/Left", {{kJumpKey, "Mouse/Left"}, {leftMouse, "Keyboard/Space"}}, 1},
             {"a trigger", kJumpPad, "Gamepad/RightTrigger",
              {{kJumpPad, "Gamepad/RightTrigger"}, {leftMousePad, "Gamepad/ButtonSouth"}}, 1},
             {"the key it has", kJumpKey, "Keyboard/Space", {{kJumpKey, "Keyboard/Space"}}, 0},
         }) {
        // A fresh map for each case, so that no earlier swap changes who owns a key.
        InputActionAsset asset = Shipped();
        InputActionMap& map = *asset.FindMap("Player");
        std::vector<BindingSlot> swapped;
        std::string error;
        ASSERT_TRUE(Rebind(map, c.slot, c.path, swapped, error)) << c.name << ": " << error;
        for (const auto& [slot, path] : c.after) EXPECT_EQ(PathOf(map, slot), path) << c.name << ": " << slot.action;
        EXPECT_EQ(swapped.size(), c.swaps) << c.name;
        // No two rebindable slots share a control afterwards.
        std::vector<std::string> paths;
        // Sorting puts equal paths next to each other, so adjacent_find detects a duplicate
        // anywhere in the map, not just in the slots the case lists.
        for (const BindingSlot& s : RebindableSlots(map)) paths.push_back(PathOf(map, s));
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end()) << c.name;
    }
}

// The faults are a control of another device, one that does not exist, one that is not a button, a
// slot whose control is not open to rebinding, a binding index past the end and an unknown action.
TEST(Rebinding, RefusesWhatCannotBeABindingOfTheSlot) {
    for (const auto& [slot, path] : std::vector<std::pair<BindingSlot, std::string>>{
             {kJumpKey, "Gamepad/ButtonNorth"},  // another device
             {kJumpPad, "Keyboard/J"},
             {kJumpKey, "Keyboard/NoSuchKey"},
             {kJumpKey, "Mouse/Delta"},           // not a button
             {BindingSlot{"Look", 0}, "Keyboard/J"},  // the mouse's motion stays
             {BindingSlot{"Jump", 7}, "Keyboard/J"},
             {BindingSlot{"Nothing", 0}, "Keyboard/J"}}) {
        InputActionAsset asset = Shipped();
        std::vector<BindingSlot> swapped;
        std::string error;
        EXPECT_FALSE(Rebind(*asset.FindMap("Player"), slot, path, swapped, error)) << slot.action << " <- " << path;
        EXPECT_FALSE(error.empty());
        // Jump is the target or a bystander in these cases, and either way a refusal must leave
        // its key alone.
        EXPECT_EQ(PathOf(*asset.FindMap("Player"), kJumpKey), "Keyboard/Space");
    }
}

TEST(BindingsFile, RoundTripsOnlyWhatDiffersFromTheShippedMap) {
    const InputActionAsset shipped = Shipped();
    InputActionAsset live = shipped;
    std::vector<BindingSlot> swapped;
    std::string error;
    ASSERT_TRUE(Rebind(*live.FindMap("Player"), kJumpKey, "Keyboard/F", swapped, error));
    ASSERT_TRUE(Rebind(*live.FindMap("Player"), kForward, "Keyboard/I", swapped, error));
    // Compares the changed map with the shipped one slot by slot. The inversion is passed
    // separately because it is a setting of its own and not an entry.
    const BindingOverrides saved = BindingOverrides::Diff(shipped, live, true);
    EXPECT_EQ(saved.entries.size(), 3u) << "Jump, Flash (swapped) and forward";

    BindingOverrides read;
    ASSERT_TRUE(BindingOverrides::Parse(saved.Encode(), "bindings.json", read, error)) << error;
    EXPECT_EQ(read.entries, saved.entries);
    EXPECT_TRUE(read.invertMouseY);
    InputActionAsset next = shipped;
    std::vector<std::string> warnings;
    // The first map is the reference for the defaults, the second receives the result. Entries
    // that cannot be applied would show up as warnings.
    read.ApplyTo(shipped, next, warnings);
    EXPECT_TRUE(warnings.empty());
    for (const BindingSlot& s : RebindableSlots(*live.FindMap("Player")))
        EXPECT_EQ(PathOf(*next.FindMap("Player"), s), PathOf(*live.FindMap("Player"), s)) << s.action;
    // Inversion shows as a changed sign on the vertical scale of Look's first binding, which is
    // -0.02 as shipped.
    EXPECT_FLOAT_EQ(next.FindMap("Player")->FindAction("Look")->bindings[0].scale.y, 0.02f) << "inverted";

    // Applying nothing restores the shipped map, inversion included.
    BindingOverrides{}.ApplyTo(shipped, next, warnings);
    // At this point next still held the rebound keys, so applying overrides starts from the
    // shipped map and does not add to what was there.
    EXPECT_EQ(PathOf(*next.FindMap("Player"), kJumpKey), "Keyboard/Space");
    EXPECT_FLOAT_EQ(next.FindMap("Player")->FindAction("Look")->bindings[0].scale.y, -0.02f);
}

TEST(BindingsFile, SecondBindingsAndCompositePartsKeepTheFileAsItWas) {
    const InputActionAsset shipped = Shipped();
    InputActionAsset live = shipped;
    InputActionMap& map = *live.FindMap("Player");
    // Sit's second binding is the C key, and the other slot is the up arrow, part 0 of Move's
    // second composite. Neither is the first binding of its action.
    const BindingSlot crouchSecond{"Sit", 1}, arrowUp{"Move", 1, 0};
    std::vector<BindingSlot> swapped;
    std::string error;
    ASSERT_TRUE(Rebind(map, crouchSecond, "Keyboard/K", swapped, error)) << error;
    // Crouching went from C to K in the line before. Now the arrow takes K, and crouching receives
    // what the arrow had, Keyboard/Up.
    ASSERT_TRUE(Rebind(map, arrowUp, "Keyboard/K", swapped, error)) << error;  // takes it from crouching
    // The first call found K free and the second displaced one slot, so exactly that slot is
    // reported.
    ASSERT_EQ(swapped, std::vector<BindingSlot>{crouchSecond});
    EXPECT_EQ(PathOf(map, crouchSecond), "Keyboard/Up");
    // Each control is still named by its shipped path: the same file, version and keys as before.
    const std::string text = BindingOverrides::Diff(shipped, live, false).Encode();
    // The text is compared exactly, including indentation and the final newline. Move comes before
    // Sit although Sit was rebound first, so the order does not follow the order of the changes.
    // "default" identifies the slot by its shipped control and "path" holds the current one, which
    // is why no binding index is needed.
    EXPECT_EQ(text, R"({
  "format": "exposure-bindings",
  "version": 1,
  "invertMouseY": false,
  "bindings": [
    {
      "map": "Player",
      "action": "Move",
      "default": "Keyboard/Up",
      "path": "Keyboard/K"
    },
    {
      "map": "Player",
      "action": "Sit",
      "default": "Keyboard/C",
      "path": "Keyboard/Up"
    }
  ]
}
)");
    BindingOverrides read;
    ASSERT_TRUE(BindingOverrides::Parse(text, "bindings.json", read, error)) << error;
    InputActionAsset next = shipped;
    std::vector<std::string> warnings;
    read.ApplyTo(shipped, next, warnings);
    EXPECT_TRUE(warnings.empty());
    // Walks through the whole map, so a slot that the file does not mention must come out
    // unchanged too.
    for (const BindingSlot& s : RebindableSlots(map)) EXPECT_EQ(PathOf(*next.FindMap("Player"), s), PathOf(map, s)) << s.action;
}

TEST(BindingsFile, AFileThatMovedOnlyFirstBindingsStillLoads) {
    // As the controls page wrote it while it showed each action's first key and button only.
    const std::string older = R"({
  "format": "exposure-bindings",
  "version": 1,
  "invertMouseY": true,
  "bindings": [
    { "map": "Player", "action": "Jump", "default": "Keyboard/Space", "path": "Keyboard/F" },
    { "map": "Player", "action": "Flash", "default": "Keyboard/F", "path": "Keyboard/Space" },
    { "map": "Player", "action": "Move", "default": "Keyboard/W", "path": "Keyboard/I" },
    { "map": "Player", "action": "Sit", "default": "Gamepad/ButtonEast", "path": "Gamepad/ButtonNorth" },
    { "map": "Player", "action": "Flash", "default": "Gamepad/ButtonNorth", "path": "Gamepad/ButtonEast" }
  ]
})";
    const InputActionAsset shipped = Shipped();
    BindingOverrides read;
    std::string error;
    ASSERT_TRUE(BindingOverrides::Parse(older, "bindings.json", read, error)) << error;
    InputActionAsset live = shipped;
    std::vector<std::string> warnings;
    read.ApplyTo(shipped, live, warnings);
    // Jump and Flash trade keys across two entries, as do Sit and Flash on the gamepad. Neither
    // half may be refused because the other still holds the control.
    EXPECT_TRUE(warnings.empty());
    const InputActionMap& map = *live.FindMap("Player");
    // Covers the slots that were moved and also those the file leaves out, such as Sit's two keys,
    // which must keep their shipped controls.
    for (const auto& [slot, path] : std::vector<std::pair<BindingSlot, std::string>>{
             {kJumpKey, "Keyboard/F"}, {{"Flash", 0}, "Keyboard/Space"}, {kForward, "Keyboard/I"},
             {{"Move", 1, 0}, "Keyboard/Up"},       // the arrow it never showed
             {{"Sit", 0}, "Keyboard/Left Ctrl"}, {{"Sit", 1}, "Keyboard/C"},
             {{"Sit", 2}, "Gamepad/ButtonNorth"},  // the first gamepad button, behind two keys
             {{"Flash", 1}, "Gamepad/ButtonEast"}})
        EXPECT_EQ(PathOf(map, slot), path) << slot.action << " " << slot.binding;
    EXPECT_FLOAT_EQ(map.FindAction("Look")->bindings[0].scale.y, 0.02f) << "inverted";
}

TEST(BindingsFile, EntriesThatNameNothingAreSkippedWithAWarning) {
    BindingOverrides o;
    // The fields are map, action, default and path. The first four each have one fault: an unknown
    // action, a default that Jump does not have, an unknown map, and a path on another device than
    // the default. The last entry is good.
    o.entries = {{"Player", "Dance", "Keyboard/Space", "Keyboard/J"},
                 {"Player", "Jump", "Keyboard/Q", "Keyboard/J"},
                 {"Menu", "Jump", "Keyboard/Space", "Keyboard/J"},
                 {"Player", "Jump", "Keyboard/Space", "Gamepad/ButtonNorth"},
                 {"Player", "Flash", "Keyboard/F", "Keyboard/G"}};
    const InputActionAsset shipped = Shipped();
    InputActionAsset live = shipped;
    std::vector<std::string> warnings;
    o.ApplyTo(shipped, live, warnings);
    // One warning for each faulty entry.
    EXPECT_EQ(warnings.size(), 4u);
    EXPECT_EQ(PathOf(*live.FindMap("Player"), kJumpKey), "Keyboard/Space");
    // The good entry comes after the faulty ones and still takes effect, so a skipped entry does
    // not end the work.
    EXPECT_EQ(PathOf(*live.FindMap("Player"), BindingSlot{"Flash", 0}), "Keyboard/G");
}

TEST(BindingsFile, RefusesAnythingButAWholeFileOfThisVersion) {
    const std::string entry = R"({"map": "Player", "action": "Jump", "default": "Keyboard/Space", "path": "Keyboard/J"})";
    // Wraps entries in a valid header, so a case can break just one thing. The extra text lands
    // after the list but inside the object, which is where additional keys go.
    auto file = [](const std::string& bindings, const std::string& extra = "") {
        return R"({"format": "exposure-bindings", "version": 1, "bindings": [)" + bindings + "]" + extra + "}";
    };
    // Parsed from a good file first. It shows that the wrapper itself is accepted, and it supplies
    // the contents that a refused parse must not touch.
    BindingOverrides ok;
    std::string error;
    ASSERT_TRUE(BindingOverrides::Parse(file(entry), "f", ok, error)) << error;
    // The file left the key out, so a missing "invertMouseY" means not inverted.
    EXPECT_FALSE(ok.invertMouseY);
    // Each reason is the part of the message that tells what is wrong. The second case cuts a
    // valid file off after 40 characters, like an interrupted write. The case with two entries
    // checks that the index names the faulty one and not the first.
    for (const auto& [text, reason] : std::vector<std::pair<std::string, std::string>>{
             {"", "f:"},
             {file(entry).substr(0, 40), "f:"},
             {"[]", "expected an object"},
             {R"({"format": "other", "version": 1})", "\"format\""},
             {R"({"format": "exposure-bindings", "version": 2})", "\"version\""},
             {file(entry, R"(, "colour": 1)"), "unknown key \"colour\""},
             {file(entry, R"(, "invertMouseY": "yes")"), "invertMouseY"},
             {file("1"), "bindings[0]: an entry must be an object"},
             {file(R"({"map": "Player", "action": "Jump", "default": "Keyboard/Space"})"), "bindings[0]: needs \"path\""},
             {file(entry + R"(, {"map": "Player", "action": "Jump", "default": "Keyboard/Space", "path": "Keyboard/Nope"})"),
              "bindings[1]: unknown control"},
             {file(R"({"map": "Player", "action": "Look", "default": "Mouse/Delta", "path": "Gamepad/RightStick"})"),
              "cannot be bound"}}) {
        // Starts with real contents, because an empty result would not reveal a parser that clears
        // or half fills it before failing.
        BindingOverrides out = ok;
        EXPECT_FALSE(BindingOverrides::Parse(text, "f", out, error)) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << text << " -> " << error;
        EXPECT_EQ(out.entries, ok.entries) << "a refused file leaves the result alone";
    }
}

// --- in the input service ---

struct Service {
    // Declared before the reference below, which is taken from it: members are initialised in the
    // order of declaration.
    TestWorld tw;
    InputSystem& input = tw.world().GetSubsystem<InputSystem>();
    fs::path file() const { return tw.dataDir() / BindingOverrides::kFileName; }
    // The step makes the actions take in the new device state. The key stays down until Release,
    // which has its own step.
    void Press(const char* key) {
        input.KeyDown(key);
        tw.Step();
    }
    void Release(const char* key) {
        input.KeyUp(key);
        tw.Step();
    }
};

// Goes through a whole session: rebind, play, save, start again, reset and save once more.
TEST(PlayerBindings, ARebindPlaysAtOnceIsSavedAndTheNextRunStartsWithIt) {
    Service s;
    EXPECT_EQ(s.input.bindingsFile(), s.file());
    std::vector<BindingSlot> swapped;
    std::string error;
    // J is free in the shipped map, so nobody receives Space and pressing it must no longer do
    // anything.
    ASSERT_TRUE(s.input.Rebind(kJumpKey, "Keyboard/J", swapped, error)) << error;
    s.Press("Space");
    EXPECT_FALSE(s.input.Action("Jump")->IsPressed()) << "the old key is free";
    s.Release("Space");
    s.Press("J");
    EXPECT_TRUE(s.input.Action("Jump")->IsPressed());
    s.Release("J");
    s.input.SetInvertMouseY(true);
    ASSERT_TRUE(s.input.SaveBindings());
    EXPECT_TRUE(fs::is_regular_file(s.file()));
    // Looks through the data folder for names with the temporary mark, which a save must not leave
    // behind.
    for (const auto& e : fs::directory_iterator(s.tw.dataDir()))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "no temporary file is left";

    // A second service on the same world stands for the next run: it reads the bindings file while
    // it is constructed, so the save has to come first.
    InputSystem next(s.tw.world());
    EXPECT_EQ(PathOf(*next.PlayerMap(), kJumpKey), "Keyboard/J");
    EXPECT_TRUE(next.invertMouseY());
    EXPECT_EQ(PathOf(next.shippedBindings().maps[0], kJumpKey), "Keyboard/Space") << "the shipped map is kept apart";

    // Reset: the shipped bindings at once, and a file that says nothing but the defaults.
    s.input.ResetBindings();
    EXPECT_FALSE(s.input.invertMouseY());
    // Pressed before the save, which shows that the reset works on the live map and does not wait
    // for the file.
    s.Press("Space");
    EXPECT_TRUE(s.input.Action("Jump")->IsPressed());
    ASSERT_TRUE(s.input.SaveBindings());
    BindingOverrides saved;
    ASSERT_TRUE(BindingOverrides::Parse(ReadAll(s.file()), "saved", saved, error)) << error;
    // A reset map does not differ from the shipped one, so the saved list is empty.
    EXPECT_TRUE(saved.entries.empty());
    EXPECT_FALSE(saved.invertMouseY);
    EXPECT_EQ(s.tw.log().CountLevel(LogLevel::Error), 0);
}

TEST(PlayerBindings, ADamagedFileIsKeptAsideAndTheShippedBindingsPlay) {
    Service s;
    // Breaks off in the middle of a string, so it is not valid JSON.
    const std::string damaged = R"({"format": "exposure-bindings", "version": 1, "bindings": [ {"map": "Pla)";
    // Has to be written before the next line, as a new service reads the file when it is
    // constructed. The one inside s started without any file.
    WriteAll(s.file(), damaged);
    InputSystem next(s.tw.world());
    EXPECT_TRUE(s.tw.log().Contains("kept the file as"));
    EXPECT_TRUE(s.tw.log().Contains(s.file().string()));
    ASSERT_FALSE(next.bindingsQuarantined().empty());
    EXPECT_EQ(ReadAll(next.bindingsQuarantined()), damaged) << "nothing the player stored is lost";
    EXPECT_NE(next.bindingsQuarantined().filename().string().find("bindings.json.damaged-"), std::string::npos);
    // The damaged file was moved and not copied, which leaves its old name free for the save
    // below.
    EXPECT_FALSE(fs::exists(s.file()));
    EXPECT_EQ(PathOf(*next.PlayerMap(), kJumpKey), "Keyboard/Space");
    EXPECT_TRUE(next.SaveBindings()) << "a fresh file may be written beside the kept one";
    EXPECT_TRUE(fs::exists(s.file()));
    // Checked again after the save, because the kept file must outlast the writing of a new one.
    EXPECT_EQ(ReadAll(next.bindingsQuarantined()), damaged);
}

TEST(PlayerBindings, AnUnreadablePathIsLeftAsItIs) {
    Service s;
    // A folder in the place of the file: the path exists but cannot be read as a file, which is a
    // different case from damaged contents.
    fs::create_directories(s.file());
    InputSystem next(s.tw.world());
    EXPECT_TRUE(s.tw.log().Contains("cannot read"));
    // Nothing was read, so there is nothing to judge as damaged and nothing is moved.
    EXPECT_TRUE(next.bindingsQuarantined().empty());
    // The save has to report its failure and leave the folder in place.
    EXPECT_FALSE(next.SaveBindings());
    EXPECT_TRUE(fs::is_directory(s.file()));
}

TEST(PlayerBindings, InversionFlipsTheMouseLookOnly) {
    Service s;
    // Reads the current value on each call, so it has to follow a Step to show the latest
    // movement.
    auto look = [&] { return s.input.Action("Look")->ReadValue<Vector2>(); };
    s.input.MoveMouse({0, 10});
    s.tw.Step();
    const float upright = look().y;
    EXPECT_LT(upright, 0.0f);
    s.input.SetInvertMouseY(true);
    // The mouse is moved again because its motion counts for one frame, while a key or stick keeps
    // its state.
    s.input.MoveMouse({0, 10});
    s.tw.Step();
    EXPECT_FLOAT_EQ(look().y, -upright);
    // The mouse does not move in this frame, so the stick alone gives the value. Its sign is the
    // same as the upright mouse's although the inversion is still on.
    s.input.SetGamepadStick(false, {0, 1});
    s.tw.Step();
    EXPECT_LT(look().y, 0.0f) << "the stick keeps its way";
    s.input.SetInvertMouseY(false);
    // Centres the stick, which would otherwise still add to the last mouse reading.
    s.input.SetGamepadStick(false, {});
    s.input.MoveMouse({0, 10});
    s.tw.Step();
    EXPECT_FLOAT_EQ(look().y, upright);
}

TEST(PlayerBindings, ARecordingHoldsTheActionsOfRebindedKeys) {
    Service s;
    std::vector<BindingSlot> swapped;
    std::string error;
    // With Jump on J, a recording of raw keys and one of actions would differ, and the check on
    // the first entry tells them apart.
    ASSERT_TRUE(s.input.Rebind(kJumpKey, "Keyboard/J", swapped, error));
    const fs::path file = s.tw.dataDir() / "run.jsonl";
    ASSERT_TRUE(s.input.StartRecording(file.string(), {"Fixture"}, error)) << error;
    s.Press("J");
    s.Release("J");
    ASSERT_TRUE(s.input.StopRecording(error)) << error;
    InputRecording recording;
    ASSERT_TRUE(InputRecording::Load(file.string(), recording, error)) << error;
    // One entry for the press and one for the release. The frames between and around them add
    // none.
    ASSERT_EQ(recording.entries.size(), 2u);
    EXPECT_EQ(recording.entries[0].action, "Jump");

    // The replay feeds the actions whatever the keys are now.
    s.input.ResetBindings();
    // By now J is no longer bound to Jump and no key is down, so the press after the next step can
    // only come from the recording.
    ASSERT_TRUE(s.input.StartReplay(std::make_shared<InputRecording>(recording), error)) << error;
    s.tw.Step();
    EXPECT_TRUE(s.input.Action("Jump")->IsPressed());
}

// Each case runs one control through the same course: wait, press, collect the result, release,
// press again. A press on the awaited device is taken, while Escape or a press on the other device
// cancels.
TEST(ControlCapture, TakesTheNextPressBeforeAnythingSeesIt) {
    using State = InputSystem::CaptureState;
    struct Case {
        const char* name;
        BindingDevice device;
        // Called with true for down and false for up, so that keys, mouse buttons, pad buttons and
        // triggers can share one loop.
        std::function<void(InputSystem&, bool)> press;
        State state;
        std::string path;
    };
    // Returns a function that remembers the name as a pointer, which is fine for the string
    // literals used here as they live for the whole run.
    auto key = [](const char* k) { return [k](InputSystem& in, bool down) { down ? in.KeyDown(k) : in.KeyUp(k); }; };
    auto pad = [](GamepadButton b) { return [b](InputSystem& in, bool down) { in.SetGamepadButton(b, down); }; };
    for (const Case& c : std::vector<Case>{
             {"a key", BindingDevice::KeyboardMouse, key("Space"), State::Taken, "Keyboard/Space"},
             {"a mouse button", BindingDevice::KeyboardMouse,
              [](InputSystem& in, bool down) { in.SetMouseButton(MouseButton::Left, down); }, State::Taken, "Mouse/Left"},
             {"Escape", BindingDevice::KeyboardMouse, key("Escape"), State::Cancelled, ""},
             {"Escape on the gamepad's", BindingDevice::Gamepad, key("Escape"), State::Cancelled, ""},
             {"a pad button", BindingDevice::Gamepad, pad(GamepadButton::ButtonSouth), State::Taken, "Gamepad/ButtonSouth"},
             {"a trigger", BindingDevice::Gamepad,
              [](InputSystem& in, bool down) { in.SetGamepadAxis(GamepadAxis::LeftTrigger, down ? 0.9f : 0.0f); }, State::Taken,
              "Gamepad/LeftTrigger"},
             {"the other device", BindingDevice::KeyboardMouse, pad(GamepadButton::ButtonSouth), State::Cancelled, ""},
             {"a key on the gamepad's", BindingDevice::Gamepad, key("Space"), State::Cancelled, ""},
         }) {
        // A new world for each case, so that no held button or open capture carries over.
        Service s;
        s.input.CaptureNextControl(c.device);
        s.input.MoveMouse({1, 0});  // motion passes through and does not end the capture
        s.tw.Step();
        EXPECT_EQ(s.input.captureState(), State::Waiting) << c.name;
        c.press(s.input, true);
        s.tw.Step();
        EXPECT_EQ(s.input.captureState(), c.state) << c.name;
        // Among these are the actions bound to the controls pressed here. None may fire, even
        // though the device really did report the press.
        for (const char* action : {"Jump", "ESC", "LeftMouse", "RightMouse"})
            EXPECT_FALSE(s.input.Action(action)->IsPressed()) << c.name << ": " << action << " saw the press";
        // Hands over the path, which is empty after a cancel, and returns the capture to idle.
        EXPECT_EQ(s.input.FinishCapture(), c.path) << c.name;
        EXPECT_EQ(s.input.captureState(), State::Idle);
        c.press(s.input, false);  // its release is taken too
        s.tw.Step();
        const DeviceState& d = s.input.devices();
        // Looks at the device state itself and not at actions, so a captured press that was stored
        // and got stuck would be seen.
        EXPECT_FALSE(d.keys[static_cast<size_t>(KeyFromName("Space"))] || d.mouseButtons[0] || d.padButtons[0]) << c.name;
        c.press(s.input, true);  // the next press is the game's again
        s.tw.Step();
        // These two cases use Jump's shipped controls, so Jump shows that the press arrives. The
        // others have no such action to look at here.
        if (c.path == "Keyboard/Space" || c.path == "Gamepad/ButtonSouth") {
            EXPECT_TRUE(s.input.Action("Jump")->IsPressed()) << c.name;
        }
    }
}
