#pragma once
// The flickering no-signal screen that ends a run when the camera can no longer free the
// remaining souls; it hisses, flickers five times and returns to the title.
#include <memory>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class AudioSource;
class CanvasGroup;
class Image;
struct Sprite;
}  // namespace exposure

class NoSignal : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<NoSignal>& t);
    // Optional: the picture of static, redrawn while the screen shows.
    exposure::Ref<exposure::Image> img_Noise;

    void Show();
    void Update() override;

    static constexpr const char* kTitleScene = "TitleScene";

private:
    exposure::Sequence FlickerCroutine();
    exposure::Coroutine _flicker;
    exposure::Ref<exposure::CanvasGroup> _canvasGroup;
    exposure::Ref<exposure::AudioSource> _source;
    std::vector<std::shared_ptr<exposure::Sprite>> _noise;  // a few frames of static, made once
    float _noiseClock = 0.0f;
    size_t _noiseFrame = 0;
};
