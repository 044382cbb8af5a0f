/*
 * Sets a light's brightness from game time. Update finds the Light component, keeps the pointer
 * and stores IntensityAt's result in it. IntensityAt mixes two layers of hashed noise, then dims
 * whole time slots.
 */
#include "LightFlicker.h"

#include <cmath>

#include "Light.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace exposure {

EXPOSURE_REGISTER(LightFlicker)
void LightFlicker::Reflect(TypeBuilder<LightFlicker>& t) {
    t.Field("minIntensity", &LightFlicker::minIntensity)
        .Field("maxIntensity", &LightFlicker::maxIntensity)
        .Field("speed", &LightFlicker::speed)
        .Field("dropoutChance", &LightFlicker::dropoutChance)
        .Field("seed", &LightFlicker::seed);
}

namespace {
float Hash(float n) {
    float s = std::sin(n * 127.1f + 311.7f) * 43758.5453f;
    return s - std::floor(s);
}
// Smooth 1D value noise in 0..1.
float Noise(float x) {
    float i = std::floor(x), f = x - i;
    float u = f * f * (3.0f - 2.0f * f);
    return Hash(i) * (1.0f - u) + Hash(i + 1.0f) * u;
}
}  // namespace

float LightFlicker::IntensityAt(float t) const {
    float x = t * speed + seed * 17.0f;
    // The weights add up to 1, so n stays within 0..1.
    float n = Noise(x) * 0.7f + Noise(x * 2.7f + 5.0f) * 0.3f;
    float v = minIntensity + (maxIntensity - minIntensity) * n;
    // Occasional drop-outs, decided per slow time slot.
    float slot = std::floor(t * speed * 0.5f + seed * 3.0f);
    // Every t in a slot gets the same answer: at speed 6 and seed 0, t = 0.5 gives slot floor(1.5)
    // = 1.
    if (Hash(slot + 91.0f) < dropoutChance) v *= 0.15f;
    return v;
}

void LightFlicker::Update() {
    if (!_light) _light = GetComponent<Light>();
    if (_light) _light->intensity = IntensityAt(Time::time);
}

}  // namespace exposure
