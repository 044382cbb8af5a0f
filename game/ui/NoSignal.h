#pragma once
// The flickering no-signal screen that ends a run when the camera can no longer free the
// remaining souls.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class AudioSource;
class CanvasGroup;
}  // namespace exposure

class NoSignal : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<NoSignal>& t);
    void Show();

private:
    exposure::Sequence FlickerCroutine();
    exposure::Ref<exposure::CanvasGroup> _canvasGroup;
    exposure::Ref<exposure::AudioSource> _source;
};
