#pragma once
// The camera's battery bar and permanent-damage bar on the static layer.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Canvas;
class Image;
class Text;
}  // namespace exposure

class CameraBattery : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<CameraBattery>& t);
    // Required: both bars and the canvas. Optional: the text.
    exposure::Ref<exposure::Image> img_BatteryCharge;
    exposure::Ref<exposure::Image> img_BatteryPermanentDamage;
    exposure::Ref<exposure::Canvas> canvas;
    exposure::Ref<exposure::Text> text;

    void Start() override;
    // Percentages 0..100.
    void SetBattery(float charge, float damged);
};
