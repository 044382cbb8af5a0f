// Keyboard and gamepad focus in a headless world: moving by direction, confirm and back,
// sliders and drop-downs, the stick's dead zone and repeat, panels (scopes), the mouse.
#include <gtest/gtest.h>

#include "engine/input/InputSystem.h"
#include "engine/scene/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/FocusNavigation.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UISystem.h"
#include "tests/support/MenuHands.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// A world with one 1280 by 720 canvas, plus helpers to fill it and press things. Member order
// matters: input and ui are taken from tw's world, and hands is built from tw and input, so tw
// must stay first and hands after both.
struct Menu {
    TestWorld tw;
    InputSystem& input = tw.world().GetSubsystem<InputSystem>();
    UISystem& ui = tw.world().GetSubsystem<UISystem>();
    GameObject* canvas;
    std::vector<std::string> clicks;

    Menu() {
        Screen::width = 1280;
        Screen::height = 720;
        // The lock state is static and outlives a world, so it is set here and put back in the
        // destructor; one test leaves the pointer confined.
        Cursor::lockState = CursorLockMode::None;
        canvas = tw.Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
    }
    ~Menu() { Cursor::lockState = CursorLockMode::None; }

    // Centred at `pos` (canvas units from the screen centre, y up).
    template <typename T = Button>
    T* Add(const std::string& name, Vector2 pos, GameObject* parent = nullptr, Vector2 size = {160, 40}) {
        GameObject* go = tw.Create(name, parent ? parent : canvas);
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        go->AddComponent<Image>();
        T* w = go->AddComponent<T>();
        // Only plain buttons record their clicks, in the order they happen; toggles, sliders and
        // drop-downs are checked through their own values. The listener keeps this Menu's address,
        // so a Menu must not be copied or moved once it has buttons.
        if constexpr (std::is_same_v<T, Button>) w->onClick.AddListener([this, name] { clicks.push_back(name); });
        return w;
    }
    // Anchors at opposite corners with no extra size stretch the panel over the whole canvas. Its
    // centre is then the canvas centre, and positions given to its children mean the same as for
    // widgets placed directly on the canvas.
    GameObject* Panel(const std::string& name) {
        GameObject* go = tw.Create(name, canvas);
        go->AddComponent<RectTransform>()->sizeDelta = {0, 0};
        go->GetComponent<RectTransform>()->anchorMin = {0, 0};
        go->GetComponent<RectTransform>()->anchorMax = {1, 1};
        return go;
    }
    MenuHands hands{tw, input};
    void Key(const char* key) { hands.Key(key); }
    void Pad(GamepadButton b) { hands.Pad(b); }
    std::string Focused() { return hands.Focused(); }
};

}  // namespace

// A grid of three rows:  A B
//                        C D
//                          E (right column, lower)
TEST(FocusNavigation, MovesToTheNearestWidgetInTheDirectionByEveryDevice) {
    Menu m;
    m.Add("A", {-100, 100});
    m.Add("B", {100, 100});
    m.Add("C", {-100, 0});
    m.Add("D", {100, 0});
    m.Add("E", {100, -100});
    m.tw.Step();
    EXPECT_EQ(m.Focused(), "A") << "focus starts on the top-left widget";

    struct Step {
        std::function<void(Menu&)> press;
        const char* expected;
    };
    // Each entry starts from the focus the one before it left, so entries cannot be reordered or
    // removed on their own.
    const Step steps[] = {
        {[](Menu& k) { k.Key("Right"); }, "B"},
        {[](Menu& k) { k.Key("Down"); }, "D"},
        {[](Menu& k) { k.Pad(GamepadButton::DpadDown); }, "E"},
        {[](Menu& k) { k.Pad(GamepadButton::DpadDown); }, "E"},  // nothing further: it stays
        {[](Menu& k) { k.Key("Left"); }, "E"},                   // sideways stays in the row
        {[](Menu& k) { k.Key("Up"); }, "D"},
        {[](Menu& k) { k.Key("Left"); }, "C"},
        {[](Menu& k) { k.Pad(GamepadButton::DpadUp); }, "A"},
        {[](Menu& k) {
             // Mostly sideways with a slight upward tilt: the larger axis decides, so A leads to
             // B. The stick is then centred for a frame so that it is not still held in the next
             // entry.
             k.input.SetGamepadStick(true, {0.9f, 0.1f});
             k.tw.Step();
             k.input.SetGamepadStick(true, {});
             k.tw.Step();
         },
         "B"},
        {[](Menu& k) {  // pressed and released inside one frame, as a quick tap can be
             // Both events arrive before the frame runs, so by then the key is no longer down; the
             // press itself has to be remembered for the move to happen.
             k.input.KeyDown("Down");
             k.input.KeyUp("Down");
             k.tw.Step();
         },
         "D"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].press(m);
        EXPECT_EQ(m.Focused(), steps[i].expected) << "step " << i;
    }
}

