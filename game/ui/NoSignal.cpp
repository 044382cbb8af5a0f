#include "NoSignal.h"

#include "core/DataSet.h"
#include "engine/audio/Audio.h"
#include "engine/ui/Canvas.h"

using namespace exposure;

EXPOSURE_REGISTER(NoSignal)

namespace {
constexpr float kNoiseVolume = 0.7f;             // factor on the effects volume
constexpr float kFlickerPerSecond = 2.0f;        // alpha change per game second: 0.5 s each way
constexpr int kFlickerCycles = 5;
}  // namespace

void NoSignal::Reflect(TypeBuilder<NoSignal>&) {}

void NoSignal::Show() {
    _canvasGroup = GetComponentInChildren<CanvasGroup>(true);
    _source = GetComponent<AudioSource>();
    gameObject()->SetActive(true);
    if (_source) {
        _source->volume = kNoiseVolume * DataSet::Instance().SettingValue.Volume;
        _source->Play();
    }
    StartCoroutine(FlickerCroutine());
}

Sequence NoSignal::FlickerCroutine() {
    float t = 1.0f;
    for (int cycle = 0; cycle < kFlickerCycles; ++cycle) {
        while (t > 0.0f) {
            t -= kFlickerPerSecond * Time::deltaTime;
            if (_canvasGroup) _canvasGroup->alpha = t;
            co_await NextFrame();
        }
        t = 0.0f;
        while (t < 1.0f) {
            t += kFlickerPerSecond * Time::deltaTime;
            if (_canvasGroup) _canvasGroup->alpha = t;
            co_await NextFrame();
        }
    }
    // The return to the title arrives with the scene loader.
}
