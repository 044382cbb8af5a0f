// The controls page of the desktop settings panel, driven by injected keys and buttons as a
// player would: every action listed, rebinding with swaps, reset, inversion, and the rebound
// keys playing on the title's panel and in the game's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/DataSet.h"
#include "core/Setting.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/Localization.h"
#include "engine/ui/FocusNavigation.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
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

// Gives each test its own world. The tests open the page through OpenOnTitle or OpenTab, start a
// rebind with Click, supply the press with Tap, and read the cells back as text with KeyText and
// PadText.
class ControlsPageFixture : public ::testing::Test {
protected:
    // DataSet is cleared on the way in and out, so a test neither inherits settings from an
    // earlier one nor leaves its own behind. tw is a member and is already built when this body
    // runs.
    ControlsPageFixture() { DataSet::ResetForTests(); }
    void TearDown() override {
        // A static that outlives the world, so it is put back to 1 for the tests that follow.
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
        // Null when no panel came up, so the tests assert the page before using it.
        return OpenTab();
    }
    ControlsPage* OpenTab() {
        // Serves title and game alike, since it takes whichever Setting is active at the moment;
        // with several active, the last one found wins.
        Setting* panel = nullptr;
        for (Setting* s : FindObjectsOfType<Setting>())
            if (s->gameObject()->activeInHierarchy()) panel = s;
        if (!panel) return nullptr;
        panel->ActiveOptionPanel(kControlsTab);
        tw.Step();
        return FindObjectOfType<ControlsPage>();
    }
    // Holds the key for one frame and releases it for another, so a second Tap of the same key
    // counts as a new press.
    void Tap(const char* key) {
        input().KeyDown(key);
        tw.Step();
        input().KeyUp(key);
        tw.Step();
    }
    // What the `index`th button of a row's device shows ("<none>" when there is no such button).
    static std::string Shown(const ControlsPage& page, BindingDevice device, const char* action, int part = -1, size_t index = 0) {
        // The part picks the direction of an action split over several rows; -1 asks for the row
        // of an action that has just one.
        const int row = page.FindRow(action, part);
        if (row < 0) return "<no row>";
        const auto& cells = page.rows()[static_cast<size_t>(row)].cells(device);
        // A missing row or button comes back as text, so a wrong expectation fails in the
        // comparison and not by reading out of range.
        return index < cells.size() && cells[index].text ? cells[index].text->text : "<none>";
    }
    static std::string KeyText(const ControlsPage& page, const char* action, int part = -1, size_t index = 0) {
        return Shown(page, BindingDevice::KeyboardMouse, action, part, index);
    }
    static std::string PadText(const ControlsPage& page, const char* action, int part = -1, size_t index = 0) {
        return Shown(page, BindingDevice::Gamepad, action, part, index);
    }
    static void Click(const ControlsPage& page, const char* action, bool pad = false, int part = -1, size_t index = 0) {
        const auto& row = page.rows()[static_cast<size_t>(page.FindRow(action, part))];
        // Calls the handler directly, past pointer and focus. Row and index are not checked as
        // they are in Shown, so the caller must name a button that exists.
        row.cells(pad ? BindingDevice::Gamepad : BindingDevice::KeyboardMouse)[index].button->onClick.Invoke();
    }
    std::string Message(const ControlsPage& page) { return page.txt_Message ? page.txt_Message->text : "<no message>"; }
    TestWorld tw;
};

}  // namespace

