/*
 * Ties canvases to the UISystem and turns authored units into pixels. Enabling registers a canvas
 * and disabling takes it out again. Scale and root status are computed on request from the current
 * fields and parent chain, so nothing here has to be refreshed when those change.
 */
#include "Canvas.h"

#include <cmath>

#include "UISystem.h"
#include "engine/scene/World.h"

namespace exposure {

EXPOSURE_REGISTER(Canvas)
EXPOSURE_REGISTER(CanvasGroup)

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Field("sortingOrder", &Canvas::sortingOrder)
        .Field("scaleMode", &Canvas::scaleMode)
        .Field("scaleFactor", &Canvas::scaleFactor)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

void CanvasGroup::Reflect(TypeBuilder<CanvasGroup>& t) {
    t.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

float Canvas::ComputeScale(int w, int h) const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    // A non-positive size has no usable logarithm, so the scale falls back to 1.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1.0f;
    float lw = std::log2(static_cast<float>(w) / referenceResolution.x);
    float lh = std::log2(static_cast<float>(h) / referenceResolution.y);
    // The blend happens in log2 space. A 3840x1080 screen against 1920x1080 gives lw 1 and lh 0,
    // so a match of 0.5 yields about 1.41.
    return std::exp2(lw + (lh - lw) * matchWidthOrHeight);
}

bool Canvas::isRootCanvas() const {
    for (GameObject* p = gameObject()->parentObject(); p; p = p->parentObject())
        if (p->GetComponent<Canvas>()) return false;
    return true;
}

void Canvas::OnEnable() { World::Get().GetSubsystem<UISystem>().RegisterCanvas(this); }

void Canvas::OnDisable() {
    if (auto* ui = World::Get().FindSubsystem<UISystem>()) ui->UnregisterCanvas(this);
}

}  // namespace exposure
