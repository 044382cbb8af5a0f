// The virtual gamepad of development runs: its script, and the pad driving the game through
// SDL's own controller events in a headless run (SDL's joystick subsystem needs no window).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <SDL_gamecontroller.h>

#include "engine/input/InputSystem.h"
#include "engine/platform/VirtualPad.h"
#include "engine/ui/FocusNavigation.h"
#include "engine/ui/UISystem.h"
#include "core/DataSet.h"
#include "core/Setting.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

using Kind = VirtualPadScript::Step::Kind;

// Follows the script's clock. A press without a time holds for 0.1 s, and the next line starts at
// its release: 0.5 to 0.6 for the first, 0.6 to 1.6 for Start. Lines such as down, up and axis
// take no time, so the last four steps share 1.85.
TEST(VirtualPadScript, TimesEachLineAfterTheOneBefore) {
    VirtualPadScript script;
    std::string error;
    ASSERT_TRUE(VirtualPadScript::Parse("# title\nwait 0.5\npress ButtonSouth\r\n\npress Start 1  # long\n"
                                        "down DpadUp\nwait 0.25\nup DpadUp\naxis LeftY -1\naxis RightTrigger 0.5\nquit",
                                        "pad.txt", script, error))
        << error;
    struct Want {
        double at;
        Kind kind;
        int index;
        float value;
    };
    const std::vector<Want> want{{0.5, Kind::Button, SDL_CONTROLLER_BUTTON_A, 1},     {0.6, Kind::Button, SDL_CONTROLLER_BUTTON_A, 0},
                                 {0.6, Kind::Button, SDL_CONTROLLER_BUTTON_START, 1}, {1.6, Kind::Button, SDL_CONTROLLER_BUTTON_START, 0},
                                 {1.6, Kind::Button, SDL_CONTROLLER_BUTTON_DPAD_UP, 1}, {1.85, Kind::Button, SDL_CONTROLLER_BUTTON_DPAD_UP, 0},
                                 {1.85, Kind::Axis, SDL_CONTROLLER_AXIS_LEFTY, -1},    {1.85, Kind::Axis, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.5f},
                                 {1.85, Kind::Quit, 0, 0}};
    // Fatal, since the loop indexes both lists together.
    ASSERT_EQ(script.steps.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        // Times are sums of decimal fractions such as 0.5 + 0.1, which doubles do not hold
        // exactly, hence the small tolerance.
        EXPECT_NEAR(script.steps[i].at, want[i].at, 1e-9) << i;
        EXPECT_EQ(script.steps[i].kind, want[i].kind) << i;
        EXPECT_EQ(script.steps[i].index, want[i].index) << i;
        EXPECT_FLOAT_EQ(script.steps[i].value, want[i].value) << i;
    }
    // A line that comes in later (standard input) starts when it came, not before.
    ASSERT_TRUE(script.AddLine("press ButtonEast", 10, error));
    // The script so far ended at 1.85, but the line arrives at 10, and the later of the two
    // counts. The default hold of 0.1 s then moves the end to 10.1.
    EXPECT_DOUBLE_EQ(script.steps[want.size()].at, 10);
    EXPECT_DOUBLE_EQ(script.end, 10.1);
}

TEST(VirtualPadScript, RefusesALineThatDoesNotParseWithItsNumber) {
    // NaN has a case of its own because every ordering comparison with it is false, so a check
    // written as "below -1 or above 1" would let it through.
    for (const auto& [text, reason] : std::vector<std::pair<std::string, std::string>>{
             {"jump", "pad:1: unknown command 'jump'"},
             {"wait 1\nwait", "pad:2: 'wait' takes 1 word after it"},
             {"wait -1", "'wait' needs seconds"},
             {"wait 1e9", "'wait' needs seconds"},
             {"wait 1s", "'wait' needs seconds"},
             {"press Jump", "unknown button 'Jump'"},
             {"press ButtonSouth 0", "'press' holds for seconds above 0"},
             {"press ButtonSouth 1 2", "'press' takes 1 or 2 words"},
             {"down", "'down' takes 1 word"},
             {"axis LeftZ 1", "unknown axis 'LeftZ'"},
             {"axis LeftX 2", "'LeftX' takes a value from -1 to 1"},
             {"axis LeftTrigger -0.5", "'LeftTrigger' takes a value from 0 to 1"},
             {"axis LeftX nan", "from -1 to 1"},
             {"quit now", "'quit' takes 0 words"}}) {
        VirtualPadScript script;
        // A marker step put in beforehand shows that the output is untouched, even for the script
        // whose first line is valid and whose second is not.
        script.steps.push_back({});
        std::string error;
        EXPECT_FALSE(VirtualPadScript::Parse(text, "pad", script, error)) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << text << " -> " << error;
        EXPECT_EQ(script.steps.size(), 1u) << "a refused script leaves the result alone";
    }
}

// --- through SDL ---

