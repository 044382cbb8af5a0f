/*
 * Converts pointer drags into input control values. The stick remembers where its knob rests and
 * where the press began, moves the knob by the clamped difference and sends that offset as an
 * override, which release or disabling resets to zero. The drag area keeps no state and adds each
 * scaled delta to its control.
 */
#include "OnScreenControls.h"

#include "PointerEventData.h"
#include "RectTransform.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/Screen.h"

namespace exposure {

EXPOSURE_REGISTER(OnScreenStick)
EXPOSURE_REGISTER(OnScreenDragArea)

void OnScreenStick::Reflect(TypeBuilder<OnScreenStick>& t) {
    t.Field("movementRange", &OnScreenStick::movementRange).Field("controlPath", &OnScreenStick::controlPath);
}

void OnScreenDragArea::Reflect(TypeBuilder<OnScreenDragArea>& t) {
    t.Field("scale", &OnScreenDragArea::scale).Field("controlPath", &OnScreenDragArea::controlPath);
}

void OnScreenStick::Start() {
    if (RectTransform* rt = GetComponent<RectTransform>()) _rest = rt->anchoredPosition;
    _started = true;
}

// Measured in the parent's space because the knob itself moves during the drag. Events have y up
// and ScreenToLocal wants y down, so y is flipped: on a 1080-pixel-high screen, 100 becomes 980.
Vector2 OnScreenStick::LocalInParent(const PointerEventData& e) const {
    GameObject* parent = gameObject()->parentObject();
    RectTransform* prt = parent ? parent->GetComponent<RectTransform>() : nullptr;
    Vector2 screen{e.position.x, static_cast<float>(Screen::height) - e.position.y};
    return prt ? prt->ScreenToLocal(screen) : Vector2(e.position);
}

void OnScreenStick::Send(Vector2 v) {
    _value = v;
    World::Get().GetSubsystem<InputSystem>().SetControlOverride(controlPath, v);
}

void OnScreenStick::OnPointerDown(PointerEventData& e) {
    // A press may come before Start has run; the rest position must be known before OnDrag adds to
    // it.
    if (!_started) Start();
    _pressLocal = LocalInParent(e);
}

void OnScreenStick::OnDrag(PointerEventData& e) {
    // With a range of 50, a drag of (80, 0) is cut to (50, 0) and sends (1, 0); a drag of (30, 0)
    // sends (0.6, 0). A range of zero sends zero instead of dividing by it.
    Vector2 offset = Vector2::ClampMagnitude(LocalInParent(e) - _pressLocal, movementRange);
    if (RectTransform* rt = GetComponent<RectTransform>()) rt->anchoredPosition = _rest + offset;
    Send(movementRange > 0 ? offset / movementRange : Vector2());
}

void OnScreenStick::OnPointerUp(PointerEventData&) {
    if (RectTransform* rt = GetComponent<RectTransform>()) rt->anchoredPosition = _rest;
    Send({});
}

void OnScreenStick::OnDisable() {
    // A stick that is already at zero leaves the override alone, so disabling it does not
    // overwrite the control.
    if (_value.sqrMagnitude() > 0) {
        if (auto* input = World::Get().FindSubsystem<InputSystem>()) input->SetControlOverride(controlPath, {});
        _value = {};
    }
    // Before Start, _rest holds no captured position, so the knob is left where it is.
    if (_started)
        if (RectTransform* rt = GetComponent<RectTransform>()) rt->anchoredPosition = _rest;
}

void OnScreenDragArea::OnDrag(PointerEventData& e) {
    World::Get().GetSubsystem<InputSystem>().AddControlDelta(controlPath, e.delta * scale);
}

}  // namespace exposure