TEST_F(ControlsPageFixture, ListsEveryBindingOfEveryAction) {
    ControlsPage* page = OpenOnTitle();
    ASSERT_NE(page, nullptr);
    std::set<std::string> listed;
    std::vector<BindingSlot> shown;
    for (const auto& row : page->rows()) {
        listed.insert(row.action);
        ASSERT_TRUE(row.label && !row.keys.empty() && !row.pads.empty()) << row.action;
        for (BindingDevice device : {BindingDevice::KeyboardMouse, BindingDevice::Gamepad})
            for (const auto& cell : row.cells(device)) {
                ASSERT_TRUE(cell.button && cell.text) << row.action;
                // Controls that cannot be moved are listed as well, but their button is disabled
                // and the name check below does not cover them.
                EXPECT_EQ(cell.button->interactable, cell.rebindable()) << row.action;
                if (!cell.rebindable()) continue;
                shown.push_back(cell.slot);
                EXPECT_EQ(cell.text->text, ControlsPage::ControlName(SlotControl(*input().PlayerMap(), cell.slot)->path));
            }
    }
    for (const InputAction& a : input().PlayerMap()->actions) EXPECT_TRUE(listed.count(a.name)) << a.name;
    // Each control the player may move has exactly one button.
    const std::vector<BindingSlot> slots = RebindableSlots(*input().PlayerMap());
    // Equal sizes and a count of one per slot together mean the page shows exactly the rebindable
    // slots, with none missing, doubled or extra.
    EXPECT_EQ(shown.size(), slots.size());
    for (const BindingSlot& s : slots)
        EXPECT_EQ(std::count(shown.begin(), shown.end(), s), 1) << s.action << " " << s.binding << " " << s.part;
    EXPECT_EQ(page->rows().size(), 19u) << "Move and Wheel take a row per direction";
    struct Case {
        const char* action;
        int part;
        std::vector<std::string> keys, pads;
    };
    // Parts number the directions: for Move, 0 is forward (W, Up) and 3 is right (D, Right). One
    // stick serves both, so "Left stick" is expected in each of these rows.
    for (const Case& c : std::vector<Case>{{"Move", 0, {"W", "Up"}, {"Left stick"}},
                                           {"Move", 3, {"D", "Right"}, {"Left stick"}},
                                           {"Look", -1, {"Mouse"}, {"Right stick"}},
                                           {"Sit", -1, {"Left Ctrl", "C"}, {"B"}},
                                           {"LeftMouse", -1, {"Left click"}, {"RT"}},
                                           {"Wheel", 1, {"Mouse wheel"}, {"D-pad down"}},
                                           {"Tap", -1, {"Tab"}, {"Back"}}}) {
        const auto& row = page->rows()[static_cast<size_t>(page->FindRow(c.action, c.part))];
        std::vector<std::string> keys, pads;
        for (const auto& cell : row.keys) keys.push_back(cell.text->text);
        for (const auto& cell : row.pads) pads.push_back(cell.text->text);
        EXPECT_EQ(keys, c.keys) << c.action << " " << c.part;
        EXPECT_EQ(pads, c.pads) << c.action << " " << c.part;
    }
    // Second keys line up in a column of their own.
    const auto& forward = page->rows()[static_cast<size_t>(page->FindRow("Move", 0))];
    const auto& sit = page->rows()[static_cast<size_t>(page->FindRow("Sit"))];
    auto x = [](const Button* b) { return b->gameObject()->GetComponent<RectTransform>()->anchoredPosition.x; };
    // Compares the second key of a composite with that of a plain action: both rows must put index
    // 1 at the same x.
    EXPECT_FLOAT_EQ(x(forward.keys[1].button.get()), x(sit.keys[1].button.get()));
    EXPECT_GT(x(forward.keys[1].button.get()), x(forward.keys[0].button.get()));
    EXPECT_GT(x(forward.pads[0].button.get()), x(forward.keys[1].button.get()));

    const auto& jump = page->rows()[static_cast<size_t>(page->FindRow("Jump"))];
    EXPECT_EQ(jump.label->text, "Jump");
    // The page stays open during the switch and its labels are read one frame later; locale 1
    // gives Japanese and 2 Korean.
    Localization::Get().SetSelectedLocale(1);
    tw.Step();
    EXPECT_EQ(jump.label->text, "ジャンプ");
    Localization::Get().SetSelectedLocale(2);
    tw.Step();
    EXPECT_EQ(jump.label->text, "점프");
    EXPECT_FALSE(tw.log().Contains("Input:"));
}

