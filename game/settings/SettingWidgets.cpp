/*
 * Three independent components that each do their work from their own start-up call. One turns
 * button clicks into slider steps, one sizes its rectangle from a canvas, and one either removes
 * itself on a PC or connects its button to the GameManager.
 */
#include "settings/SettingWidgets.h"

#include "core/GameConfig.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "flow/GameManager.h"

using namespace exposure;

EXPOSURE_REGISTER(SliderButton)
EXPOSURE_REGISTER(SizeFixer)
EXPOSURE_REGISTER(FrozenOffButton)

void SliderButton::Reflect(TypeBuilder<SliderButton>& t) {
    t.Field("slider", &SliderButton::slider).Field("Right", &SliderButton::Right).Field("floatValue", &SliderButton::floatValue);
    t.Method("Button", &SliderButton::Button);
}

void SliderButton::Start() {
    if (auto* button = GetComponent<exposure::Button>()) button->onClick.AddListener(this, &SliderButton::Button);
}

void SliderButton::Button() {
    if (!slider) return;
    // A whole-number slider moves by 1, because a fraction such as 0.1 could be rounded back to
    // the same value.
    const float step = slider->wholeNumbers() ? 1.0f : floatValue;
    // Clamping lets the last step be a short one: on a slider from 0 to 1, 0.95 plus 0.1 ends at
    // 1.
    slider->SetValue(slider->ClampValue(slider->value() + (Right ? step : -step)));
}

void SizeFixer::Reflect(TypeBuilder<SizeFixer>& t) {
    t.Field("canvas", &SizeFixer::canvas).Field("widthRatio", &SizeFixer::widthRatio).Field("heightRatio", &SizeFixer::heightRatio);
}

void SizeFixer::Awake() {
    auto* own = GetComponent<RectTransform>();
    auto* area = canvas ? canvas->GetComponent<RectTransform>() : nullptr;
    if (!own || !area) return;
    // The canvas is measured once, in Awake, so later changes of its size are not followed. A
    // width of 1920 with a ratio of 0.5 gives 960.
    const Rect r = area->rect();
    own->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, r.width * widthRatio);
    own->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, r.height * heightRatio);
}

void FrozenOffButton::Reflect(TypeBuilder<FrozenOffButton>&) {}

void FrozenOffButton::Start() {
    if (GameConfig::IsPc()) {
        Destroy(gameObject());
        return;
    }
    if (auto* button = GetComponent<Button>())
        button->onClick.AddListener(this, [] {
            // The manager is looked up at the click, not captured in Start, so the button reaches
            // whichever one exists by then.
            if (GameManager::Instance) GameManager::Instance->FrozenOffGame();
        });
}
