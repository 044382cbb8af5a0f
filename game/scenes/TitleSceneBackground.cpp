/*
 * Drives the title's lamp and the volume of its music. Update counts light_t down while nudging
 * the lamp's intensity, and when the time is up it draws a new wait and starts the blink
 * coroutine. While that coroutine blinks, light_croutine keeps Update away from the intensity,
 * though the countdown goes on. The volume follows the settings through a listener that is added
 * at the start and removed on destruction.
 */
#include "scenes/TitleSceneBackground.h"

#include <algorithm>

#include "core/DataSet.h"
#include "core/RequiredReferences.h"
#include "core/Setting.h"
#include "engine/audio/Audio.h"
#include "engine/core/Random.h"
#include "engine/render/Light.h"
#include "engine/scene/Screen.h"

using namespace exposure;

EXPOSURE_REGISTER(TitleSceneBackground)

namespace {
constexpr int kBlinks = 5;
constexpr float kBlinkStep = 0.1f;  // game seconds, dark then lit
constexpr float kBlinkVolumeScale = 1.2f;
}  // namespace

void TitleSceneBackground::Reflect(TypeBuilder<TitleSceneBackground>& t) {
    t.Field("pointLight", &TitleSceneBackground::pointLight)
        .Field("lightIntensity", &TitleSceneBackground::lightIntensity)
        .Field("lightIntensityNoise", &TitleSceneBackground::lightIntensityNoise)
        .Field("lightTime", &TitleSceneBackground::lightTime)
        .Field("character", &TitleSceneBackground::character)
        .Field("clip_light", &TitleSceneBackground::clip_light);
    t.Method("SoundChange", &TitleSceneBackground::SoundChange);
}

void TitleSceneBackground::Start() {
    RequireReferences(this, {{"pointLight", pointLight}});
    StartCoroutine(StartCroutine());
}

Sequence TitleSceneBackground::StartCroutine() {
    // Begins with a full wait; the field's default of 0 counts as run out in Update.
    light_t = lightTime;
    if (character) character->SetActive(false);
    source = GetComponent<AudioSource>();
    if (source) source->volume = DataSet::Instance().SettingValue.BGMVoulme;
    Cursor::visible = true;
    Cursor::lockState = CursorLockMode::Confined;
    // Added before the settings are loaded a frame later, so a change raised by that load reaches
    // SoundChange.
    Setting::Action_SoundChanger().Add(this, &TitleSceneBackground::SoundChange);
    co_await NextFrame();
    Setting::LoadInitializeSetting();
    Log::Info("TitleScene를 시작합니다");
}

void TitleSceneBackground::OnDestroy() { Setting::Action_SoundChanger().Remove(this, &TitleSceneBackground::SoundChange); }

void TitleSceneBackground::SoundChange() {
    Log::Warning("BGM 사운드 변경 :: title 배경음");
    if (source) source->volume = DataSet::Instance().SettingValue.BGMVoulme;
}

void TitleSceneBackground::Update() {
    if (light_t < 0.001f) {
        // With lightTime at 20 the next blink comes after 16 to 26 seconds, far longer than the
        // one second (5 x 2 x 0.1) a blink lasts.
        light_t = Random::Range(0.8f * lightTime, 1.3f * lightTime);
        StartCoroutine(LightBlinkCroutine());
        return;
    }
    light_t -= Time::deltaTime;
    if (light_croutine || !pointLight) return;
    // The noise adds to the current intensity, so the light wanders, and the clamp keeps it near
    // the base: 0.56 to 0.784 for a base of 0.7.
    const float noisy = pointLight->intensity + Random::Range(-lightIntensityNoise, lightIntensityNoise);
    pointLight->intensity = std::clamp(noisy, 0.8f * lightIntensity, 1.12f * lightIntensity);
}

Sequence TitleSceneBackground::LightBlinkCroutine() {
    light_croutine = true;
    if (pointLight) pointLight->color = Color(1, 0, 0, 1);
    if (character) character->SetActive(true);
    if (source && clip_light) source->PlayOneShot(clip_light, DataSet::Instance().SettingValue.Volume * kBlinkVolumeScale);
    for (int i = 0; i < kBlinks; ++i) {
        if (pointLight) pointLight->intensity = 0.0f;
        co_await WaitForSeconds(kBlinkStep);
        // May go up to 1.2 times the base; Update's clamp pulls it back to 1.12 once the blinking
        // is over.
        if (pointLight) pointLight->intensity = Random::Range(0.8f * lightIntensity, 1.2f * lightIntensity);
        co_await WaitForSeconds(kBlinkStep);
    }
    light_croutine = false;
    if (character) character->SetActive(false);
    if (pointLight) pointLight->color = Color(1, 1, 1, 1);
}
