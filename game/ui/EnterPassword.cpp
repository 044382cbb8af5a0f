/*
 * Holds two decimal digits and lets buttons, move and jump messages, and polled d-pad and Enter
 * presses work them. Every change of a digit goes through Turn, which keeps number, text and sound
 * together, and every confirm ends in Button_DecidePassword, which passes the pair to the
 * Semi_StaticUI layer. selectRight tells the directional inputs which wheel to turn; the four
 * wheel buttons name theirs directly. Opening suspends the UI focus and disabling resumes it, so
 * that pair of calls must stay matched.
 */
#include "ui/EnterPassword.h"

#include <string>

#include "audio/AudioManager.h"
#include "core/RequiredReferences.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "ui/PanelBack.h"
#include "ui/ActivityUI.h"
#include "ui/Semi_StaticUI.h"

using namespace exposure;

EXPOSURE_REGISTER(EnterPassword)

namespace {
constexpr int32_t kDigits = 10;
constexpr float kClickVolume = 1.0f;
constexpr float kMoveThreshold = 0.5f;  // of the move input's range
}  // namespace

void EnterPassword::Reflect(TypeBuilder<EnterPassword>& t) {
    t.Field("txt_right", &EnterPassword::txt_right)
        .Field("txt_left", &EnterPassword::txt_left)
        .Method("UpButton_Left", &EnterPassword::UpButton_Left)
        .Method("DownButton_Left", &EnterPassword::DownButton_Left)
        .Method("UpButton_Right", &EnterPassword::UpButton_Right)
        .Method("DownButton_Right", &EnterPassword::DownButton_Right)
        .Field("mark_left", &EnterPassword::mark_left)
        .Field("mark_right", &EnterPassword::mark_right)
        .Method("Button_DecidePassword", &EnterPassword::Button_DecidePassword)
        .Method("OnMove", &EnterPassword::OnMove)
        .Method("OnJump", &EnterPassword::OnJump);
}

void EnterPassword::Start() { RequireReferences(this, {{"txt_right", txt_right}, {"txt_left", txt_left}}); }

void EnterPassword::OnEnable() {
    // The aim hint would stand over the panel until the game runs again.
    if (CustomUI::ActivityUI* activity = CustomUI::UI::activityUI.get()) activity->DeActiveCursor();
    // Digits and texts are reset together because Turn later rewrites just the text of the wheel
    // it changes.
    in_right = 0;
    in_left = 0;
    if (txt_right) txt_right->SetText("0");
    if (txt_left) txt_left->SetText("0");
    selectRight = false;
    // With the last move cleared, the first message beyond the threshold counts as a push, even if
    // the stick was already tilted.
    _lastMove = Vector2::zero();
    ShowSelection();
    if (auto* ui = World::Get().FindSubsystem<UISystem>()) ui->focus().SetSuspended(true);
    _eastWasDown = EastDown();  // a button already held when the panel opened is no press
}

// Resuming here, not where the panel is closed, covers any way it gets disabled.
void EnterPassword::OnDisable() {
    if (auto* ui = World::Get().FindSubsystem<UISystem>()) ui->focus().SetSuspended(false);
}

// Gives the button's held state, not a press; Update finds the press by comparing with the
// previous frame. Without an input system it reads as released.
bool EnterPassword::EastDown() {
    auto* input = World::Get().FindSubsystem<InputSystem>();
    return input && input->devices().padButtons[static_cast<size_t>(GamepadButton::ButtonEast)];
}

