/*
 * Loads the volumes, mouse sensitivity and focus pause into the widgets when the page is shown,
 * and stores them on Apply. The page adds no listeners of its own, so moving a slider does nothing
 * through it until Apply.
 */
#include "settings/OtherSetting.h"

#include "core/DataSet.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "settings/SettingPages.h"
#include "settings/WindowFocus.h"

using namespace exposure;

EXPOSURE_REGISTER(OtherSetting)

void OtherSetting::Reflect(TypeBuilder<OtherSetting>& t) {
    t.Field("slider_BGM", &OtherSetting::slider_BGM)
        .Field("slider_Effect", &OtherSetting::slider_Effect)
        .Field("slider_Sensitivity", &OtherSetting::slider_Sensitivity)
        .Field("toggle_FocusPause", &OtherSetting::toggle_FocusPause);
    t.Method("Apply", &OtherSetting::Apply);
}

void OtherSetting::Active(bool b) {
    gameObject()->SetActive(b);
    if (!b) return;
    const SettingValue& saved = DataSet::Instance().SettingValue;
    if (slider_BGM) slider_BGM->SetValueWithoutNotify(saved.BGMVoulme);
    if (slider_Effect) slider_Effect->SetValueWithoutNotify(saved.Volume);
    if (slider_Sensitivity) slider_Sensitivity->SetValueWithoutNotify(saved.MouseSensitivity);
    // This choice is read from WindowFocus, not from the saved values used above, and Apply hands
    // it back there.
    if (toggle_FocusPause) toggle_FocusPause->SetIsOnWithoutNotify(WindowFocus::PauseOnFocusLoss());
}

void OtherSetting::Apply() {
    Log::Error("OtherSetting 변경사항 저장");
    SettingPages::StoreSoundPage(slider_BGM.get(), slider_Effect.get(), slider_Sensitivity.get());
    if (toggle_FocusPause) WindowFocus::SetPauseOnFocusLoss(toggle_FocusPause->isOn());
    DataSet::Instance().Save();
    // Takes no values, so it has to run after the new volumes are stored.
    SettingPages::ApplyVolumes();
}
