// The controls page of the desktop settings panel, driven by injected keys and buttons as a
// player would: every action listed, rebinding with swaps, reset, inversion, and the rebound
// keys playing on the title's panel and in the game's.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/DataSet.h"
#include "core/Setting.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "player/VantorInputs.h"
#include "scenes/TitleButtons.h"
#include "settings/ControlsPage.h"
#include "settings/InGameSetting.h"
#include "settings/SettingMobile.h"
#include "tests/support/TestWorld.h"
#include "ui/TopUI.h"

using namespace exposure;

namespace {

constexpr int kControlsTab = 2;

class ControlsPageFixture : public ::testing::Test {
protected:
    ControlsPageFixture() { DataSet::ResetForTests(); }
    void TearDown() override {
        Time::timeScale = 1.0f;
        DataSet::ResetForTests();
    }
    InputSystem& input() { return tw.world().GetSubsystem<InputSystem>(); }
    // The title with its settings panel open on the controls page.
    ControlsPage* OpenOnTitle() {
        tw.LoadScene("TitleScene");
        tw.Step(3);
        for (OnOffButton* b : FindObjectsOfType<OnOffButton>())
            if (b->gameObject()->name() == "Settings") b->OnOff();
        tw.Step(2);
        return OpenTab();
    }
    ControlsPage* OpenTab() {
        Setting* panel = nullptr;
        for (Setting* s : FindObjectsOfType<Setting>())
            if (s->gameObject()->activeInHierarchy()) panel = s;
        if (!panel) return nullptr;
        panel->ActiveOptionPanel(kControlsTab);
        tw.Step();
        return FindObjectOfType<ControlsPage>();
    }
    void Tap(const char* key) {
        input().KeyDown(key);
        tw.Step();
        input().KeyUp(key);
        tw.Step();
    }
    static std::string KeyText(const ControlsPage& page, const char* action, int part = -1) {
        const int row = page.FindRow(action, part);
        return row >= 0 && page.rows()[static_cast<size_t>(row)].keyText ? page.rows()[static_cast<size_t>(row)].keyText->text : "<no row>";
    }
    static std::string PadText(const ControlsPage& page, const char* action, int part = -1) {
        const int row = page.FindRow(action, part);
        return row >= 0 && page.rows()[static_cast<size_t>(row)].padText ? page.rows()[static_cast<size_t>(row)].padText->text : "<no row>";
    }
    static void Click(const ControlsPage& page, const char* action, bool pad = false, int part = -1) {
        const auto& row = page.rows()[static_cast<size_t>(page.FindRow(action, part))];
        (pad ? row.padButton : row.keyButton)->onClick.Invoke();
    }
    std::string Message(const ControlsPage& page) { return page.txt_Message ? page.txt_Message->text : "<no message>"; }
    TestWorld tw;
};

}  // namespace

TEST_F(ControlsPageFixture, ListsEveryActionWithItsKeyboardAndGamepadControls) {
    ControlsPage* page = OpenOnTitle();
    ASSERT_NE(page, nullptr);
    std::set<std::string> listed;
    for (const auto& row : page->rows()) {
        listed.insert(row.action);
        EXPECT_TRUE(row.label && row.keyButton && row.padButton) << row.action;
        EXPECT_EQ(row.keyButton->interactable, !row.key.action.empty()) << row.action;
    }
    for (const InputAction& a : input().PlayerMap()->actions) EXPECT_TRUE(listed.count(a.name)) << a.name;
    EXPECT_EQ(page->rows().size(), 19u) << "Move and Wheel take a row per direction";
    struct Case {
        const char* action;
        int part;
        const char* key;
        const char* pad;
    };
    for (const Case& c : {Case{"Move", 0, "W", "Left stick"}, Case{"Move", 3, "D", "Left stick"}, Case{"Look", -1, "Mouse", "Right stick"},
                          Case{"Jump", -1, "Space", "A"}, Case{"LeftMouse", -1, "Left click", "RT"},
                          Case{"Wheel", 1, "Mouse wheel", "D-pad down"}, Case{"Tap", -1, "Tab", "Back"}}) {
        EXPECT_EQ(KeyText(*page, c.action, c.part), c.key) << c.action;
        EXPECT_EQ(PadText(*page, c.action, c.part), c.pad) << c.action;
    }
    const auto& jump = page->rows()[static_cast<size_t>(page->FindRow("Jump"))];
    EXPECT_EQ(jump.label->text, "Jump");
    Localization::Get().SetSelectedLocale(1);
    tw.Step();
    EXPECT_EQ(jump.label->text, "ジャンプ");
    Localization::Get().SetSelectedLocale(2);
    tw.Step();
    EXPECT_EQ(jump.label->text, "점프");
    EXPECT_FALSE(tw.log().Contains("Input:"));
}

