#pragma once
// The safe's entry panel on the equipment layer: two digit wheels and a confirm button. It runs
// while the game is frozen; the pair goes to the layer, which hands it to the safe. Besides its
// buttons it answers the move input (left and right pick a wheel, up and down turn it) and the jump
// input (confirm), sent by an input component on the panel, and the d-pad and Enter, as in the
// menus, so keys and a gamepad work it too.
#include <cstdint>

#include "engine/input/InputValue.h"

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Text;
}

class EnterPassword : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<EnterPassword>& t);
    // Required: both digit texts.
    exposure::Ref<exposure::Text> txt_right;
    exposure::Ref<exposure::Text> txt_left;
    int32_t in_right = 0;  // 0..9
    int32_t in_left = 0;
    // Optional: markers of the wheel the move input turns.
    exposure::Ref<exposure::GameObject> mark_left;
    exposure::Ref<exposure::GameObject> mark_right;
    bool selectRight = false;  // the wheel the move input turns

    void Start() override;
    // Every opening starts from 0 0.
    void OnEnable() override;
    // The menus' focus navigation rests while the panel shows: the wheels take the direction
    // and confirm inputs themselves (the marker is their focus), and the gamepad's east button
    // goes back as everywhere else.
    void OnDisable() override;
    void Update() override;
    void UpButton_Left();
    void DownButton_Left();
    void UpButton_Right();
    void DownButton_Right();
    void Button_DecidePassword();
    // Messages of the panel's input component.
    void OnMove(exposure::InputValue value);
    void OnJump(exposure::InputValue value);

private:
    static bool EastDown();
    bool _eastWasDown = false;
    void Turn(int32_t& digit, exposure::Text* text, int32_t by);
    void ShowSelection();
    exposure::Vector2 _lastMove;  // a turn happens when the stick or key leaves the centre
};