TEST_F(ControlsPageFixture, SecondKeysAndCompositePartsRebindAndSwapAcrossActions) {
    ControlsPage* page = OpenOnTitle();
    ASSERT_NE(page, nullptr);
    // Crouch's second key.
    Click(*page, "Sit", false, -1, 1);
    EXPECT_EQ(KeyText(*page, "Sit", -1, 1), "Press…");
    Tap("K");
    EXPECT_EQ(KeyText(*page, "Sit", -1, 0), "Left Ctrl") << "the first key stays";
    EXPECT_EQ(KeyText(*page, "Sit", -1, 1), "K");
    // The arrow of moving forward, a composite's part.
    Click(*page, "Move", false, 0, 1);
    Tap("I");
    EXPECT_EQ(KeyText(*page, "Move", 0, 0), "W");
    EXPECT_EQ(KeyText(*page, "Move", 0, 1), "I");
    input().KeyDown("I");
    tw.Step();
    EXPECT_GT(input().Action("Move")->ReadValue<Vector2>().y, 0.5f) << "the new key moves forward";
    input().KeyUp("I");
    tw.Step();

    // One second binding taking another's: they swap.
    Click(*page, "Sit", false, -1, 1);
    Tap("I");
    EXPECT_EQ(KeyText(*page, "Sit", -1, 1), "I");
    EXPECT_EQ(KeyText(*page, "Move", 0, 1), "K");
    EXPECT_EQ(Message(*page), "I was used by Move forward: Move forward now uses K.");

    // The next run starts with all of them, the first keys untouched.
    InputSystem next(tw.world());
    const InputActionMap& map = *next.PlayerMap();
    EXPECT_EQ(SlotControl(map, {"Sit", 1})->path, "Keyboard/I");
    // A slot is action, binding, part: Move's binding 1 is the arrow set and part 0 its forward
    // key, the cell the page shows at index 1 of the forward row.
    EXPECT_EQ(SlotControl(map, {"Move", 1, 0})->path, "Keyboard/K");
    EXPECT_EQ(SlotControl(map, {"Sit", 0})->path, "Keyboard/Left Ctrl");
    EXPECT_EQ(SlotControl(map, {"Move", 0, 0})->path, "Keyboard/W");

    // Reset brings back every second key as well.
    page->btn_Reset->onClick.Invoke();
    EXPECT_EQ(KeyText(*page, "Sit", -1, 1), "C");
    EXPECT_EQ(KeyText(*page, "Move", 0, 1), "Up");
}

TEST_F(ControlsPageFixture, ALongListScrollsWithTheFocusAndTheWheel) {
    ControlsPage* page = OpenOnTitle();
    ASSERT_NE(page, nullptr);
    ASSERT_GT(static_cast<int>(page->rows().size()), page->visibleRows) << "the fixture needs more rows than fit";
    // Rows outside the scrolled window are switched off, so activeSelf tells what is shown.
    auto onScreen = [&](size_t row) { return page->rows()[row].object->activeSelf(); };
    EXPECT_TRUE(onScreen(0));
    EXPECT_FALSE(onScreen(page->rows().size() - 1));
    EXPECT_FALSE(page->go_MoreAbove->activeSelf());
    EXPECT_TRUE(page->go_MoreBelow->activeSelf());

    // Down from the top reaches every rebindable button of the first columns, scrolling as it goes.
    FocusNavigator& focus = tw.world().GetSubsystem<UISystem>().focus();
    focus.SetFocus(page->rows()[0].keys[0].button.get());
    std::set<const Selectable*> reached{focus.focused()}, wanted;
    // Fixed controls are left out of wanted: their buttons are not interactable, so focus is not
    // required to land on them.
    for (const auto& row : page->rows())
        if (row.keys[0].rebindable()) wanted.insert(row.keys[0].button.get());
    // Twice the row count is more presses than the list needs; the set ignores repeats once the
    // bottom is reached.
    for (size_t i = 0; i < 2 * page->rows().size(); ++i) {
        Tap("Down");
        reached.insert(focus.focused());
    }
    for (const Selectable* s : wanted) EXPECT_TRUE(reached.count(s)) << s->transform()->parent()->gameObject()->name();
    EXPECT_TRUE(onScreen(page->rows().size() - 1));
    EXPECT_TRUE(page->go_MoreAbove->activeSelf());
    EXPECT_FALSE(page->go_MoreBelow->activeSelf());
    // Every shown row sits inside the page's rows, none beyond the last line.
    int shown = 0;
    for (size_t i = 0; i < page->rows().size(); ++i) shown += onScreen(i);
    EXPECT_EQ(shown, page->visibleRows);

    // The gamepad column the same way back up.
    focus.SetFocus(page->rows().back().pads[0].button.get());
    reached = {focus.focused()};
    for (size_t i = 0; i < 2 * page->rows().size(); ++i) {
        input().SetGamepadButton(GamepadButton::DpadUp, true);
        tw.Step();
        input().SetGamepadButton(GamepadButton::DpadUp, false);
        tw.Step();
        reached.insert(focus.focused());
    }
    for (const auto& row : page->rows())
        EXPECT_TRUE(!row.pads[0].rebindable() || reached.count(row.pads[0].button.get())) << row.action << " " << row.part;
    EXPECT_EQ(page->firstShown(), 0);

    // The mouse's wheel scrolls a row a notch, within the list.
    input().Scroll({0, -3});
    tw.Step();
    EXPECT_EQ(page->firstShown(), 3);
    // Far past the end: the window stops with the last row on its last line, at the row count
    // minus visibleRows, and the opposite scroll below stops at 0.
    input().Scroll({0, -100});
    tw.Step();
    EXPECT_EQ(page->firstShown(), static_cast<int>(page->rows().size()) - page->visibleRows);
    input().Scroll({0, 100});
    tw.Step();
    EXPECT_EQ(page->firstShown(), 0);
}

