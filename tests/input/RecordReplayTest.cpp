// Recording what the game receives from the devices, and feeding it back in their place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <unistd.h>

#include "engine/core/Random.h"
#include "engine/core/RunReport.h"
#include "engine/core/Time.h"
#include "engine/input/InputRecording.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PlayerInput.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

namespace fs = std::filesystem;

// A stand-in for the player: it moves with what it hears, draws from the run's random
// generator on each jump, polls an action as game code may, and reports where it ended.
class ReplayProbe final : public Behaviour {
public:
    // As the messages are matched by name, a handler missing here would drop out of both the live
    // and the replayed run, and comparing the two would not show it.
    static void Reflect(TypeBuilder<ReplayProbe>& t) {
        t.Method("OnMove", &ReplayProbe::OnMove).Method("OnLook", &ReplayProbe::OnLook);
        t.Method("OnJump", &ReplayProbe::OnJump).Method("OnWheel", &ReplayProbe::OnWheel);
    }
    void Awake() override {
        // The lambda reads the fields when the report is built, not now, so it gives the final
        // values. It holds this, so the report must be built while the probe is alive.
        RunReport::Add("probe", this, [this] {
            return ReportValue::Record().Set("position", transform()->position()).Set("yaw", yaw).Set("jumps", jumps);
        });
    }
    void OnMove(InputValue v) {
        Heard("Move", v);
        // Move arrives only when it changes, so the value is kept and Update applies it on each
        // frame until the next message.
        move = v.Get<Vector2>();
    }
    void OnLook(InputValue v) {
        Heard("Look", v);
        // Look is a step rather than a state, so the steps are summed. One lost or repeated
        // message would leave a different yaw in the report.
        yaw += v.Get<Vector2>().x;
    }
    void OnJump(InputValue v) {
        Heard("Jump", v);
        // The release is written to heard but draws no random number. Each press draws one, so an
        // extra or missing press, or another generator state, shows up as a different height in
        // the report.
        if (!v.isPressed()) return;
        ++jumps;
        transform()->SetPosition(transform()->position() + Vector3(0, Random::Range(0.5f, 1.5f), 0));
    }
    void OnWheel(InputValue v) { Heard("Wheel", v); }
    void Update() override {
        // The distance depends on the frame time, so a replay ends in the same place only if it is
        // given the same times as well as the same input.
        transform()->SetPosition(transform()->position() + Vector3(move.x, 0, move.y) * (2.0f * Time::deltaTime));
        // Polling takes another path than the messages, and a replay has to satisfy both. The
        // frame number is kept so that a press arriving one frame late is noticed.
        if (World::Get().GetSubsystem<InputSystem>().Action("Jump")->WasPressedThisFrame()) polled.push_back(Time::frameCount);
    }

    std::vector<std::string> heard;  // "frame action x y pressed", exact
    std::vector<int64_t> polled;
    Vector2 move;
    float yaw = 0;
    int jumps = 0;

private:
    void Heard(const char* action, InputValue v) {
        // Both halves of the value are written whatever the action is, so a button press reads "5
        // Jump 1 0 true". Floats are printed with enough digits to tell them apart, which makes
        // comparing the lines as strings exact.
        heard.push_back(fmt::format("{} {} {} {} {}", Time::frameCount, action, v.vector.x, v.vector.y, v.pressed));
    }
};
EXPOSURE_REGISTER(ReplayProbe)

constexpr int kFrames = 20;

// Frame times that vary, as a window's do.
float FrameTime(int frame) { return 1.0f / 60.0f + static_cast<float>(frame % 3) * 0.004f; }

// Every kind of device the game hears from: keys (a press and release inside one frame among
// them), the mouse and its wheel, a gamepad's stick and button, an on-screen drag area.
void Play(InputSystem& in, int frame) {
    // The calls for a frame are made before its Step. W is held from frame 1 to 8 and the drag
    // from 10 to 12, so the frames between, which inject nothing, test held input. Jump is pressed
    // in frames 5 and 12.
    switch (frame) {
        case 1: in.KeyDown("W"); break;
        case 3:
            in.MoveMouse({3, -2});
            in.Scroll({0, 1});
            break;
        case 5:
            in.KeyDown("Space");
            in.KeyUp("Space");
            break;
        // The stick takes over in the same frame in which W is let go, so Move goes straight from
        // (0, 1) to (0.25, -0.5) with no zero between.
        case 8:
            in.SetGamepadStick(true, {0.25f, -0.5f});
            in.KeyUp("W");
            break;
        case 10: in.SetControlOverride("Touch/LookDelta", {1.5f, 0.25f}); break;
        case 12:
            in.SetControlOverride("Touch/LookDelta", {});
            in.SetGamepadStick(true, {});
            in.SetGamepadButton(GamepadButton::ButtonSouth, true);
            break;
        case 14: in.SetGamepadButton(GamepadButton::ButtonSouth, false); break;
        default: break;
    }
}

