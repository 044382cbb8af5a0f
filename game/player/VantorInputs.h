#pragma once
// Every player input as plain state, on the player object. On the PC the input system's player
// component sends one message per action; on phones the touch controls (MobileControllerUI,
// MobileLookcEvent) and the on-screen stick fill the same fields. The controller reads it every
// frame and clears the requests it served.
#include "engine/input/InputValue.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class VantorInputs : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<VantorInputs>& t);

    // Values and held states.
    exposure::Vector2 move;  // x strafe, y forward
    exposure::Vector2 look;  // x yaw, y pitch
    bool jump = false;
    bool holdOnBreath = false;
    bool run = false;
    // Requests, cleared by whoever serves them.
    bool Grab = false;
    bool throwing = false;
    bool flash = false;
    bool cameraView = false;
    float wheelValue = 0.0f;
    bool funtion = false;
    bool esc = false;
    bool numOne = false;
    bool numTwo = false;
    bool tap = false;
    // Settings.
    bool analogMovement = false;
    bool cursorLocked = true;
    bool cursorInputForLook = true;

    // Messages of the input system's player component.
    void OnMove(exposure::InputValue value);
    void OnLook(exposure::InputValue value);
    void OnJump(exposure::InputValue value);
    void OnShift(exposure::InputValue value);
    void OnSit(exposure::InputValue value);
    void OnLeftMouse(exposure::InputValue value);
    void OnRightMouse(exposure::InputValue value);
    void OnFlash(exposure::InputValue value);
    void OnCameraView(exposure::InputValue value);
    void OnWheel(exposure::InputValue value);
    void OnFunction(exposure::InputValue value);
    void OnESC(exposure::InputValue value);
    void OnOne(exposure::InputValue value);
    void OnTwo(exposure::InputValue value);
    void OnTap(exposure::InputValue value);

    // Direct setters (touch controls, scripted scenes), stored unchanged.
    void MoveInput(exposure::Vector2 newMoveDirection);
    void LookInput(exposure::Vector2 newLookDirection);
    void JumpInput(bool newJumpState);
    void HoldOnBreathInput(bool newState);
    void RunInput(bool newRunState);
    void GrabInput(bool newState);
    void ThrowInput(bool newState);
    void FlashInput(bool newState);
    void CameraViewInput(bool newState);
    void WheelInput(float newValue);
    void FuntionInput(bool newState);
    void ESCInput(bool newState);
    void OneInput(bool newState);
    void TwoInput(bool newState);
    void TapInput(bool newState);

    // Clears move, look, wheel and every held state and request except Grab, flash, funtion and
    // esc (those survive frames in which the player is out of play).
    void InitAll();

    void OnApplicationFocus(bool hasFocus) override;
    void SetCursorState(bool newState);

private:
    void Request(void (VantorInputs::*setter)(bool), exposure::InputValue value);
};
