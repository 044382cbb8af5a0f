/*
 * Holds the page's edits in its widgets and in `fps` until Apply copies them into DataSet, saves
 * them and puts the frame rate and volumes into force. Enabling the page loads the saved values
 * again, so edits left unapplied are dropped. Brightness is the exception: moving its slider
 * previews it at once, and closing the page goes back to the saved value. The flash after an apply
 * runs on its own, through ApplyButton.
 */
#include "settings/SettingMobile.h"

#include "core/DataSet.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "settings/SettingPages.h"

using namespace exposure;

EXPOSURE_REGISTER(SettingMobile)

namespace {
constexpr int kLowFrameRate = 30;
constexpr int kHighFrameRate = 60;
const Color kChosen{1, 1, 1, 1};
const Color kNotChosen{0.5f, 0.5f, 0.5f, 1};
}  // namespace

void SettingMobile::Reflect(TypeBuilder<SettingMobile>& t) {
    t.Field("slider_BGM", &SettingMobile::slider_BGM)
        .Field("slider_Effect", &SettingMobile::slider_Effect)
        .Field("slider_Brightness", &SettingMobile::slider_Brightness)
        .Field("slider_Sensitivity", &SettingMobile::slider_Sensitivity)
        .Field("FPS_Buttons", &SettingMobile::FPS_Buttons)
        .Field("button_Apply", &SettingMobile::button_Apply)
        .Field("img_Apply", &SettingMobile::img_Apply);
    t.Method("Apply", &SettingMobile::Apply)
        .Method("ButtonFPSSelect", &SettingMobile::ButtonFPSSelect)
        .Method("ApplyButton", &SettingMobile::ApplyButton);
}

void SettingMobile::Awake() {
    if (FPS_Buttons.size() > 0 && FPS_Buttons[0]) FPS_Buttons[0]->onClick.AddListener(this, [this] { ButtonFPSSelect(true); });
    if (FPS_Buttons.size() > 1 && FPS_Buttons[1]) FPS_Buttons[1]->onClick.AddListener(this, [this] { ButtonFPSSelect(false); });
    if (button_Apply) button_Apply->onClick.AddListener(this, &SettingMobile::Apply);
    if (slider_Brightness) slider_Brightness->onValueChanged.AddListener(this, &SettingMobile::SetBrightness);
}

void SettingMobile::OnEnable() {
    const DataSet& data = DataSet::Instance();
    // The sliders are set silently, since a notification from the brightness slider would run
    // SetBrightness and start a preview just by opening the page.
    if (slider_BGM) slider_BGM->SetValueWithoutNotify(data.SettingValue.BGMVoulme);
    if (slider_Effect) slider_Effect->SetValueWithoutNotify(data.SettingValue.Volume);
    if (slider_Sensitivity) slider_Sensitivity->SetValueWithoutNotify(data.SettingValue.MouseSensitivity);
    if (slider_Brightness) slider_Brightness->SetValueWithoutNotify(data.GraphicSetValue.Brightness);
    // The page offers two rates, so a saved value is sorted into one of them: 45 selects 30, while
    // 60 or 120 selects 60.
    ButtonFPSSelect(data.GraphicSetValue.FPS < kHighFrameRate);
    if (img_Apply) img_Apply->gameObject()->SetActive(false);
    // A flash cut short by closing the page would otherwise block every later one.
    delay = false;
}

// After Apply the saved brightness is already the new one, so this only discards a preview that
// was not applied.
void SettingMobile::OnDisable() { SettingPages::UndoBrightnessPreview(); }

void SettingMobile::SetBrightness(float value) { SettingPages::PreviewBrightness(value); }

void SettingMobile::ButtonFPSSelect(bool is30) {
    auto tint = [](const Ref<Button>& b, const Color& c) {
        if (b) b->normalColor = c;
    };
    if (FPS_Buttons.size() > 0) tint(FPS_Buttons[0], is30 ? kChosen : kNotChosen);
    if (FPS_Buttons.size() > 1) tint(FPS_Buttons[1], is30 ? kNotChosen : kChosen);
    fps = is30 ? kLowFrameRate : kHighFrameRate;
}

// StoreSoundPage has to come before ApplyVolumes, which reads the effects volume back from DataSet
// and not from the slider.
void SettingMobile::Apply() {
    Log::Error("MobileSetting 변경사항 저장");
    SettingPages::StoreSoundPage(slider_BGM.get(), slider_Effect.get(), slider_Sensitivity.get());
    DataSet& data = DataSet::Instance();
    data.GraphicSetValue.FPS = fps;
    QualitySettings::targetFrameRate = fps;
    if (slider_Brightness) data.GraphicSetValue.Brightness = slider_Brightness->value();
    data.Save();
    SettingPages::ApplyVolumes();
}

void SettingMobile::ApplyButton() {
    // ApplyFlash holds `delay` true while it fades, so a second press cannot start another fade on
    // the same image.
    if (delay) return;
    StartCoroutine(SettingPages::ApplyFlash(img_Apply, &delay));
}
