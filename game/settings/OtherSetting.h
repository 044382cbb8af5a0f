#pragma once
// The page of volumes, mouse sensitivity and language on the desktop panel.
#include "engine/scene/Reflection.h"
#include "settings/Setter.h"

namespace exposure {
class Slider;
class Toggle;
}

class OtherSetting : public Setter {
public:
    static void Reflect(exposure::TypeBuilder<OtherSetting>& t);
    exposure::Ref<exposure::Slider> slider_BGM;
    exposure::Ref<exposure::Slider> slider_Effect;
    exposure::Ref<exposure::Slider> slider_Sensitivity;
    exposure::Ref<exposure::Toggle> toggle_FocusPause;  // optional: pause when the window loses the focus

    void Active(bool b) override;
    void Apply() override;
};
