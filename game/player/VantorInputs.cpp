/*
 * Keeps the player's input as plain fields that other code polls. Each On… message unpacks its
 * value and goes through a setter that only stores it. Held states follow both press and release,
 * while requests are raised by a press alone and wait for their reader to clear them. InitAll
 * drops most of this state at once. The cursor code is separate: it applies the lock setting again
 * on focus changes and gives way while the game is frozen.
 */
#include "player/VantorInputs.h"

#include "flow/GameManager.h"

using namespace exposure;

EXPOSURE_REGISTER(VantorInputs)

void VantorInputs::Reflect(TypeBuilder<VantorInputs>& t) {
    // Only the three settings are registered as fields; the live input state is not.
    t.Field("analogMovement", &VantorInputs::analogMovement)
        .Field("cursorLocked", &VantorInputs::cursorLocked)
        .Field("cursorInputForLook", &VantorInputs::cursorInputForLook)
        .Method("OnMove", &VantorInputs::OnMove)
        .Method("OnLook", &VantorInputs::OnLook)
        .Method("OnJump", &VantorInputs::OnJump)
        .Method("OnShift", &VantorInputs::OnShift)
        .Method("OnSit", &VantorInputs::OnSit)
        .Method("OnLeftMouse", &VantorInputs::OnLeftMouse)
        .Method("OnRightMouse", &VantorInputs::OnRightMouse)
        .Method("OnFlash", &VantorInputs::OnFlash)
        .Method("OnCameraView", &VantorInputs::OnCameraView)
        .Method("OnWheel", &VantorInputs::OnWheel)
        .Method("OnFunction", &VantorInputs::OnFunction)
        .Method("OnESC", &VantorInputs::OnESC)
        .Method("OnOne", &VantorInputs::OnOne)
        .Method("OnTwo", &VantorInputs::OnTwo)
        .Method("OnTap", &VantorInputs::OnTap)
        .Method("MoveInput", &VantorInputs::MoveInput)
        .Method("LookInput", &VantorInputs::LookInput)
        .Method("JumpInput", &VantorInputs::JumpInput)
        .Method("HoldOnBreathInput", &VantorInputs::HoldOnBreathInput)
        .Method("RunInput", &VantorInputs::RunInput)
        .Method("GrabInput", &VantorInputs::GrabInput)
        .Method("ThrowInput", &VantorInputs::ThrowInput)
        .Method("FlashInput", &VantorInputs::FlashInput)
        .Method("CameraViewInput", &VantorInputs::CameraViewInput)
        .Method("WheelInput", &VantorInputs::WheelInput)
        .Method("FuntionInput", &VantorInputs::FuntionInput)
        .Method("ESCInput", &VantorInputs::ESCInput)
        .Method("OneInput", &VantorInputs::OneInput)
        .Method("TwoInput", &VantorInputs::TwoInput)
        .Method("TapInput", &VantorInputs::TapInput)
        .Method("SetCursorState", &VantorInputs::SetCursorState);
}

// --- messages of the input system ---

// The input system reports a button's release too; a request stays until it is served, so
// only the press sets it (a throw pressed during the grab cool-down still happens after it).
void VantorInputs::Request(void (VantorInputs::*setter)(bool), InputValue value) {
    // A press and release that both arrive before the reader's next look still leave the request
    // true. Two presses before it is served count as one.
    if (value.isPressed()) (this->*setter)(true);
}