class VirtualPadRun : public ::testing::Test {
protected:
    // Resets the shared DataSet on both sides of each test, so no saved state passes between
    // tests. As tw is a member, this runs after the world is built, and the reset in the
    // destructor runs before the world goes away.
    VirtualPadRun() { DataSet::ResetForTests(); }
    ~VirtualPadRun() override { DataSet::ResetForTests(); }
    void Start(const std::string& script) {
        const std::filesystem::path file = tw.dataDir() / "pad.txt";
        // The temporary stream closes at the end of the statement, so the whole script is on disk
        // before the option names it. The option must be set before the first frame, when the pad
        // is started.
        std::ofstream(file) << script;
        tw.world().mutableOptions().options.Set("virtual-pad", file.string());
        input();  // the service starts the pad on its first frame
    }
    InputSystem& input() { return tw.world().GetSubsystem<InputSystem>(); }
    TestWorld tw;
};

TEST_F(VirtualPadRun, ButtonsAndSticksReachTheGameAsAPluggedInPadsWould) {
    Start("wait 0.1\ndown DpadDown\naxis LeftY 1\naxis RightTrigger 1\nwait 0.2\nup DpadDown\naxis LeftY 0\nquit\n");
    // At 0.2 s the steps due at 0.1 s have been played and the releases at 0.3 s have not. The
    // second call goes on to 0.4 s, past the releases and the quit.
    tw.StepSeconds(0.2f);
    // Fatal, because without an attached pad every check below would fail for a reason that has
    // nothing to do with input handling.
    ASSERT_FALSE(tw.log().Contains("--virtual-pad")) << "SDL could not attach the pad here";
    EXPECT_TRUE(input().devices().padButtons[static_cast<size_t>(GamepadButton::DpadDown)]);
    EXPECT_GT(input().Action("Move")->ReadValue<Vector2>().y, 0.99f) << "the stick's y runs up";
    EXPECT_TRUE(input().Action("LeftMouse")->IsPressed()) << "the right trigger";
    tw.StepSeconds(0.2f);
    EXPECT_FALSE(input().devices().padButtons[static_cast<size_t>(GamepadButton::DpadDown)]);
    EXPECT_EQ(input().Action("Move")->ReadValue<Vector2>(), Vector2());
    EXPECT_TRUE(tw.world().quitRequested());
}

TEST_F(VirtualPadRun, APressAndItsReleaseInOneFrameBothArrive) {
    // Frames of half a second: each press comes and goes between two of them.
    Start("press ButtonSouth\npress ButtonSouth\n");
    int presses = 0;
    for (int i = 0; i < 8; ++i) {
        // Both presses, 0 to 0.1 s and 0.1 to 0.2 s, lie within one frame of 0.5 s. The count runs
        // over eight frames because they may show up on different ones.
        tw.world().Step(0.5);
        presses += input().PadButtonWentDown(GamepadButton::ButtonSouth);
    }
    EXPECT_EQ(presses, 2);
}

TEST_F(VirtualPadRun, AnAxisTakesTheLastValueDueWithoutFallingBehind) {
    Start("axis LeftX 1\naxis LeftX 0.2\nwait 0.01\naxis LeftX -1\nwait 0.01\naxis LeftX 0.6\n");
    // All four values are due within one frame. Taking just one value per frame would have reached
    // only 0.2 by the third frame.
    for (int frame = 0; frame < 3; ++frame) tw.world().Step(0.5);  // the pad plays from the second
    // Input below 0.125 is a dead zone and the rest is stretched to the full range, so 0.6 becomes
    // 0.475 / 0.875, about 0.543.
    EXPECT_NEAR(input().devices().padAxes[static_cast<size_t>(GamepadAxis::LeftX)], (0.6f - 0.125f) / 0.875f, 0.01f);
}

TEST_F(VirtualPadRun, TheTitlesMenusWorkWithOnlyThePad) {
    tw.LoadScene("TitleScene");
    // Starts from the keyboard so that the switch to the gamepad checked below is a real change.
    LastInputDevice::Set(InputDeviceKind::Keyboard);
    Start("wait 0.3\npress DpadDown\nwait 0.2\npress DpadDown\nwait 0.2\npress ButtonSouth\nwait 0.3\npress ButtonEast\n");
    auto settingsOpen = [] {
        // Looks at activeInHierarchy, so a panel that is itself active under an inactive parent
        // does not count as open.
        for (Setting* s : FindObjectsOfType<Setting>())
            if (s->gameObject()->activeInHierarchy()) return true;
        return false;
    };
    FocusNavigator& focus = tw.world().GetSubsystem<UISystem>().focus();
    auto focusedName = [&] { return focus.focused() ? focus.focused()->gameObject()->name() : "<none>"; };
    // The script presses down at 0.3 and 0.6 s, south at 0.9 s and east at 1.3 s. The checks fall
    // between them, at 0.85, 1.15 and 1.55 s, so each one sees the effect of the latest press
    // only.
    tw.StepSeconds(0.85f);
    EXPECT_EQ(focusedName(), "Settings") << "the d-pad moves the focus";
    EXPECT_TRUE(focus.highlightShown());
    EXPECT_EQ(LastInputDevice::kind, InputDeviceKind::Gamepad) << "the hints switch to buttons";
    EXPECT_FALSE(settingsOpen());
    tw.StepSeconds(0.3f);
    EXPECT_TRUE(settingsOpen()) << "south confirms";
    tw.StepSeconds(0.4f);
    EXPECT_FALSE(settingsOpen()) << "east goes back";
    // Closing the panel must give the focus back to the button that opened it, or a player with
    // only a pad would lose their place.
    EXPECT_EQ(focusedName(), "Settings");
}

}  // namespace
