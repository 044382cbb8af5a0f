#pragma once
// The safe's entry panel on the equipment layer: two digit wheels and a confirm button. It runs
// while the game is frozen; the pair goes to the layer, which hands it to the safe.
#include <cstdint>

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

    void Start() override;
    // Every opening starts from 0 0.
    void OnEnable() override;
    void UpButton_Left();
    void DownButton_Left();
    void UpButton_Right();
    void DownButton_Right();
    void Button_DecidePassword();

private:
    void Turn(int32_t& digit, exposure::Text* text, int32_t by);
};
