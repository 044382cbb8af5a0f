// The game's menus and panels driven by the keyboard and a gamepad alone: the title and its
// settings, the in-game menu, a note and the item description, and the hints that name the
// device used last.
#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "core/DataSet.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/FocusNavigation.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "player/VideoType.h"
#include "scenes/TitleButtons.h"
#include "settings/ControlsPage.h"
#include "settings/InGameSetting.h"
#include "ui/DeviceHints.h"
#include "ui/Semi_StaticUI.h"
#include "ui/ShowItemDescription.h"
#include "tests/support/MenuHands.h"
#include "world/Paper.h"

using namespace exposure;

namespace {

using Hands = MenuHands;

// Runs the real title scene without a mouse. The world is declared before the hands because
// members are built in declaration order and the hands take the world's input system.
class TitleMenu : public ::testing::Test {
protected:
    // The data set is reset before the scene loads, so the scene cannot pick up values an earlier
    // test left behind. Three frames then pass before the first key is sent.
    void SetUp() override {
        DataSet::ResetForTests();
        tw.LoadScene("TitleScene");
        tw.Step(3);
    }
    void TearDown() override { DataSet::ResetForTests(); }
    // The panel a title button opens (hidden panels are not found by name).
    GameObject* Panel(const char* name) {
        // The buttons stay findable while their panels are hidden, so the panel is reached through
        // the button's reference. Buttons without a panel are passed over.
        for (OnOffButton* b : FindObjectsOfType<OnOffButton>())
            if (b->go_Panel && b->go_Panel->name() == name) return b->go_Panel.get();
        // ASSERT_* returns without a value and so does not compile in a function that returns one;
        // ADD_FAILURE records the failure and lets the function go on to its return.
        ADD_FAILURE() << "no panel " << name;
        static GameObject* none = nullptr;
        return none;
    }
    TestWorld tw;
    Hands hands{tw, tw.world().GetSubsystem<InputSystem>()};
};

}  // namespace

TEST_F(TitleMenu, KeyboardWalksTheButtonsOpensSettingsAndEscapeReturns) {
    EXPECT_EQ(hands.Focused(), "Difficulty");
    std::vector<std::string> seen;
    // Three buttons lie below Difficulty, so the fourth press has nowhere to go: it must stay on
    // Exit and not wrap round to the top.
    for (int i = 0; i < 4; ++i) {
        hands.Key("Down");
        seen.push_back(hands.Focused());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Start", "Settings", "Exit", "Exit"}));
    EXPECT_TRUE(hands.focus().highlightShown());
    hands.Key("Up");
    ASSERT_EQ(hands.Focused(), "Settings");

    hands.Key("Return");
    ASSERT_TRUE(Panel("SettingsPanel")->activeSelf());
    EXPECT_EQ(hands.Focused(), "TabGraphics");
    seen.clear();
    // Seven controls lie below the tab, so the eighth press checks that the panel's list also
    // stops at its end, on Apply, and does not leave for the title's buttons behind it.
    for (int i = 0; i < 8; ++i) {
        hands.Key("Down");
        seen.push_back(hands.Focused());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Resolution", "VSync", "AntiAliasing", "Quality", "Brightness", "FrameRate",
                                              "Apply", "Apply"}));
    hands.Key("Escape");
    EXPECT_FALSE(Panel("SettingsPanel")->activeSelf());
    EXPECT_EQ(hands.Focused(), "Settings") << "back on the button that opened the panel";
}