void VantorInputs::OnMove(InputValue value) { MoveInput(value.Get<Vector2>()); }
void VantorInputs::OnLook(InputValue value) {
    // With the setting off, `look` keeps its last value rather than going to zero. Only this
    // message is gated: a direct LookInput call still gets through.
    if (cursorInputForLook) LookInput(value.Get<Vector2>());
}
// Both edges are passed on, so letting go clears `jump`; run and holdOnBreath work the same way.
void VantorInputs::OnJump(InputValue value) { JumpInput(value.isPressed()); }
void VantorInputs::OnShift(InputValue value) { RunInput(value.isPressed()); }
// The sit action drives holdOnBreath; there is no separate field for sitting here.
void VantorInputs::OnSit(InputValue value) { HoldOnBreathInput(value.isPressed()); }
void VantorInputs::OnLeftMouse(InputValue value) { Request(&VantorInputs::GrabInput, value); }
void VantorInputs::OnRightMouse(InputValue value) { Request(&VantorInputs::ThrowInput, value); }
void VantorInputs::OnFlash(InputValue value) { Request(&VantorInputs::FlashInput, value); }
void VantorInputs::OnCameraView(InputValue value) { Request(&VantorInputs::CameraViewInput, value); }
// Only the vertical part counts, and it replaces the old value instead of adding to it: messages
// of 1 and then 0 leave 0.
void VantorInputs::OnWheel(InputValue value) { WheelInput(value.Get<Vector2>().y); }
void VantorInputs::OnFunction(InputValue value) { Request(&VantorInputs::FuntionInput, value); }
void VantorInputs::OnESC(InputValue value) { Request(&VantorInputs::ESCInput, value); }
void VantorInputs::OnOne(InputValue value) { Request(&VantorInputs::OneInput, value); }
void VantorInputs::OnTwo(InputValue value) { Request(&VantorInputs::TwoInput, value); }
void VantorInputs::OnTap(InputValue value) { Request(&VantorInputs::TapInput, value); }

// --- direct setters ---

void VantorInputs::MoveInput(Vector2 newMoveDirection) { move = newMoveDirection; }
void VantorInputs::LookInput(Vector2 newLookDirection) { look = newLookDirection; }
void VantorInputs::JumpInput(bool newJumpState) { jump = newJumpState; }
void VantorInputs::HoldOnBreathInput(bool newState) { holdOnBreath = newState; }
void VantorInputs::RunInput(bool newRunState) { run = newRunState; }
// Unlike Request, the setters also accept false, so a direct caller can withdraw a request or mark
// it served.
void VantorInputs::GrabInput(bool newState) { Grab = newState; }
void VantorInputs::ThrowInput(bool newState) { throwing = newState; }
void VantorInputs::FlashInput(bool newState) { flash = newState; }
void VantorInputs::CameraViewInput(bool newState) { cameraView = newState; }
void VantorInputs::WheelInput(float newValue) { wheelValue = newValue; }
void VantorInputs::FuntionInput(bool newState) { funtion = newState; }
void VantorInputs::ESCInput(bool newState) { esc = newState; }
void VantorInputs::OneInput(bool newState) { numOne = newState; }
void VantorInputs::TwoInput(bool newState) { numTwo = newState; }
void VantorInputs::TapInput(bool newState) { tap = newState; }

void VantorInputs::InitAll() {
    move = Vector2::zero();
    look = Vector2::zero();
    wheelValue = 0.0f;
    // A key still down when this runs reads as released until its next message sets the field
    // again.
    jump = holdOnBreath = run = throwing = cameraView = numOne = numTwo = tap = false;
}

// The focus argument is ignored: gaining and losing focus both apply the same setting.
void VantorInputs::OnApplicationFocus(bool) { SetCursorState(cursorLocked); }

void VantorInputs::SetCursorState(bool newState) {
    // A frozen game shows a panel: its cursor stays free whatever the focus says.
    GameManager* gm = GameManager::Instance.get();
    // Without a GameManager the game counts as not frozen, so `newState` alone decides. FrozenGame
    // is read only at this moment: code that freezes or unfreezes the game must call this again
    // for the cursor to follow.
    bool lock = newState && !(gm && gm->FrozenGame);
    if (lock) {
        Cursor::visible = false;
        Cursor::lockState = CursorLockMode::Locked;
    } else {
        Cursor::visible = true;
        // A frozen game keeps the visible pointer inside the window, and otherwise it may leave.
        // For example, true while frozen gives Confined, and false while not frozen gives None.
        Cursor::lockState = gm && gm->FrozenGame ? CursorLockMode::Confined : CursorLockMode::None;
    }
}
