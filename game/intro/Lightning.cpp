/*
 * Drives a strike as one coroutine per activation: equal bright and dark phases, then a linear
 * fade. With the defaults the light peaks at 6, 3.6 and 3.6, and the fade starts from 3.
 */
#include "intro/Lightning.h"

#include "engine/render/Light.h"

using namespace exposure;

EXPOSURE_REGISTER(Lightning)

void Lightning::Reflect(TypeBuilder<Lightning>& t) {
    t.Field("lightSource", &Lightning::lightSource)
        .Field("peakIntensity", &Lightning::peakIntensity)
        .Field("flashes", &Lightning::flashes)
        .Field("flashSeconds", &Lightning::flashSeconds)
        .Field("afterglowSeconds", &Lightning::afterglowSeconds);
}

void Lightning::OnEnable() {
    if (!lightSource) lightSource = GetComponent<Light>();
    StartCoroutine(StrikeCroutine());
}

Sequence Lightning::StrikeCroutine() {
    Ref<Light> light = lightSource;
    for (int i = 0; i < flashes && light; ++i) {
        light->intensity = peakIntensity * (i == 0 ? 1.0f : 0.6f);
        co_await WaitForSeconds(flashSeconds);  // game time
        // The light may be destroyed during any wait, so it is tested again before each use.
        if (!light) break;
        light->intensity = 0.0f;
        co_await WaitForSeconds(flashSeconds);  // game time
    }
    // The last flash lingers and fades.
    for (float t = 0.0f; light && t < afterglowSeconds; t += Time::deltaTime) {
        light->intensity = peakIntensity * 0.5f * (1.0f - t / afterglowSeconds);
        co_await NextFrame();  // game time
    }
    if (light) light->intensity = 0.0f;
    // Must come last: OnEnable starts the next strike only after the object has been inactive.
    gameObject()->SetActive(false);
}
