// Action maps, bindings and the player-input messages, driven through the injection calls.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Paths.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PlayerInput.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// Records every message it gets, as the game's input receiver would store them.
class Receiver final : public Behaviour {
public:
    // Messages reach these methods by the names given here, and nothing in the tests calls them
    // directly, so a handler left out of this list would leave its vector empty.
    static void Reflect(TypeBuilder<Receiver>& t) {
        t.Method("OnMove", &Receiver::OnMove).Method("OnJump", &Receiver::OnJump).Method("OnLook", &Receiver::OnLook);
        t.Method("OnWheel", &Receiver::OnWheel);
    }
    void OnMove(InputValue v) { moves.push_back(v.Get<Vector2>()); }
    // Both edges are kept: a press adds true and a release adds false, so the vector shows the
    // order of events as well as their number.
    void OnJump(InputValue v) { jumps.push_back(v.isPressed()); }
    void OnLook(InputValue v) { looks.push_back(v.Get<Vector2>()); }
    void OnWheel(InputValue v) { wheel.push_back(v.Get<Vector2>().y); }
    std::vector<Vector2> moves, looks;
    std::vector<bool> jumps;
    std::vector<float> wheel;
};
EXPOSURE_REGISTER(Receiver)

struct Player {
    // The members below are initialised from tw in declaration order, so it has to stay first. It
    // is also destroyed last, after everything that points into its world.
    TestWorld tw;
    InputSystem& input = tw.world().GetSubsystem<InputSystem>();
    GameObject* go = tw.Create("Player");
    Receiver* rx;
    Player() {
        go->AddComponent<PlayerInput>();
        rx = go->AddComponent<Receiver>();
        // One frame passes before the test injects anything. It leaves no Move message behind,
        // which lets a test count messages from its first key on.
        tw.Step();
    }
};

}  // namespace

