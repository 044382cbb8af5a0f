#include "NoSignal.h"

#include "core/DataSet.h"
#include "engine/audio/Audio.h"
#include "engine/ui/Canvas.h"

using namespace exposure;

EXPOSURE_REGISTER(NoSignal)

void NoSignal::Reflect(TypeBuilder<NoSignal>&) {}

void NoSignal::Show() {
    _canvasGroup = GetComponentInChildren<CanvasGroup>(true);
    _source = GetComponent<AudioSource>();
    gameObject()->SetActive(true);
    if (_source) {
        _source->volume = 0.7f * DataSet::Instance().SettingValue.Volume;
        _source->Play();
    }
    StartCoroutine(FlickerCroutine());
}

Sequence NoSignal::FlickerCroutine() {
    float t = 1.0f;
    for (int cycle = 0; cycle < 5; ++cycle) {
        while (t > 0.0f) {
            t -= 2.0f * Time::deltaTime;
            if (_canvasGroup) _canvasGroup->alpha = t;
            co_await NextFrame();
        }
        t = 0.0f;
        while (t < 1.0f) {
            t += 2.0f * Time::deltaTime;
            if (_canvasGroup) _canvasGroup->alpha = t;
            co_await NextFrame();
        }
    }
    // The return to the title arrives with the scene loader.
}
