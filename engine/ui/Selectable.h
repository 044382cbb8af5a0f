#pragma once
// Interactive widgets. A selectable tints its target graphic by state (normal, highlighted
// while the pointer is over it or it has the focus, pressed, disabled) and ignores pointers while it or a canvas
// group above it is not interactable. Colour changes are immediate.
#include "Graphic.h"
#include "PointerEventData.h"
#include "UIEvent.h"

namespace exposure {

class Selectable : public Behaviour {
public:
    static void Reflect(TypeBuilder<Selectable>& t);

    bool interactable = true;
    Ref<Graphic> targetGraphic;  // defaults to the graphic on the same object
    Color normalColor = Color::white();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;

    // Interactable itself and under every canvas group above it.
    bool IsInteractable() const;
    bool isHovered() const { return _hovered; }
    bool isPressed() const { return _pressed; }
    // Shows the keyboard/gamepad focus (FocusNavigation.h): focused while the outline is
    // drawn, that is since the last key or button. Tinted like a hover.
    bool hasFocus() const { return _focused; }
    // Confirm (Enter, Space, the south button) while focused: what a click would do.
    virtual void OnSubmit() {}
    // Left/right while focused, `step` -1 or +1; true when the widget used it, so the focus
    // stays (sliders, drop-downs).
    virtual bool OnAdjust(int /*step*/) { return false; }
    // Applies the state's colour to the target graphic (the UI calls it every frame).
    void UpdateVisualState();

    void Awake() override;
    void OnDisable() override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

protected:
    friend class FocusNavigator;
    bool _hovered = false;
    bool _pressed = false;
    bool _focused = false;
};

class Button : public Selectable {
public:
    static void Reflect(TypeBuilder<Button>& t);
    UIEvent<> onClick;
    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit() override;
};

class Toggle : public Selectable {
public:
    static void Reflect(TypeBuilder<Toggle>& t);

    Ref<Graphic> graphic;  // the check mark, shown while on
    UIEvent<bool> onValueChanged;

    bool isOn() const { return _isOn; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void Awake() override;
    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit() override;

private:
    void Show();
    bool _isOn = true;
};

}  // namespace exposure
