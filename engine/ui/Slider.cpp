/*
 * Holds a number in a range and keeps the fill and handle anchors in step with it. Code, pointer
 * and focus input all end in Set, which clamps, stores, updates the visuals and then notifies if
 * asked. Pointer input is first converted to a 0..1 position along the track, with reversed
 * directions mirrored both there and when drawing.
 */
#include "Slider.h"

#include <cmath>

#include "engine/scene/Screen.h"

namespace exposure {

EXPOSURE_REGISTER(Slider)

void Slider::Reflect(TypeBuilder<Slider>& t) {
    t.Base<Selectable>();
    t.Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Field("direction", &Slider::direction)
        .Field("minValue", &Slider::_min)
        .Field("maxValue", &Slider::_max)
        .Field("wholeNumbers", &Slider::_wholeNumbers)
        .Field("value", &Slider::_value)
        .Field("onValueChanged", &Slider::onValueChanged);
}

float Slider::ClampValue(float v) const {
    // The bounds are sorted first, so a minimum above the maximum still gives a valid clamp. NaN
    // becomes the lower bound, and whole numbers round halves away from zero, so 2.5 gives 3.
    float lo = std::fmin(_min, _max), hi = std::fmax(_min, _max);
    if (std::isnan(v)) v = lo;
    v = Mathf::Clamp(v, lo, hi);
    if (_wholeNumbers) v = std::round(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    v = ClampValue(v);
    // Compared after clamping: setting 5 on a 0..1 slider already at 1 raises no event.
    bool changed = v != _value;
    _value = v;
    // Runs even when the value is unchanged, because a new minimum or maximum still moves the
    // handle. It precedes the event, so listeners find the slider up to date.
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(v);
}

void Slider::SetValue(float v) { Set(v, true); }

bool Slider::OnAdjust(int step) {
    if (!IsInteractable()) return false;
    // Left and right do not apply to a vertical slider; returning false leaves the step unused.
    if (direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom) return false;
    // Here larger values lie to the left, so a step to the right has to lower the value.
    if (direction == SliderDirection::RightToLeft) step = -step;
    const float unit = _wholeNumbers ? 1.0f : (_max - _min) / 10.0f;
    SetValue(_value + static_cast<float>(step) * unit);
    return true;
}
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }
void Slider::SetMinValue(float v) {
    _min = v;
    // Setting the value again fits it to the new range and notifies if it moved. SetMaxValue does
    // the same: lowering the maximum from 10 to 5 turns 8 into 5.
    Set(_value, true);
}
void Slider::SetMaxValue(float v) {
    _max = v;
    Set(_value, true);
}
void Slider::SetWholeNumbers(bool w) {
    _wholeNumbers = w;
    Set(_value, true);
}

// An empty range would divide by zero, so it counts as position 0.
float Slider::normalizedValue() const { return _min == _max ? 0.0f : Mathf::InverseLerp(_min, _max, _value); }
void Slider::SetNormalizedValue(float n) { SetValue(Mathf::Lerp(_min, _max, n)); }

void Slider::Awake() {
    Selectable::Awake();
    // Assigned directly rather than through Set, so correcting the starting value raises no event.
    _value = ClampValue(_value);
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
    if (RectTransform* f = fillRect.get()) {
        Vector2 mn{0, 0}, mx{1, 1};
        // Only one end of the fill moves: at n = 0.3 it spans 0..0.3, or 0.7..1 when reversed.
        // Across the axis the anchors are always reset to 0..1.
        if (axis == 0) (reverse ? mn.x : mx.x) = reverse ? 1.0f - n : n;
        else (reverse ? mn.y : mx.y) = reverse ? 1.0f - n : n;
        f->anchorMin = mn;
        f->anchorMax = mx;
    }
    if (RectTransform* h = handleRect.get()) {
        float at = reverse ? 1.0f - n : n;
        if (axis == 0) {
            // Both anchors meet at one point along the axis; the handle's anchors across it keep
            // their authored values.
            h->anchorMin.x = h->anchorMax.x = at;
        } else {
            h->anchorMin.y = h->anchorMax.y = at;
        }
    }
}

void Slider::FromPointer(const PointerEventData& e) {
    // The track: the handle's parent rect, else the fill's, else the slider's own.
    RectTransform* track = nullptr;
    // The first candidate whose parent has a RectTransform wins. The parent is used because the
    // handle and fill themselves move with the value.
    for (RectTransform* r : {handleRect.get(), fillRect.get()})
        if (!track && r && r->gameObject()->parentObject()) track = r->gameObject()->parentObject()->GetComponent<RectTransform>();
    if (!track) track = GetComponent<RectTransform>();
    if (!track) return;
    Vector2 screen{e.position.x, static_cast<float>(Screen::height) - e.position.y};
    Vector2 local = track->ScreenToLocal(screen);
    Rect r = track->rect();
    int axis = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
    // The local point is relative to the track's pivot, so the minimum corner is subtracted: with
    // r.x = -100 and a width of 200, local.x = 50 gives 0.75, or 0.25 once mirrored. A track
    // without extent gives 0 before mirroring.
    float n = axis == 0 ? (r.width > 0 ? (local.x - r.x) / r.width : 0) : (r.height > 0 ? (local.y - r.y) / r.height : 0);
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) n = 1.0f - n;
    // Clamped so that dragging past either end holds the value at that end.
    SetNormalizedValue(Mathf::Clamp01(n));
}

void Slider::OnPointerDown(PointerEventData& e) {
    // The base call records the pressed state; the value then jumps to the pointer at once,
    // without waiting for a drag.
    Selectable::OnPointerDown(e);
    if (isActiveAndEnabled() && IsInteractable()) FromPointer(e);
}

void Slider::OnDrag(PointerEventData& e) {
    // Checked on each drag event, so a slider disabled in mid-drag stops following the pointer.
    if (isActiveAndEnabled() && IsInteractable()) FromPointer(e);
}

}  // namespace exposure