TEST_F(TitleMenu, GamepadOpensTheStartChoiceAndAdjustsSettings) {
    hands.Pad(GamepadButton::DpadDown);
    ASSERT_EQ(hands.Focused(), "Start");
    // South accepts and east goes back. Both must move the focus along with the panel: into its
    // first choice on opening, and to the button that opened it on closing.
    hands.Pad(GamepadButton::ButtonSouth);
    ASSERT_TRUE(Panel("StartPanel")->activeSelf());
    EXPECT_EQ(hands.Focused(), "WithTutorial");
    hands.Pad(GamepadButton::ButtonEast);
    EXPECT_FALSE(Panel("StartPanel")->activeSelf());
    EXPECT_EQ(hands.Focused(), "Start");

    // The stick past its dead zone, once per push.
    hands.input.SetGamepadStick(true, {0.0f, -0.9f});
    // One frame with the stick held down (negative y) and one with it centred make a single push,
    // so the focus moves exactly one button, from Start to Settings.
    hands.tw.Step();
    hands.input.SetGamepadStick(true, {});
    hands.tw.Step();
    ASSERT_EQ(hands.Focused(), "Settings");
    hands.Pad(GamepadButton::ButtonSouth);
    hands.Pad(GamepadButton::DpadRight);  // the tabs: Sound
    ASSERT_EQ(hands.Focused(), "TabSound");
    hands.Pad(GamepadButton::ButtonSouth);
    hands.Pad(GamepadButton::DpadDown);  // the music row's step-down button, under the middle tab
    ASSERT_EQ(hands.Focused(), "Down");
    hands.Pad(GamepadButton::DpadRight);
    ASSERT_EQ(hands.Focused(), "Music");
    auto* music = hands.focus().focused()->GetComponent<Slider>();
    // The value is read first so that the check holds whatever volume the settings start with, as
    // long as there is room for one step down: 0.5 would become 0.4.
    const float before = music->value();
    // On a slider, left and right change the value instead of moving the focus. From the plain
    // button beside it, the same pad direction moved the focus across to Music.
    hands.Pad(GamepadButton::DpadLeft);
    EXPECT_NEAR(music->value(), before - 0.1f, 1e-4f);
    EXPECT_EQ(hands.Focused(), "Music");
    for (int i = 0; i < 3; ++i) hands.Pad(GamepadButton::DpadDown);
    ASSERT_EQ(hands.Focused(), "Language");
    auto* language = hands.focus().focused()->GetComponent<Dropdown>();
    // Back undoes one layer per press: the open list first, then the panel. The panel is checked
    // between the two presses, because a press that closed both would otherwise go unnoticed.
    hands.Pad(GamepadButton::ButtonSouth);
    EXPECT_TRUE(language->isExpanded());
    hands.Pad(GamepadButton::ButtonEast);
    EXPECT_FALSE(language->isExpanded()) << "back closes the list first";
    EXPECT_TRUE(Panel("SettingsPanel")->activeSelf());
    hands.Pad(GamepadButton::ButtonEast);
    EXPECT_FALSE(Panel("SettingsPanel")->activeSelf());
    EXPECT_EQ(hands.Focused(), "Settings");
}

namespace {

// Used as a local object in plain TESTs, so each one builds its own house and player. The base
// class supplies the world and input and is constructed before the hands that refer to them.
struct InGame : player_test::PlayerHouse {
    Hands hands{tw, input};
    CustomUI::TopUI* top() { return CustomUI::UI::topUI.get(); }
    // The menu is shown and hidden through its canvas's enabled flag, so that flag is what tells
    // whether it is open, not the object's active state.
    bool menuShown() { return top()->setting_Canvas->enabled(); }
    InGameSetting* menu() { return top()->setting_Canvas->GetComponent<InGameSetting>(); }
};

}  // namespace

TEST(InGameMenu, OpensOnItsFirstButtonAndBackClosesTheSubPanelThenTheMenu) {
    InGame g;
    g.hands.Key("Escape");
    ASSERT_TRUE(g.menuShown());
    ASSERT_TRUE(g.gm->FrozenGame);
    EXPECT_EQ(g.hands.Focused(), "Settings");
    // Going down by key and back up by pad shows that both devices move one shared focus and do
    // not keep a place each.
    g.hands.Key("Down");
    EXPECT_EQ(g.hands.Focused(), "ToTitle");
    g.hands.Pad(GamepadButton::DpadUp);
    ASSERT_EQ(g.hands.Focused(), "Settings");

    g.hands.Pad(GamepadButton::ButtonSouth);
    ASSERT_TRUE(g.menu()->go_Setting->activeSelf());
    EXPECT_EQ(g.hands.Focused(), "TabGraphics");
    g.hands.Pad(GamepadButton::ButtonEast);
    EXPECT_FALSE(g.menu()->go_Setting->activeSelf());
    EXPECT_TRUE(g.menuShown()) << "the first back closes only the settings";
    EXPECT_EQ(g.hands.Focused(), "Settings");

    // With the settings closed, the same button now reaches the menu itself, and closing that must
    // also let the game run again.
    g.hands.Pad(GamepadButton::ButtonEast);
    EXPECT_FALSE(g.menuShown());
    EXPECT_FALSE(g.gm->FrozenGame);
}

