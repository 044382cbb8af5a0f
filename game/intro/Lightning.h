#pragma once
// A lightning strike as a light: each time its object is shown the light flashes a few times
// and dies away, then the object hides itself so the next strike can show it again.
#include <cstdint>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Light;
}

class Lightning : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<Lightning>& t);
    exposure::Ref<exposure::Light> lightSource;  // optional: else the light on this object
    float peakIntensity = 6.0f;
    int32_t flashes = 3;
    float flashSeconds = 0.06f;  // each flash, and the dark between two
    float afterglowSeconds = 0.6f;

    void OnEnable() override;

private:
    exposure::Sequence StrikeCroutine();
};