void EnterPassword::Update() {
    const bool east = EastDown();
    if (east && !_eastWasDown) PanelBack::CloseFrozenPanel();
    _eastWasDown = east;
    auto* input = World::Get().FindSubsystem<InputSystem>();
    // The active check comes after the east button because CloseFrozenPanel may have just hidden
    // this panel; the same frame must not go on to turn a wheel or confirm.
    if (!input || !isActiveAndEnabled()) return;
    // The d-pad and Enter work the wheels as in every other menu; the game's map gives the
    // d-pad to other actions and Enter to none, so the move and jump inputs never see them.
    using B = GamepadButton;
    // If both directions go down in one frame, right wins. The choice is made before up and down
    // are read, so a vertical press in the same frame turns the newly picked wheel.
    if (input->PadButtonWentDown(B::DpadLeft) || input->PadButtonWentDown(B::DpadRight)) {
        selectRight = input->PadButtonWentDown(B::DpadRight);
        ShowSelection();
    }
    if (input->PadButtonWentDown(B::DpadUp)) selectRight ? UpButton_Right() : UpButton_Left();
    if (input->PadButtonWentDown(B::DpadDown)) selectRight ? DownButton_Right() : DownButton_Left();
    static const int kReturn = KeyFromName("Return"), kPadEnter = KeyFromName("Keypad Enter");
    static const int kLeftAlt = KeyFromName("Left Alt"), kRightAlt = KeyFromName("Right Alt");
    // The k >= 0 test keeps a negative key code from being used as an array index.
    const auto held = [&](int k) { return input->KeyWentDown(k) || (k >= 0 && input->devices().keys[static_cast<size_t>(k)]); };
    const bool alt = held(kLeftAlt) || held(kRightAlt);  // Alt+Enter is the window's full-screen key
    const InputAction* jump = input->Action("Jump");
    const bool jumped = jump && jump->pressedThisFrame;  // Enter bound to jump confirms once
    if (!alt && !jumped && (input->KeyWentDown(kReturn) || input->KeyWentDown(kPadEnter))) Button_DecidePassword();
}

void EnterPassword::ShowSelection() {
    if (mark_left) mark_left->SetActive(!selectRight);
    if (mark_right) mark_right->SetActive(selectRight);
}

void EnterPassword::OnMove(InputValue value) {
    const Vector2 move = value.Get<Vector2>();
    // One step per push: held keys and a held stick do not repeat.
    auto pushed = [&](float now, float before, float sign) { return now * sign > kMoveThreshold && before * sign <= kMoveThreshold; };
    // A push is a crossing of the threshold. Going from 0.2 to 0.8 steps right once, 0.8 to 1.0
    // does nothing, and a jump from 0.8 to -1.0 steps left without a stop at the centre.
    if (pushed(move.x, _lastMove.x, 1.0f) || pushed(move.x, _lastMove.x, -1.0f)) {
        selectRight = move.x > 0.0f;
        ShowSelection();
    }
    // The x axis was handled first, so a diagonal push picks a wheel and then turns that one.
    if (pushed(move.y, _lastMove.y, 1.0f)) selectRight ? UpButton_Right() : UpButton_Left();
    if (pushed(move.y, _lastMove.y, -1.0f)) selectRight ? DownButton_Right() : DownButton_Left();
    // Stored after both axes are compared; any earlier and no push would be seen.
    _lastMove = move;
}

void EnterPassword::OnJump(InputValue value) {
    if (value.isPressed()) Button_DecidePassword();
}

// Adding kDigits before the remainder keeps a step down from going negative: 0 - 1 + 10 gives 9,
// and 9 + 1 + 10 = 20 gives 0. This holds for a digit in 0..9 and a step no lower than -10.
void EnterPassword::Turn(int32_t& digit, Text* text, int32_t by) {
    digit = (digit + by + kDigits) % kDigits;
    if (text) text->SetText(std::to_string(digit));
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayUISound("Select", kClickVolume);
}

void EnterPassword::UpButton_Left() { Turn(in_left, txt_left.get(), 1); }
void EnterPassword::DownButton_Left() { Turn(in_left, txt_left.get(), -1); }
void EnterPassword::UpButton_Right() { Turn(in_right, txt_right.get(), 1); }
void EnterPassword::DownButton_Right() { Turn(in_right, txt_right.get(), -1); }

// The left digit goes first, so wheels at 4 and 7 send {4, 7}. The pair is not judged here, and
// the sound plays whatever the layer makes of it.
void EnterPassword::Button_DecidePassword() {
    if (CustomUI::Semi_StaticUI* layer = CustomUI::UI::semiStaticUI.get()) layer->DecideEnterPassword({in_left, in_right});
    if (AudioManager* audio = AudioManager::instance.get()) audio->PlayUISound("Check", kClickVolume);
}
