#pragma once
// Makes a light's intensity waver like a failing bulb or a candle: smooth noise between
// two intensities with short drop-outs. Deterministic in game time (it never draws from the
// game's random sequence), so screenshots of a frame are reproducible.
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

namespace exposure {

class Light;

class LightFlicker : public Behaviour {
public:
    static void Reflect(TypeBuilder<LightFlicker>& t);
    float minIntensity = 0.4f;
    float maxIntensity = 1.2f;
    float speed = 6.0f;          // noise cycles per second
    float dropoutChance = 0.08f;  // share of time the light almost dies
    float seed = 0.0f;

    // The intensity at game time t.
    float IntensityAt(float t) const;
    void Update() override;

private:
    Light* _light = nullptr;
};

}  // namespace exposure