// These are copies, so they can still be compared after the run's world is gone.
struct Outcome {
    std::vector<std::string> heard;
    std::vector<int64_t> polled;
    std::string report;
};

// One run of the probe; `frame` drives the devices and picks each frame's time.
Outcome RunProbe(const std::function<void(InputSystem&)>& start, const std::function<float(InputSystem&, int)>& frame) {
    // The report registry outlives a world, and an entry from an earlier run holds a pointer to
    // that run's probe. Clearing comes first, so that the report describes only the probe made
    // below.
    RunReport::Clear();
    TestWorld tw;
    // The counts are shared by all runs in the process. Resetting them once the world is up makes
    // each run start from the same point.
    Log::ResetCounts();
    InputSystem& input = tw.world().GetSubsystem<InputSystem>();
    GameObject* go = tw.Create("Player");
    go->AddComponent<PlayerInput>();
    auto* probe = go->AddComponent<ReplayProbe>();
    // Recording or replay starts after the components exist and before the first Step, so frame 1
    // is already covered.
    start(input);
    // The callback is evaluated as the argument of Step, so its input is in place before the frame
    // runs. Counting from 1 keeps i equal to the frame number that the probe writes down.
    for (int i = 1; i <= kFrames; ++i) tw.world().Step(frame(input, i));
    // This happens while tw, and with it the probe, is still alive, as the report calls back into
    // the probe.
    Outcome o{probe->heard, probe->polled, RunReport::Build("Fixture", kFrames).ToJson()};
    std::string error;
    // After a live run this has to succeed before the caller loads the file. A replay passes here
    // too, so stopping with no recording under way must also count as success.
    EXPECT_TRUE(input.StopRecording(error)) << error;
    return o;
}

// The process id keeps test programs that run at the same time from writing to one file. The
// caller removes the file.
std::string Temp(const std::string& name) {
    return (fs::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".jsonl")).string();
}

}  // namespace

// The live run is recorded to a file, loaded back and replayed into a new world while other device
// input is injected. The live outcome is first checked against known lines, so two runs that both
// heard nothing could not pass as equal.
TEST(InputReplay, ARecordedRunReplaysToTheSameValuesAndReportWhateverTheDevicesDo) {
    const std::string file = Temp("recorded");
    // The header's frame time is 1/60, but most frames run longer, so the recording has to carry
    // times of its own. Frame 2, for example, lasts 1/60 + 0.008 seconds.
    const InputRecording::Header header{"Fixture", 1, "desktop", 1.0f / 60.0f};
    Outcome live = RunProbe(
        [&](InputSystem& in) {
            std::string error;
            ASSERT_TRUE(in.StartRecording(file, header, error)) << error;
        },
        [](InputSystem& in, int i) {
            Play(in, i);
            return FrameTime(i);
        });

    auto recording = std::make_shared<InputRecording>();
    std::string error;
    ASSERT_TRUE(InputRecording::Load(file, *recording, error)) << error;
    // The recording is now held in memory, so the replay does not need the file.
    fs::remove(file);
    EXPECT_EQ(recording->endFrame, kFrames);
    EXPECT_EQ(recording->header.scene, "Fixture");
    // The comparison is exact on purpose: a time rounded on its way through the file would move
    // the probe by a slightly different distance and change the report.
    for (int i = 1; i <= kFrames; ++i) EXPECT_EQ(recording->FrameTimeAt(i), FrameTime(i)) << "frame " << i;

    Outcome replayed = RunProbe(
        [&](InputSystem& in) {
            std::string e;
            ASSERT_TRUE(in.StartReplay(recording, e)) << e;
        },
        [&](InputSystem& in, int i) {
            // Devices that would change everything, were they heard.
            in.KeyDown(i % 2 ? "S" : "Space");
            in.MoveMouse({100, 100});
            in.SetControlOverride("Gamepad/LeftStick", {1, 1});
            // The caller supplies each frame's time in a replay too, so it has to be taken from
            // the recording and passed to Step.
            return recording->FrameTimeAt(i);
        });

    // The press and release inside one frame, the on-screen drag and the gamepad all arrived.
    auto heard = [&](const std::string& line) {
        return std::find(live.heard.begin(), live.heard.end(), line) != live.heard.end();
    };
    EXPECT_TRUE(heard("5 Jump 1 0 true") && heard("5 Jump 0 0 false")) << testing::PrintToString(live.heard);
    // The drag arrives scaled and turned by the shipped bindings (screen up looks up).
    EXPECT_TRUE(std::any_of(live.heard.begin(), live.heard.end(),
                            [](const std::string& l) { return l.rfind("10 Look ", 0) == 0 && l.find(" true") != std::string::npos; }))
        << testing::PrintToString(live.heard);
    // The whole line must match, which also shows that W, released in this frame, adds nothing to
    // the stick's value.
    EXPECT_TRUE(heard("8 Move 0.25 -0.5 true")) << testing::PrintToString(live.heard);
    // Frame 5 counts although the key was already up again when its Step began. Frame 12 is the
    // gamepad button, and its release in frame 14 adds nothing.
    EXPECT_EQ(live.polled, (std::vector<int64_t>{5, 12}));

    EXPECT_EQ(replayed.heard, live.heard);
    EXPECT_EQ(replayed.polled, live.polled);
    EXPECT_EQ(replayed.report, live.report);
    // Two presses, in frames 5 and 12, make two jumps, since releases return before the counter.
    EXPECT_NE(live.report.find("\"jumps\": 2"), std::string::npos) << live.report;
}