TEST(ActionMap, ShippedBindingsParseAndNameEveryAction) {
    InputActionAsset asset;
    std::string error;
    std::ifstream in(Paths::Content("input/bindings.json"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(InputActionAsset::Parse(text, "bindings.json", asset, error)) << error;
    InputActionMap* map = asset.FindMap("Player");
    ASSERT_NE(map, nullptr);
    for (const char* name : {"Move", "Look", "Jump", "Shift", "Sit", "LeftMouse", "RightMouse", "Flash", "CameraView",
                             "Wheel", "Function", "ESC", "One", "Two", "Tap"}) {
        const InputAction* a = map->FindAction(name);
        // This must be an ASSERT, as the next line dereferences the pointer.
        ASSERT_NE(a, nullptr) << name;
        EXPECT_GE(a->bindings.size(), 2u) << name << " needs a desktop and a gamepad binding";
    }
}

// Each text breaks one rule, and the error has to name the file as well as the place. For
// unfinished JSON the place is line and column: the first text has 12 characters, so the parser
// runs out at column 13. For a wrong value it is map and action, as in P/A.
TEST(ActionMap, DamagedFilesAreRejectedWithTheirPlace) {
    struct Case {
        const char* json;
        const char* mentions;
    } cases[] = {
        {"{ \"maps\": [ ", "test.json:1:13:"},
        {"{ \"maps\": 3 }", "maps"},
        {"{ \"maps\": [ { \"name\": \"P\", \"actions\": [ { \"name\": \"A\", \"type\": \"Trigger\" } ] } ] }", "P/A"},
        {"{ \"maps\": [ { \"name\": \"P\", \"actions\": [ { \"name\": \"A\", \"bindings\": [ { \"path\": \"Keyboard/NoSuchKey\" } ] } ] } ] }",
         "P/A.bindings[0]"},
        {"{ \"maps\": [ { \"name\": \"P\", \"actions\": [ { \"name\": \"A\", \"bindings\": [ { \"path\": \"Mouse/Ear\" } ] } ] } ] }", "Ear"},
        {"{ \"maps\": [ { \"name\": \"P\", \"actions\": [ { \"name\": \"A\" }, { \"name\": \"A\" } ] } ] }", "duplicate"},
        {"{ \"maps\": [ { \"name\": \"P\", \"actions\": [ { \"name\": \"A\", \"bindings\": [ { \"composite\": \"2DVector\" } ] } ] } ] }",
         "composite"},
        {"[1111122222222e05555555]", "test.json:1:2: number overflow"},  // a number too large to hold: refused, not thrown
        {"{ \"maps\": [ { \"name\": \"P\", \"actions\": [ { \"name\": \"A\", \"type\": [] } ] } ] }", "P/A: unexpected value"},
    };
    for (const Case& c : cases) {
        // A fresh asset and error for each case keep one refusal from passing on the text left by
        // an earlier one.
        InputActionAsset asset;
        std::string error;
        EXPECT_FALSE(InputActionAsset::Parse(c.json, "test.json", asset, error)) << c.json;
        EXPECT_NE(error.find("test.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

TEST(PlayerInputMessages, KeyBindsToItsButtonWithPressAndRelease) {
    Player p;
    p.input.KeyDown("Space");
    p.tw.Step();
    EXPECT_TRUE(p.input.Action("Jump")->IsPressed());
    // This holds for a single frame, so it has to be read right after the Step that took in the
    // key, before any further one.
    EXPECT_TRUE(p.input.Action("Jump")->WasPressedThisFrame());
    p.tw.Step(3);  // held: no repeats
    p.input.KeyUp("Space");
    p.tw.Step();
    EXPECT_EQ(p.rx->jumps, (std::vector<bool>{true, false}));
    EXPECT_FALSE(p.input.Action("Jump")->IsPressed());

    // Pressed and released between two frames: both reach the game, in order.
    p.input.KeyDown("Space");
    p.input.KeyUp("Space");
    p.tw.Step();
    // The list grows by two although no Step came between the calls, while the action ends the
    // frame unpressed. Code that only polled IsPressed would miss this tap.
    EXPECT_EQ(p.rx->jumps, (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(p.input.Action("Jump")->IsPressed());

    // The gamepad's south button is the same action.
    p.input.SetGamepadButton(GamepadButton::ButtonSouth, true);
    p.tw.Step();
    EXPECT_EQ(p.rx->jumps.back(), true);
    // An unknown key name is refused by the return value and noted in the log.
    EXPECT_FALSE(p.input.KeyDown("NoSuchKey"));
    EXPECT_TRUE(p.tw.log().Contains("unknown key"));
}

TEST(PlayerInputMessages, KeysAndStickFeedMove) {
    Player p;
    p.input.KeyDown("W");
    p.tw.Step();
    ASSERT_EQ(p.rx->moves.size(), 1u);
    EXPECT_EQ(p.rx->moves.back(), Vector2(0, 1));
    p.input.KeyDown("D");
    p.tw.Step();
    // W and D together add up to (1, 1), with a length of about 1.41. It is brought back to length
    // 1, so x and y are each about 0.71.
    EXPECT_NEAR(p.rx->moves.back().magnitude(), 1.0f, 1e-5f);  // diagonals are not faster
    // The length alone would also fit the earlier (0, 1), so this shows that D has really joined
    // in.
    EXPECT_GT(p.rx->moves.back().x, 0.5f);
    p.input.KeyUp("W");
    p.input.KeyUp("D");
    p.tw.Step();
    EXPECT_EQ(p.rx->moves.back(), Vector2(0, 0));  // released: one zero message
    size_t n = p.rx->moves.size();
    p.tw.Step(3);
    EXPECT_EQ(p.rx->moves.size(), n);  // unchanged values send nothing

    // True picks the stick bound to Move, and false, used further down, picks the right one. This
    // tilt is about 0.67 long, and it arrives unchanged rather than stretched to length 1.
    p.input.SetGamepadStick(true, {0.3f, -0.6f});
    p.tw.Step();
    EXPECT_EQ(p.rx->moves.back(), Vector2(0.3f, -0.6f));
    EXPECT_EQ(p.input.Action("Move")->ReadValue<Vector2>(), Vector2(0.3f, -0.6f));
    p.input.SetGamepadStick(true, {});
    p.tw.Step();
    EXPECT_EQ(p.rx->moves.back(), Vector2(0, 0));
}

// Movements within one frame add up: (3, -2) and (1, 0) make (4, -2). Scaling by 0.02 and turning
// y round gives the (0.08, 0.04) expected below.
TEST(PlayerInputMessages, MouseDeltaAndWheelLastOneFrame) {
    Player p;
    p.input.MoveMouse({3, -2});
    p.input.MoveMouse({1, 0});
    p.input.Scroll({0, 1});
    p.tw.Step();
    ASSERT_FALSE(p.rx->looks.empty());
    // Scaled, and y turned round: moving the mouse up looks up (a negative pitch step).
    EXPECT_EQ(p.rx->looks.back(), Vector2(0.08f, 0.04f));
    EXPECT_EQ(p.rx->wheel.back(), 120.0f);  // a notch, in the game's wheel units
    // Nothing is injected for this frame, yet a zero has to arrive. Without it a receiver that
    // keeps the last value would go on turning.
    p.tw.Step();
    EXPECT_EQ(p.rx->looks.back(), Vector2(0, 0));
    EXPECT_EQ(p.rx->wheel.back(), 0.0f);
    // The right stick looks at a steady rate while held.
    p.input.SetGamepadStick(false, {1, 0});
    p.tw.Step();
    EXPECT_EQ(p.rx->looks.back(), Vector2(0.5f, 0));
}

TEST(PlayerInputMessages, DisabledPlayerInputSendsNothing) {
    Player p;
    p.go->GetComponent<PlayerInput>()->SetEnabled(false);
    p.input.KeyDown("Space");
    p.tw.Step();
    EXPECT_TRUE(p.rx->jumps.empty());
    EXPECT_TRUE(p.input.Action("Jump")->IsPressed());  // the action itself still tracks the key
}

TEST(PlayerInputMessages, MissingBindingsFallBackToTheBuiltInOnes) {
    TestWorld tw;
    GameObject* go = tw.Create("Player");
    auto* pi = go->AddComponent<PlayerInput>();
    // The new path is set while the component is off, and switching it on again makes it take
    // effect. The file named does not exist, so the log must mention the fallback.
    pi->SetEnabled(false);
    pi->actions = "Input/missing";
    pi->SetEnabled(true);
    auto* rx = go->AddComponent<Receiver>();
    tw.world().GetSubsystem<InputSystem>().KeyDown("Space");
    // Unlike Player, this test runs no frame beforehand, so the key has to be heard in the world's
    // very first Step.
    tw.Step();
    EXPECT_TRUE(tw.log().Contains("using the built-in bindings"));
    EXPECT_EQ(rx->jumps, (std::vector<bool>{true}));
}

TEST(OnScreenControlsInput, OverrideFeedsTheBoundAction) {
    Player p;
    // The override names a control by its path and stands in for the device, so the value goes
    // through the same binding as a real stick. An empty value lets go of it, which sends the
    // closing zero.
    p.input.SetControlOverride("Gamepad/LeftStick", {0, 0.5f});
    p.tw.Step();
    EXPECT_EQ(p.rx->moves.back(), Vector2(0, 0.5f));
    p.input.SetControlOverride("Gamepad/LeftStick", {});
    p.tw.Step();
    EXPECT_EQ(p.rx->moves.back(), Vector2(0, 0));
}