TEST(FocusNavigation, ConfirmClicksAndTogglesByKeyAndButton) {
    Menu m;
    m.Add("Play", {0, 100});
    auto* toggle = m.Add<Toggle>("Sound", {0, 0});
    m.tw.Step();
    // Two keys here and one gamepad button below give the three clicks expected.
    for (const char* key : {"Return", "Space"}) m.Key(key);
    m.Pad(GamepadButton::ButtonSouth);
    EXPECT_EQ(m.clicks, (std::vector<std::string>{"Play", "Play", "Play"}));
    m.Key("Down");
    ASSERT_TRUE(toggle->isOn());
    m.Key("Return");
    EXPECT_FALSE(toggle->isOn());
    m.Pad(GamepadButton::ButtonSouth);
    EXPECT_TRUE(toggle->isOn());
    // Other gamepad buttons do not confirm, nor does Alt+Enter (the window's full-screen key).
    m.Pad(GamepadButton::ButtonWest);
    // Alt goes down before Return and comes up after it, so it is held for the whole press.
    m.input.KeyDown("Left Alt");
    m.Key("Return");
    m.input.KeyUp("Left Alt");
    // Here Alt is already up again when the frame runs, so looking only at the keys held at that
    // moment would miss it.
    for (const char* key : {"Left Alt", "Return"}) m.input.KeyDown(key);  // all inside one frame
    for (const char* key : {"Return", "Left Alt"}) m.input.KeyUp(key);
    m.tw.Step();
    // The toggle was on before these presses, so a single stray confirm would leave it off.
    EXPECT_TRUE(toggle->isOn());
}

TEST(FocusNavigation, SlidersAndDropdownsTakeLeftAndRight) {
    Menu m;
    auto* slider = m.Add<Slider>("Volume", {0, 100});
    slider->SetValueWithoutNotify(0.5f);
    auto* list = m.Add<Dropdown>("Quality", {0, 0});
    list->AddOptions({"Low", "Mid", "High"});
    // Sits directly to the right of the drop-down, so that Right has somewhere to go if the
    // drop-down does not take it.
    m.Add("Apply", {200, 0});
    m.tw.Step();
    ASSERT_EQ(m.Focused(), "Volume");
    m.Key("Right");
    // One press moves the slider by 0.1: from 0.5 to 0.6 here, then two presses left bring it to
    // 0.4.
    EXPECT_NEAR(slider->value(), 0.6f, 1e-5f);
    m.Pad(GamepadButton::DpadLeft);
    m.Pad(GamepadButton::DpadLeft);
    EXPECT_NEAR(slider->value(), 0.4f, 1e-5f);
    EXPECT_EQ(m.Focused(), "Volume") << "left/right adjust the slider instead of moving";

    m.Key("Down");
    ASSERT_EQ(m.Focused(), "Quality");
    m.Key("Right");
    m.Key("Right");
    m.Key("Right");
    // The value starts at 0, the first two presses take it to 1 and 2, and the third has no
    // further option.
    EXPECT_EQ(list->value(), 2) << "clamped at the last option";
    // Confirm opens the list, up/down mark an option, confirm chooses it, back closes.
    m.Key("Return");
    ASSERT_TRUE(list->isExpanded());
    // The mark starts from the current option, so one press up goes from 2 to 1, which the next
    // confirm chooses.
    m.Key("Up");
    m.Key("Return");
    EXPECT_FALSE(list->isExpanded());
    EXPECT_EQ(list->value(), 1);
    // Opens the list again and marks option 0 before backing out; a wrongly kept choice would show
    // as 0 instead of 1.
    m.Pad(GamepadButton::ButtonSouth);
    m.Pad(GamepadButton::DpadUp);
    m.Pad(GamepadButton::ButtonEast);
    EXPECT_FALSE(list->isExpanded());
    EXPECT_EQ(list->value(), 1) << "back closes the list without choosing";
    // Volume lies above the drop-down, so this also shows that Up moved the mark inside the open
    // list and not the focus.
    EXPECT_EQ(m.Focused(), "Quality");
}