// The menus read the mouse's pointer, not actions: it is recorded and replayed too, so a click
// on a button replays.
TEST(InputReplay, TheMousePointerIsRecordedAndReplayedForTheMenus) {
    const std::string file = Temp("pointer");
    const InputRecording::Header header{"Fixture", 1, "desktop", 1.0f / 60.0f};
    struct Seen {
        Vector2 at;
        bool down;
    };
    // Both runs use the same loop. With devices false nothing is injected, so whatever the pointer
    // does must come from the recording.
    auto run = [&](const std::function<void(InputSystem&)>& start, bool devices) {
        TestWorld tw;
        InputSystem& input = tw.world().GetSubsystem<InputSystem>();
        start(input);
        std::vector<Seen> seen;
        for (int i = 1; i <= 6; ++i) {
            if (devices && i == 2) input.SetMousePosition({40, 30});
            if (devices && i == 3) input.SetMouseButton(MouseButton::Left, true);
            if (devices && i == 4) input.SetMouseButton(MouseButton::Left, false);
            tw.world().Step(1.0f / 60.0f);
            // The state is read after the Step, so entry i - 1 holds what a menu would see in
            // frame i.
            seen.push_back({input.mousePosition(), input.GetMouseButton(MouseButton::Left)});
        }
        std::string error;
        EXPECT_TRUE(input.StopRecording(error)) << error;
        return seen;
    };
    const std::vector<Seen> live = run(
        [&](InputSystem& in) {
            std::string error;
            ASSERT_TRUE(in.StartRecording(file, header, error)) << error;
        },
        true);
    auto recording = std::make_shared<InputRecording>();
    std::string error;
    ASSERT_TRUE(InputRecording::Load(file, *recording, error)) << error;
    fs::remove(file);
    // Six frames give three entries, so only changes are written and not the idle frames. The
    // ASSERT also guards the indexing that follows.
    ASSERT_EQ(recording->pointers.size(), 3u);
    EXPECT_EQ(recording->pointers[0].type, InputRecording::Pointer::Type::Move);
    EXPECT_EQ(recording->pointers[1].type, InputRecording::Pointer::Type::Down);
    EXPECT_EQ(recording->pointers[2].type, InputRecording::Pointer::Type::Up);
    // SetMouseButton is given no position, so the entry takes the place the pointer reached one
    // frame earlier. A replayed click therefore knows where it lands.
    EXPECT_EQ(recording->pointers[1].position, Vector2(40, 30));
    const std::vector<Seen> replayed = run(
        [&](InputSystem& in) {
            std::string e;
            ASSERT_TRUE(in.StartReplay(recording, e)) << e;
        },
        false);
    // Sizes are compared first because the loop indexes both vectors with one counter.
    ASSERT_EQ(replayed.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) {
        EXPECT_EQ(replayed[i].at, live[i].at) << "frame " << i + 1;
        EXPECT_EQ(replayed[i].down, live[i].down) << "frame " << i + 1;
    }
    // Index 2 is frame 3 and index 3 is frame 4. This makes sure that the live run had a click in
    // it, so that the equal states above mean something.
    EXPECT_TRUE(live[2].down && !live[3].down);
}

