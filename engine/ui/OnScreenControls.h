#pragma once
// Touch controls that feed input actions. The virtual stick goes on the stick's knob: pressed
// and dragged, the knob follows the finger up to `movementRange` canvas units from where it
// rests and writes its offset (-1..1 per axis, y up) to `controlPath`, which the action map
// binds like a device's stick ("Gamepad/LeftStick" feeds Move). Released, it springs back.
// The drag area writes each frame's drag (pixels × `scale`, y up) to its control path.
#include <string>

#include "engine/core/Vector.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

namespace exposure {

class OnScreenStick final : public Behaviour {
public:
    static void Reflect(TypeBuilder<OnScreenStick>& t);

    float movementRange = 50.0f;
    std::string controlPath = "Gamepad/LeftStick";

    Vector2 value() const { return _value; }

    void Start() override;
    void OnDisable() override;
    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;

private:
    void Send(Vector2 v);
    Vector2 LocalInParent(const PointerEventData& e) const;
    Vector2 _rest;
    Vector2 _pressLocal;
    Vector2 _value;
    bool _started = false;
};

class OnScreenDragArea final : public Behaviour {
public:
    static void Reflect(TypeBuilder<OnScreenDragArea>& t);

    float scale = 1.0f;
    std::string controlPath = "Touch/LookDelta";

    void OnDrag(PointerEventData& e) override;
};

}  // namespace exposure