TEST(InGameMenu, EscapeClosesTheMenuOnceAndArrowsWalkAgainAfterwards) {
    InGame g;
    g.hands.Key("Escape");
    ASSERT_TRUE(g.menuShown());
    g.hands.Key("Escape");
    // The extra frames give a wrong reopening time to show; checking right after the key press
    // could miss a menu that comes back a frame later.
    g.tw.Step(3);
    EXPECT_FALSE(g.menuShown()) << "Escape is both the game's key and the menu's back: one close, no reopening";
    EXPECT_FALSE(g.gm->FrozenGame);

    // In play the arrows walk; the menu's buttons, hidden, take nothing.
    const Vector3 start = g.position();
    // The key is held for half a second, not tapped, because walking needs time. Moving more than
    // 0.5 units proves that the arrow reaches the player again after the menu has closed.
    g.input.KeyDown("Up");
    g.tw.StepSeconds(0.5f);
    g.input.KeyUp("Up");
    EXPECT_GT(Vector3::Distance(g.position(), start), 0.5f);
    EXPECT_FALSE(g.menuShown());
}

TEST(InGamePanels, ANoteClosesWithBackByEitherDevice) {
    InGame g;
    auto* note = g.tw.Add<Paper>("Note");
    note->Name = "Note1";
    g.tw.Step();
    CustomUI::Semi_StaticUI* semi = CustomUI::UI::semiStaticUI.get();
    struct Case {
        const char* how;
        std::function<void(Hands&)> back;
    };
    const Case cases[] = {{"east button", [](Hands& h) { h.Pad(GamepadButton::ButtonEast); }},
                          {"Escape", [](Hands& h) { h.Key("Escape"); }}};
    // Both cases use the same note in the same world, so the second pass also shows that a note
    // closed once can be opened again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        note->Func();
        g.tw.Step();
        ASSERT_TRUE(semi->paperShown());
        ASSERT_TRUE(g.gm->FrozenGame);
        c.back(g.hands);
        // Escape is also the key that opens the menu, so two frames pass before checking that the
        // press was used up by the note.
        g.tw.Step(2);
        EXPECT_FALSE(semi->paperShown());
        EXPECT_FALSE(g.gm->FrozenGame);
        EXPECT_FALSE(g.menuShown()) << "closing the note does not open the menu";
    }
}

TEST(InGamePanels, TheItemDescriptionNamesItsCloseKeyAndClosesWithBack) {
    InGame g;
    CustomUI::Semi_StaticUI* semi = CustomUI::UI::semiStaticUI.get();
    semi->ShowVideo(VideoType::METER);
    g.tw.Step();
    ShowItemDescription* d = semi->cs_ItemDescription.get();
    ASSERT_TRUE(d->gameObject()->activeSelf());
    ASSERT_TRUE(d->close_text);
    EXPECT_EQ(d->close_text->text, "[ ESC ]");
    // North is bound to nothing that closes the description, so it changes the device used last
    // and leaves the panel open. The text must change on the panel already showing, without it
    // being opened again.
    g.hands.Pad(GamepadButton::ButtonNorth);  // any button: the hint follows the device
    EXPECT_EQ(d->close_text->text, "[ <color=#e0453a>B</color> ]");
    EXPECT_TRUE(d->gameObject()->activeSelf());
    g.hands.Pad(GamepadButton::ButtonEast);
    EXPECT_FALSE(d->gameObject()->activeSelf());
    EXPECT_FALSE(g.gm->FrozenGame);
}

TEST(DeviceHintTexts, InteractionHintsNameTheKeyOrTheButtonOfTheDeviceUsedLast) {
    InGame g;
    CustomUI::ActivityUI* a = CustomUI::UI::activityUI.get();
    ASSERT_TRUE(a);
    struct Case {
        int16_t type;
        bool expand;
        const char* keyboard;
        const char* gamepad;
    };
    const Case cases[] = {{0, false, "[ Click ]", "[ RT ]"},
                          {1, false, "[ E ]", "[ <color=#3d8ee0>X</color> ]"},
                          {3, false, "[ X ]", "[ × ]"},
                          {9, false, "[ X ]", "[ × ]"}};
    // The keyboard comes round a second time to show that the hints switch back, not just over to
    // the gamepad.
    for (bool pad : {false, true, false}) {
        if (pad) g.hands.Pad(GamepadButton::ButtonNorth);
        else g.hands.Key("W");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.type) + (pad ? " gamepad" : " keyboard"));
            // The hint is set anew for every case after the device has changed, so this checks the
            // wording chosen when a hint is shown.
            a->SetInteractionUI(Vector3::zero(), c.expand, c.type);
            EXPECT_EQ(a->Text_Interaction->text, pad ? c.gamepad : c.keyboard);
        }
    }
}