TEST(InputReplay, DamagedOrForeignRecordingsAreRefusedWithFileAndLine) {
    const std::string head = R"({"format": "exposure-input", "version": 1, "scene": "S", "seed": 0, "platform": "desktop", "dt": 0.02})";
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {head + "\n{\"frame\": 1, \"action\": \"Jump\", \"value\": true}\n{\"frame\": 2, \"action\": \"Jump\", \"value\": fals}\n",
         "rec.jsonl:3:45: syntax error"},
        {"{\"scene\": \"CoreDemo\", \"frames\": 600, \"time\": 10}\n", "rec.jsonl:1: not an input recording"},
        {"{\"frame\": 1, \"action\": \"Jump\", \"value\": true}\n", "rec.jsonl:1: not an input recording"},
        {"", "rec.jsonl:1: not an input recording: the file is empty"},
        {R"({"format": "exposure-input", "version": 2, "scene": "S", "seed": 0, "platform": "desktop", "dt": 0.02})",
         "rec.jsonl:1: version 2 is not one this program reads (1)"},
        {head + "\n{\"frame\": 1, \"action\": \"Fly\", \"value\": true}", "rec.jsonl:2: unknown action 'Fly'"},
        {head + "\n\n{\"frame\": 1, \"action\": \"Jump\", \"value\": [0, 1]}", "rec.jsonl:3: 'Jump' takes true or false, not a pair"},
        {head + "\n{\"frame\": 1, \"action\": \"Move\", \"value\": true}", "rec.jsonl:2: 'Move' takes a pair of numbers, not true"},
        {head + "\n{\"frame\": 1, \"action\": \"Move\", \"value\": [0, \"up\"]}", "rec.jsonl:2: the value must be"},
        {head + "\n{\"frame\": 1, \"action\": \"Jump\", \"value\": true, \"map\": \"Menu\"}", "rec.jsonl:2: no action map 'Menu'"},
        {head + "\n{\"frame\": 1, \"action\": \"Jump\", \"value\": true, \"by\": \"me\"}", "rec.jsonl:2: unknown key \"by\""},
        {head + "\n{\"frame\": 5, \"dt\": 0.1}\n{\"frame\": 4, \"action\": \"Jump\", \"value\": true}",
         "rec.jsonl:3: frame 4 comes after frame 5"},
        {head + "\n{\"frame\": 0, \"action\": \"Jump\", \"value\": true}", "rec.jsonl:2: \"frame\" must be a whole number of at least 1"},
        {head + "\n{\"frame\": 5, \"end\": true}\n{\"frame\": 5, \"action\": \"Jump\", \"value\": true}",
         "rec.jsonl:3: a line after the end"},
        // Frame times too small to move the clock would never end the run.
        {head + "\n{\"frame\": 2, \"dt\": 1e-40}", "rec.jsonl:2: \"dt\" must be a number of at least 0.0001"},
        {R"({"format": "exposure-input", "version": 1, "scene": "S", "seed": 0, "platform": "desktop", "dt": 1e-300})",
         "rec.jsonl:1: \"dt\" must be a number from 0.0001 to 1"},
        {head + "\n{\"frame\": 1, \"pointer\": \"click\", \"at\": [1, 2]}", "rec.jsonl:2: \"pointer\" must be \"move\", \"down\" or \"up\""},
        {head + "\n{\"frame\": 1, \"pointer\": \"down\"}", "rec.jsonl:2: \"at\" is missing"},
        {head + "\n{\"frame\": 1, \"pointer\": \"down\", \"at\": [1]}", "rec.jsonl:2: \"at\" must be a pair of numbers"},
        {head + "\n{\"frame\": 1, \"pointer\": \"up\", \"at\": [1, 2], \"action\": \"Jump\", \"value\": true}",
         "rec.jsonl:2: a line holds exactly one of"},
    };
    // One world serves all the cases, so a refused recording must not leave the input system in a
    // state that affects the next.
    TestWorld tw;
    InputSystem& input = tw.world().GetSubsystem<InputSystem>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto rec = std::make_shared<InputRecording>();
        std::string error;
        // StartReplay runs only if Parse has succeeded, and either may refuse. Both write to the
        // same error, so the check below does not depend on which one found the fault.
        bool accepted = InputRecording::Parse(c.text, "rec.jsonl", *rec, error) && input.StartReplay(rec, error);
        EXPECT_FALSE(accepted);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // A refusal has to leave the devices in charge, with no replay half started.
    EXPECT_FALSE(input.replaying());
}
