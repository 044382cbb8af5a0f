#pragma once
// The title's backdrop: the lamp flickers and now and then blinks red, showing a figure for a
// moment, while the title music plays at the saved music volume.
#include <memory>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Light;
class AudioSource;
class AudioClip;
}  // namespace exposure

class TitleSceneBackground : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<TitleSceneBackground>& t);

    exposure::Ref<exposure::Light> pointLight;  // required
    float lightIntensity = 0.7f;
    float lightIntensityNoise = 0.01f;
    float lightTime = 20.0f;
    float light_t = 0.0f;
    bool light_croutine = false;
    exposure::Ref<exposure::GameObject> character;  // optional
    std::shared_ptr<exposure::AudioClip> clip_light;
    exposure::Ref<exposure::AudioSource> source;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void SoundChange();
    exposure::Sequence LightBlinkCroutine();

private:
    exposure::Sequence StartCroutine();
};
