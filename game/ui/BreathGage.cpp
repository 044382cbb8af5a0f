/*
 * Shows a breath level and hides itself once the level is full. SetGage does the drawing: it stops
 * any fade under way, brings the gauge back to full opacity, and starts HideCroutine when the
 * level reaches 1. The level in `t` and the coroutine handle are the state that links one call to
 * the next.
 */
#include "ui/BreathGage.h"

#include "core/RequiredReferences.h"
#include "engine/ui/Image.h"

using namespace exposure;

EXPOSURE_REGISTER(BreathGage)

namespace {
constexpr float kEdgeAlphaAtEmpty = 80.0f / 255.0f;
constexpr float kOpaque = 0.99f;  // below this the gauge is shown again at full
const Color kCanHold(0, 0, 1, 1);
const Color kCannotHold(1, 0, 0, 1);

void SetAlpha(Image* image, float a) {
    if (image) image->color.a = a;
}
}  // namespace

void BreathGage::Reflect(TypeBuilder<BreathGage>& t) {
    t.Field("image_effect", &BreathGage::image_effect)
        .Field("image_gage", &BreathGage::image_gage)
        .Field("image_gagePanel", &BreathGage::image_gagePanel)
        .Field("image_icon", &BreathGage::image_icon);
}

void BreathGage::Start() {
    RequireReferences(this, {{"image_effect", image_effect},
                             {"image_gage", image_gage},
                             {"image_gagePanel", image_gagePanel},
                             {"image_icon", image_icon}});
    SetColorAlpha(0.0f);
    SetAlpha(image_effect.get(), 0.0f);
}

float BreathGage::alpha() const { return image_gage ? image_gage->color.a : 0.0f; }

void BreathGage::SetColorAlpha(float _t) {
    SetAlpha(image_gage.get(), _t);
    SetAlpha(image_gagePanel.get(), _t);
    SetAlpha(image_icon.get(), _t);
}

void BreathGage::SetGage(float _t, bool Can) {
    // Repeats of a level are dropped, so a full breath reported every frame does not restart the
    // fade. An inactive gauge leaves `t` alone, and the same level is still accepted later.
    if (_t == t || !gameObject()->activeInHierarchy()) return;
    // A fade left running would go on lowering the alpha of the level drawn below.
    if (gageCroutine.IsRunning()) StopCoroutine(gageCroutine);
    if (alpha() < kOpaque) SetColorAlpha(1.0f);
    t = _t;
    if (image_icon) {
        image_icon->SetEnabled(true);
        image_icon->color = Can ? kCanHold : kCannotHold;  // fully opaque, like the gauge now
    }
    if (image_gagePanel) image_gagePanel->SetEnabled(true);
    if (image_gage) image_gage->fillAmount = t;
    // The edge darkens as the level falls: at 0.25 its alpha is 0.75 times 80/255, about 0.24, and
    // at 1 it is 0.
    SetAlpha(image_effect.get(), (1.0f - t) * kEdgeAlphaAtEmpty);
    if (t == 1.0f) gageCroutine = StartCoroutine(HideCroutine());
}

Sequence BreathGage::HideCroutine() {
    // One second of game time from opaque to gone.
    for (float a = 1.0f; a > 0.0f; a -= Time::deltaTime) {
        SetColorAlpha(a);
        co_await NextFrame();
    }
    SetColorAlpha(0.0f);
    // Emptied on the last step so that the next SetGage finds no fade to stop.
    gageCroutine = {};
}
