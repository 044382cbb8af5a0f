#pragma once
// The touch area that turns a finger's drag into looking (phones). Between drags the
// controller lets the look fade out, so a finger held still stops turning the view.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class VantorInputs;

class MobileLookcEvent : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<MobileLookcEvent>& t);
    float LookScale = 0.015f;
    exposure::Ref<VantorInputs> inputSystem;  // found on the first frame
    exposure::Vector2 dragPosition;            // the last drag delta, pixels

    void Start() override;
    void OnDrag(exposure::PointerEventData& e) override;
    void OnEndDrag(exposure::PointerEventData& e) override;
    void OnPointerExit(exposure::PointerEventData& e) override;
};