TEST(FocusNavigation, StickHasADeadZoneAndARepeatDelay) {
    Menu m;
    // Rows are 100 units apart from 250 down to -250. Six of them leave two beyond Row3, so
    // stopping there is not just the end of the column.
    for (int i = 0; i < 6; ++i) m.Add("Row" + std::to_string(i), {0, 250.0f - 100.0f * static_cast<float>(i)});
    m.tw.Step();
    ASSERT_EQ(m.Focused(), "Row0");
    m.input.SetGamepadStick(true, {0.0f, -0.3f});  // inside the dead zone
    // Thirty frames are half a second, long enough to show a tilt that is acted on late.
    m.tw.Step(30);
    EXPECT_EQ(m.Focused(), "Row0");
    m.input.SetGamepadStick(true, {0.0f, -1.0f});
    m.tw.Step();
    EXPECT_EQ(m.Focused(), "Row1") << "the first move is at once";
    m.tw.StepSeconds(0.3f);
    EXPECT_EQ(m.Focused(), "Row1") << "nothing more before the repeat delay";
    // With the first frame the stick has been held for about 0.57 s: one move at once, one after
    // the delay and one after the first interval make Row3.
    m.tw.StepSeconds(0.25f);  // 0.55 s held: the delay and one interval
    EXPECT_EQ(m.Focused(), "Row3");
    m.input.SetGamepadStick(true, {});
    m.tw.StepSeconds(1.0f);
    EXPECT_EQ(m.Focused(), "Row3") << "a released stick stops";
}

TEST(FocusNavigation, PanelsKeepTheFocusAndReturnItToTheirOpener) {
    Menu m;
    m.Add("Start", {0, 100});
    Button* settings = m.Add("Settings", {0, 0});
    GameObject* panel = m.Panel("SettingsPanel");
    // Switched off before the first frame, so the focus starts among the title's own buttons and
    // the panel takes part only once Settings opens it.
    panel->SetActive(false);
    auto* scope = panel->AddComponent<FocusScope>();
    m.Add("Volume", {300, 100}, panel);
    Button* back = m.Add("Back", {300, 0}, panel);
    // Volume is higher in the panel and would come first by position, so landing on Back shows
    // that this choice wins.
    scope->firstSelected = back;
    int backs = 0;
    // The listener closes the panel itself, and the focus has to find its way back to Settings
    // when that happens.
    scope->onBack.AddListener([&] {
        ++backs;
        panel->SetActive(false);
    });
    settings->onClick.AddListener([&] { panel->SetActive(true); });
    m.tw.Step();
    m.Key("Down");
    ASSERT_EQ(m.Focused(), "Settings");

    m.Key("Return");
    EXPECT_EQ(m.Focused(), "Back") << "the panel's first widget";
    // Settings lies straight to the left of Back but outside the scope, so this press must do
    // nothing; Up then reaches Volume. The later Left has Start as its outside neighbour in the
    // same way.
    m.Key("Left");
    m.Key("Up");
    EXPECT_EQ(m.Focused(), "Volume") << "the title's buttons are outside the panel";
    m.Key("Left");
    EXPECT_EQ(m.Focused(), "Volume");

    m.Pad(GamepadButton::ButtonEast);
    EXPECT_EQ(backs, 1);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(m.Focused(), "Settings") << "back on the widget that opened it";
    // Escape is a back key as well, but with the panel closed no scope is left to receive it, so
    // the count stays at 1.
    m.Key("Escape");
    EXPECT_EQ(backs, 1) << "no panel, nothing to go back from";
}

TEST(FocusNavigation, MouseHoverMovesTheFocusAndHidesTheOutlineUntilAKey) {
    Menu m;
    m.Add("A", {0, 100});
    m.Add("B", {0, 0});
    m.tw.Step();
    m.Key("Down");
    ASSERT_EQ(m.Focused(), "B");
    EXPECT_TRUE(m.ui.focus().highlightShown());
    EXPECT_TRUE(m.ui.focus().focused()->hasFocus());
    // Drawn while the outline is visible, to be compared with the list drawn after the mouse has
    // moved.
    OverlayDrawList shown;
    m.ui.Draw(shown);

    // Mouse positions count down from the top of the screen while canvas positions count up from
    // its centre: A at 100 is at 360 - 100 = 260. The motion is sent separately, because a pointer
    // that merely rests on a widget does not take the focus.
    m.input.SetMousePosition({640, 260});  // over A (centre 640, 260)
    m.input.MoveMouse({0, 5});
    m.tw.Step();
    EXPECT_EQ(m.Focused(), "A");
    EXPECT_FALSE(m.ui.focus().highlightShown());
    EXPECT_FALSE(m.ui.focus().focused()->hasFocus()) << "drawn as hovered only";
    OverlayDrawList hidden;
    m.ui.Draw(hidden);
    // Two frames of four quads with four vertices each make the 32 extra vertices.
    EXPECT_EQ(shown.vertices.size(), hidden.vertices.size() + 32) << "the outline is two frames of four quads";

    m.Key("Down");
    EXPECT_EQ(m.Focused(), "B");
    EXPECT_TRUE(m.ui.focus().highlightShown());
    // A still mouse does not take the focus back.
    m.tw.Step(5);
    EXPECT_EQ(m.Focused(), "B");
    // Two pixels lower is still inside A, which is 40 high. Press and release fall in one frame,
    // and the click must reach A although B has the focus.
    m.input.SetMousePosition({640, 262});
    m.input.SetMouseButton(MouseButton::Left, true);
    m.input.SetMouseButton(MouseButton::Left, false);
    m.tw.Step();
    EXPECT_EQ(m.clicks, (std::vector<std::string>{"A"})) << "the mouse still clicks";
    EXPECT_EQ(m.Focused(), "A");
}