TEST_F(ControlsPageFixture, APressTakesTheControlSwapsAConflictAndEscapeCancels) {
    ControlsPage* page = OpenOnTitle();
    ASSERT_NE(page, nullptr);
    Click(*page, "Jump");
    EXPECT_TRUE(page->waiting());
    EXPECT_EQ(KeyText(*page, "Jump"), "Press…");
    EXPECT_EQ(Message(*page), "Press a key… (Esc cancels)");
    Tap("F");  // Flash's key
    EXPECT_FALSE(page->waiting());
    EXPECT_EQ(KeyText(*page, "Jump"), "F");
    EXPECT_EQ(KeyText(*page, "Flash"), "Space") << "the other action gets the old key";
    EXPECT_EQ(Message(*page), "F was used by Flashlight: Flashlight now uses Space.");
    EXPECT_FALSE(input().Action("Flash")->WasPressedThisFrame());

    // Escape cancels: nothing changes and the panel stays open (the menu never heard it).
    Click(*page, "Flash");
    Tap("Escape");
    EXPECT_FALSE(page->waiting());
    EXPECT_EQ(KeyText(*page, "Flash"), "Space");
    EXPECT_TRUE(page->gameObject()->activeInHierarchy());
    EXPECT_EQ(Message(*page), "");

    // A gamepad column takes a gamepad button.
    Click(*page, "Jump", true);
    EXPECT_EQ(Message(*page), "Press a button… (Esc cancels)");
    input().SetGamepadButton(GamepadButton::ButtonNorth, true);
    tw.Step();
    input().SetGamepadButton(GamepadButton::ButtonNorth, false);
    tw.Step();
    EXPECT_EQ(PadText(*page, "Jump"), "Y");
    EXPECT_EQ(PadText(*page, "Flash"), "A");

    // Saved at once: a new run starts with them.
    InputSystem next(tw.world());
    EXPECT_EQ(SlotControl(*next.PlayerMap(), {"Jump", 0})->path, "Keyboard/F");
    EXPECT_EQ(SlotControl(*next.PlayerMap(), {"Jump", 1})->path, "Gamepad/ButtonNorth");

    // Closing the panel while waiting gives the press back to the game.
    Click(*page, "Jump");
    page->Active(false);
    EXPECT_EQ(input().captureState(), InputSystem::CaptureState::Idle);
    input().KeyDown("F");
    tw.Step();
    EXPECT_TRUE(input().Action("Jump")->IsPressed());
}

TEST_F(ControlsPageFixture, ResetAndInversionPlayAtOnceAndAreSaved) {
    ControlsPage* page = OpenOnTitle();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->toggle_Invert && page->btn_Reset);
    Click(*page, "Move", false, 0);
    Tap("I");
    EXPECT_EQ(KeyText(*page, "Move", 0), "I");
    page->toggle_Invert->SetIsOn(true);
    EXPECT_TRUE(input().invertMouseY());
    input().MoveMouse({0, 10});
    tw.Step();
    EXPECT_GT(input().Action("Look")->ReadValue<Vector2>().y, 0.0f) << "the mouse pushed up looks down";
    EXPECT_TRUE(InputSystem(tw.world()).invertMouseY()) << "saved";

    page->btn_Reset->onClick.Invoke();
    EXPECT_EQ(KeyText(*page, "Move", 0), "W");
    EXPECT_FALSE(page->toggle_Invert->isOn());
    EXPECT_FALSE(input().invertMouseY());
    EXPECT_EQ(Message(*page), "The controls are back to the defaults.");
    InputSystem next(tw.world());
    EXPECT_EQ(SlotControl(*next.PlayerMap(), {"Move", 0, 0})->path, "Keyboard/W");
    EXPECT_FALSE(next.invertMouseY());

    // The page shows the saved state when it opens again.
    page->toggle_Invert->SetIsOn(true);
    page->Active(false);
    page->Active(true);
    EXPECT_TRUE(page->toggle_Invert->isOn());
}

TEST_F(ControlsPageFixture, TheInGamePanelRebindsAndThePlayerFollowsAtOnce) {
    tw.LoadScene("Main");
    tw.Step(3);
    auto* top = FindObjectOfType<CustomUI::TopUI>();
    auto* inputs = FindObjectOfType<VantorInputs>();
    ASSERT_TRUE(top && inputs);
    top->ShowSetting();
    InGameSetting* menu = nullptr;
    for (InGameSetting* m : FindObjectsOfType<InGameSetting>())
        if (m->gameObject()->activeInHierarchy() && m->go_Setting && m->go_Setting->GetComponent<Setting>()) menu = m;
    ASSERT_NE(menu, nullptr);
    menu->_ButtonSetting();
    ControlsPage* page = OpenTab();
    ASSERT_NE(page, nullptr);
    Click(*page, "Jump");
    Tap("J");
    EXPECT_EQ(KeyText(*page, "Jump"), "J");
    EXPECT_FALSE(inputs->jump) << "the press went to the page, not the player";

    Tap("Escape");  // back to the game
    ASSERT_EQ(Time::timeScale, 1.0f);
    input().KeyDown("Space");
    tw.Step();
    EXPECT_FALSE(inputs->jump) << "the old key is free";
    input().KeyUp("Space");
    input().KeyDown("J");
    tw.Step();
    EXPECT_TRUE(inputs->jump);
    input().KeyUp("J");
    tw.Step();
    EXPECT_FALSE(inputs->jump);
}

TEST(ControlsPagePhone, PhonesHaveNoControlsPage) {
    DataSet::ResetForTests();
    TestWorld::Config c;
    c.platform = "phone";
    TestWorld phone(c);
    phone.LoadScene("TitleScene");
    phone.Step(3);
    for (OnOffButton* b : FindObjectsOfType<OnOffButton>())
        if (b->gameObject()->name() == "Settings") b->OnOff();
    phone.Step(2);
    EXPECT_NE(FindObjectOfType<SettingMobile>(), nullptr);
    EXPECT_EQ(FindObjectOfType<ControlsPage>(), nullptr);
    DataSet::ResetForTests();
}
