#pragma once
// The camera's battery bar, its permanent-damage bar and the counter of pictures and souls left.
#include <cstdint>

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
    int32_t remain = 0;  // the counter's last values
    int32_t soul = 0;
    int32_t previouslySoul = 0;

    void Start() override;
    // Percentages 0..100.
    void SetBattery(float charge, float damged);

    // Pictures the permanent damage still allows, counted with the fixed cost of 15.
    static int32_t PicturesLeft(float damged, float damageRate);

private:
    exposure::Sequence HideAtStartCroutine();
    bool _counterShown = false;
};
