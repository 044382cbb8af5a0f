/*
 * Declares a page whose widgets are filled in through reflection and may be absent, as the code
 * tests each one before use. Its own state is just the picked frame rate and the flag of a running
 * flash.
 */
#pragma once
// The phone's single settings page: volumes, look sensitivity, brightness and 30 or 60 frames
// per second.
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Slider;
class Button;
class Image;
}  // namespace exposure

class SettingMobile : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<SettingMobile>& t);
    exposure::Ref<exposure::Slider> slider_BGM;
    exposure::Ref<exposure::Slider> slider_Effect;
    exposure::Ref<exposure::Slider> slider_Brightness;
    exposure::Ref<exposure::Slider> slider_Sensitivity;
    std::vector<exposure::Ref<exposure::Button>> FPS_Buttons;  // 30, then 60
    exposure::Ref<exposure::Button> button_Apply;
    exposure::Ref<exposure::Image> img_Apply;
    // The picked rate, in force only after Apply; OnEnable replaces it with the saved choice.
    int32_t fps = 30;
    // ApplyFlash writes this through a pointer, so the page must outlive the flash.
    bool delay = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Apply();
    void SetBrightness(float value);
    void ButtonFPS(bool is30) { ButtonFPSSelect(is30); }
    void ButtonFPSSelect(bool is30);
    void ApplyButton();
};