// Tips worded for the keyboard and mouse have a gamepad wording that names the action's button.
TEST(DeviceHintTexts, KeyboardWordedTipsNameTheGamepadsButton) {
    InGame g;
    struct Case {
        const char* key;
        const char* action;
        const char* keyboard;
        const char* gamepad;
    };
    // The two wordings are whole sentences, not one sentence with the key swapped: "Click to
    // continue." becomes "Press [ RT ] to continue."
    const Case cases[] = {{"TapIsTip", "LeftMouse", "Click to continue.", "Press [ RT ] to continue."},
                          {"Shift", "Shift", "Hold Shift to run. Running is loud.", "Hold [ L3 ] to run. Running is loud."}};
    for (bool pad : {false, true, false}) {
        if (pad) g.hands.Pad(GamepadButton::ButtonNorth);
        else g.hands.Key("W");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.key) + (pad ? " gamepad" : " keyboard"));
            EXPECT_EQ(DeviceHints::LocalText("Tip", c.key, c.action), pad ? c.gamepad : c.keyboard);
        }
        // A tip without a gamepad wording stays as it is.
        EXPECT_EQ(DeviceHints::LocalText("Tip", "Controls_ResetDone"), Localization::Get().GetLocalizedString("Tip", "Controls_ResetDone"));
    }
}

// The keyboard wordings name the shipped keys; once the player moves one, the tip names the new one.
TEST(DeviceHintTexts, KeyboardWordedTipsFollowARebind) {
    InGame g;
    // A key press makes the keyboard the device used last, so the first case reads the keyboard
    // wording.
    g.hands.Key("W");
    struct Case {
        const char* key;
        const char* action;
        const char* path;
        const char* rebound;
        const char* shipped;
    };
    // A rebound tip is worded differently from the shipped one: the new key stands in brackets,
    // and "Click" gives way to "Press [ Middle ]".
    const Case cases[] = {{"Shift", "Shift", "Keyboard/Q", "Hold [ Q ] to run. Running is loud.", "Hold Shift to run. Running is loud."},
                          {"TapIsTip", "LeftMouse", "Mouse/Middle", "Press [ Middle ] to continue.", "Click to continue."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::vector<BindingSlot> swapped;
        std::string error;
        // The rebind must succeed before its wording means anything; on failure the reason that
        // Rebind wrote to error is printed.
        ASSERT_TRUE(g.input.Rebind({c.action, 0, -1}, c.path, swapped, error)) << error;
        EXPECT_EQ(DeviceHints::LocalText("Tip", c.key, c.action), c.rebound);
        // The gamepad's wording is unchanged by a key's rebind.
        g.hands.Pad(GamepadButton::ButtonNorth);
        EXPECT_EQ(DeviceHints::LocalText("Tip", c.key, c.action).find(c.rebound), std::string::npos);
        // Back to the keyboard before the bindings are reset, since the last check compares the
        // keyboard wording. The reset also lets the next case start from the shipped keys.
        g.hands.Key("W");
        g.input.ResetBindings();
        EXPECT_EQ(DeviceHints::LocalText("Tip", c.key, c.action), c.shipped);
    }
}

// A hint calls each gamepad control what the controls page calls it.
TEST(DeviceHintTexts, GamepadNamesAreTheControlsPages) {
    InGame g;
    g.hands.Pad(GamepadButton::ButtonNorth);
    // Gives the path of the action's first gamepad control in binding order, or an empty string
    // when it has none; the loop below skips those actions.
    auto firstPad = [](const InputAction& a) -> std::string {
        for (const InputBinding& b : a.bindings)
            for (const InputControl& c : b.controls)
                if (c.path.starts_with("Gamepad/")) return c.path;
        return {};
    };
    int named = 0;
    for (const InputAction& a : g.input.PlayerMap()->actions)
        if (const std::string path = firstPad(a); !path.empty()) {
            EXPECT_EQ(DeviceHints::ControlName(a.name), ControlsPage::ControlName(path)) << a.name;
            ++named;
        }
    // Without this the test would pass with nothing compared, for example if no path began with
    // "Gamepad/". At least eleven actions must have been checked.
    EXPECT_GT(named, 10);
}