TEST(FocusNavigation, LastDeviceFollowsThePlayer) {
    Menu m;
    m.Add("A", {0, 0});
    m.tw.Step();
    // Starting with the gamepad gives a known device, whatever was used last before this test.
    m.Pad(GamepadButton::ButtonNorth);
    EXPECT_EQ(LastInputDevice::kind, InputDeviceKind::Gamepad);
    // Read once the gamepad is already current, so the switch to the keyboard must add exactly
    // one.
    const uint32_t changes = LastInputDevice::changes;
    m.Key("W");
    EXPECT_EQ(LastInputDevice::kind, InputDeviceKind::Keyboard);
    EXPECT_EQ(LastInputDevice::changes, changes + 1);
    m.input.SetGamepadStick(false, {0.0f, 0.8f});
    m.tw.Step();
    EXPECT_EQ(LastInputDevice::kind, InputDeviceKind::Gamepad);
    // The mouse shares the keyboard's kind. The stick is still tilted at this point, and holding
    // it steady does not take the device back.
    m.input.MoveMouse({3, 0});
    m.tw.Step();
    EXPECT_EQ(LastInputDevice::kind, InputDeviceKind::Keyboard);
}

TEST(FocusNavigation, KeysStayWithThePlayerWhileThePointerIsLockedOrTheMenuIsSuspended) {
    Menu m;
    m.Add("A", {0, 100});
    m.Add("B", {0, 0});
    m.tw.Step();
    Cursor::lockState = CursorLockMode::Locked;
    m.Key("Down");
    m.Key("Space");
    EXPECT_EQ(m.Focused(), "A");
    EXPECT_TRUE(m.clicks.empty());
    // A confined pointer leaves the keys to the menu, as the last move to B shows, so what blocks
    // them from here on is the suspension alone.
    Cursor::lockState = CursorLockMode::Confined;
    m.ui.focus().SetSuspended(true);  // a screen waiting for a key to bind
    m.Key("Down");
    m.Key("Return");
    EXPECT_EQ(m.Focused(), "A");
    EXPECT_TRUE(m.clicks.empty());
    EXPECT_FALSE(m.ui.focus().highlightShown()) << "no outline on a widget the keys do not work";
    m.ui.focus().SetSuspended(false);
    m.Key("Down");
    EXPECT_EQ(m.Focused(), "B");
}

TEST(FocusNavigation, AMenuCanvasSwitchedOnLeadsAboveTheScreenBelow) {
    Menu m;
    m.Add("Hud", {0, 0});
    GameObject* menu = m.tw.Create("Menu", m.canvas);
    menu->AddComponent<RectTransform>();
    auto* menuCanvas = menu->AddComponent<Canvas>();
    // The nested canvas is drawn above the one it sits in. The scope on the same object holds the
    // focus inside the menu while that canvas is enabled.
    menuCanvas->sortingOrder = 30;
    menu->AddComponent<FocusScope>();
    m.Add("Resume", {0, 100}, menu);
    m.Add("Quit", {0, -100}, menu);
    // Only the canvas component is switched off; the object stays active. Its widgets must still
    // be passed over, so the focus starts on Hud.
    menuCanvas->SetEnabled(false);
    m.tw.Step();
    ASSERT_EQ(m.Focused(), "Hud");
    menuCanvas->SetEnabled(true);
    m.tw.Step();
    EXPECT_EQ(m.Focused(), "Resume");
    // Hud at height 0 lies between Resume at 100 and Quit at -100, so a search that ignored the
    // scope would stop there first.
    m.Key("Down");
    EXPECT_EQ(m.Focused(), "Quit");
    m.Key("Down");
    EXPECT_EQ(m.Focused(), "Quit") << "the widget below the menu is out of reach";
    menuCanvas->SetEnabled(false);
    m.tw.Step();
    EXPECT_EQ(m.Focused(), "Hud");
}