TEST_F(ControlsPageFixture, LeftAndRightStayInTheirRow) {
    ControlsPage* page = OpenOnTitle();
    ASSERT_NE(page, nullptr);
    FocusNavigator& focus = tw.world().GetSubsystem<UISystem>().focus();
    auto cell = [&](const char* action, bool pad, size_t index) {
        const auto& row = page->rows()[static_cast<size_t>(page->FindRow(action))];
        return row.cells(pad ? BindingDevice::Gamepad : BindingDevice::KeyboardMouse)[index].button.get();
    };
    // A start button, the key pressed and the button that should then have focus. Where start and
    // target are the same, the press is made at the row's edge and focus must stay.
    struct Case {
        const char* action;
        bool pad;
        size_t index;
        const char* key;
        bool toPad;
        size_t toIndex;
    };
    // Run has no second key (Crouch, below it, has); Crouch's keys and button are all in a row.
    for (const Case& c : {Case{"Shift", false, 0, "Right", true, 0}, Case{"Shift", true, 0, "Right", true, 0},
                          Case{"Shift", true, 0, "Left", false, 0}, Case{"Sit", false, 1, "Left", false, 0},
                          Case{"Sit", false, 1, "Right", true, 0}, Case{"Jump", false, 0, "Left", false, 0}}) {
        focus.SetFocus(cell(c.action, c.pad, c.index));
        tw.Step();
        Tap(c.key);
        EXPECT_EQ(focus.focused(), cell(c.action, c.toPad, c.toIndex)) << c.action << " " << c.key;
    }
    // The gamepad's d-pad too.
    focus.SetFocus(cell("Shift", false, 0));
    tw.Step();
    input().SetGamepadButton(GamepadButton::DpadRight, true);
    tw.Step();
    input().SetGamepadButton(GamepadButton::DpadRight, false);
    tw.Step();
    EXPECT_EQ(focus.focused(), cell("Shift", true, 0));
}

TEST_F(ControlsPageFixture, APressTakesTheControlSwapsAConflictAndEscapeCancels) {
    ControlsPage* page = OpenOnTitle();
    ASSERT_NE(page, nullptr);
    // Jump starts on Space and Flash on F. The captured F goes to Jump, and Jump's old Space goes
    // to Flash.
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
    // Flash holds Space from the swap, so finding Space again shows that Escape was not taken as
    // the new key.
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
    // The same swap on the other device: Jump had A and Flash had Y before the press.
    EXPECT_EQ(PadText(*page, "Jump"), "Y");
    EXPECT_EQ(PadText(*page, "Flash"), "A");

    // Saved at once: a new run starts with them.
    InputSystem next(tw.world());
    // Binding 0 is the key and binding 1 the gamepad button, so one action keeps a rebind for each
    // device.
    EXPECT_EQ(SlotControl(*next.PlayerMap(), {"Jump", 0})->path, "Keyboard/F");
    EXPECT_EQ(SlotControl(*next.PlayerMap(), {"Jump", 1})->path, "Gamepad/ButtonNorth");

    // Closing the panel while waiting gives the press back to the game.
    Click(*page, "Jump");
    // The capture state is checked without a step, so hiding the page must itself end the wait. F
    // is Jump's key by now, and pressing it has to reach the action again.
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

    // One button undoes both the key and the inversion, in the running system and in the saved
    // data that next loads.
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
    // More than one menu may be found; the one wanted is active and its go_Setting carries a
    // Setting, which OpenTab looks for.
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
    // The menu has to be closed and time running before the keys are tried on the player, so a
    // failure here ends the test.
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
    // Done by hand because the fixture's world uses the default platform; the saved data is
    // cleared before the phone's world is built and again at the end.
    DataSet::ResetForTests();
    TestWorld::Config c;
    c.platform = "phone";
    TestWorld phone(c);
    phone.LoadScene("TitleScene");
    phone.Step(3);
    for (OnOffButton* b : FindObjectsOfType<OnOffButton>())
        if (b->gameObject()->name() == "Settings") b->OnOff();
    phone.Step(2);
    // Finding the phone's panel shows that Settings did open, so the missing controls page below
    // is not just a panel that failed to appear.
    EXPECT_NE(FindObjectOfType<SettingMobile>(), nullptr);
    EXPECT_EQ(FindObjectOfType<ControlsPage>(), nullptr);
    DataSet::ResetForTests();
}
