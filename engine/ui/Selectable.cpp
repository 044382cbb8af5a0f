/*
 * Keeps the interaction state of widgets and turns it into colour and events. Pointer hooks only
 * set flags; UpdateVisualState later reads them and writes the target graphic's tint. Clicks on
 * buttons and toggles go through OnSubmit, so pointer and confirm key share one set of checks.
 */
#include "Selectable.h"

#include "Canvas.h"

namespace exposure {

EXPOSURE_REGISTER(Button)
EXPOSURE_REGISTER(Toggle)

void Selectable::Reflect(TypeBuilder<Selectable>& t) {
    t.Field("interactable", &Selectable::interactable)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("normalColor", &Selectable::normalColor)
        .Field("highlightedColor", &Selectable::highlightedColor)
        .Field("pressedColor", &Selectable::pressedColor)
        .Field("disabledColor", &Selectable::disabledColor)
        .Field("colorMultiplier", &Selectable::colorMultiplier);
}

void Button::Reflect(TypeBuilder<Button>& t) {
    t.Base<Selectable>();
    t.Field("onClick", &Button::onClick);
}

void Toggle::Reflect(TypeBuilder<Toggle>& t) {
    t.Base<Selectable>();
    // "isOn" binds the field itself rather than SetIsOn, so no event is tied to it; Awake brings
    // the check mark in line.
    t.Field("isOn", &Toggle::_isOn).Field("graphic", &Toggle::graphic).Field("onValueChanged", &Toggle::onValueChanged);
}

bool Selectable::IsInteractable() const {
    if (!interactable) return false;
    for (GameObject* go = gameObject(); go; go = go->parentObject()) {
        CanvasGroup* g = go->GetComponent<CanvasGroup>();
        // The walk starts at the widget's own object. Disabled groups are skipped, and a group
        // with ignoreParentGroups still has its own say before it ends the walk.
        if (g && g->enabled()) {
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) break;
        }
    }
    return true;
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnDisable() {
    // Cleared here so that a widget disabled while hovered or pressed does not come back in that
    // state.
    _hovered = _pressed = _focused = false;
    UpdateVisualState();
}

void Selectable::UpdateVisualState() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    // The first match wins: disabled hides pressed, and pressed hides hover and focus.
    Color c = !IsInteractable() ? disabledColor : _pressed ? pressedColor : (_hovered || _focused) ? highlightedColor : normalColor;
    g->tint = c * colorMultiplier;
    // The multiplier is for brightness only, so alpha is restored from the state's colour; a
    // disabled alpha of 0.5 stays 0.5 at any multiplier.
    g->tint.a = c.a;
}

void Selectable::OnPointerEnter(PointerEventData&) { _hovered = true; }
void Selectable::OnPointerExit(PointerEventData&) { _hovered = false; }
void Selectable::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) _pressed = true;
}
// Unlike the press, the release is not conditional, so a widget that became non-interactable while
// held still lets go.
void Selectable::OnPointerUp(PointerEventData&) { _pressed = false; }

void Button::OnPointerClick(PointerEventData&) { OnSubmit(); }

void Button::OnSubmit() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Toggle::Awake() {
    // This override replaces the base version, which must be called to give targetGraphic its
    // default.
    Selectable::Awake();
    Show();
}

void Toggle::Show() {
    if (Graphic* g = graphic.get()) g->visibility = _isOn ? 1.0f : 0.0f;
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    _isOn = on;
    Show();
}

void Toggle::SetIsOn(bool on) {
    // Setting the present value is silent. Otherwise the state and check mark change before the
    // event, so listeners read the new isOn().
    if (on == _isOn) return;
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) { OnSubmit(); }

void Toggle::OnSubmit() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!_isOn);
}

}  // namespace exposure
