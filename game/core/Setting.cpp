/*
 * Pushes the saved settings from DataSet into the engine: quality, frame rate, ambient light, then
 * the volume of the audio sources found in the scene. Listeners of the sound action are told last,
 * so they run when those volumes are already set.
 */
#include "Setting.h"

#include <algorithm>

#include "core/DataSet.h"
#include "core/GameServices.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/render/Light.h"
#include "engine/render/QualitySettings.h"
#include "engine/scene/World.h"

using namespace exposure;

namespace {
// The frame rates a saved FPS is held to when applied.
constexpr int kMinFrameRate = 30;
constexpr int kMaxFrameRate = 240;
}  // namespace

exposure::Action<>& Setting::Action_SoundChanger() { return GameServices::Get().soundChanger(); }

void Setting::LoadInitializeSetting() {
    Log::Error("!! 시작 - 그래픽 설정을 진행합니다.");
    DataSet& data = DataSet::Instance();
    const GraphicSetValue& graphic = data.GraphicSetValue;
    // The level goes first so that the saved anti-aliasing and vSync values are the last ones
    // written.
    QualitySettings::SetQualityLevel(graphic.Quality, true);
    QualitySettings::antiAliasing = graphic.AntiAliasing;
    QualitySettings::vSyncCount = graphic.VSync;
    // A saved 0 is applied as 30 and a saved 500 as 240; the stored value is unchanged.
    QualitySettings::targetFrameRate = std::clamp(graphic.FPS, kMinFrameRate, kMaxFrameRate);
    RenderSettings::ambientLight = data.GetDefaultColor();

    for (AudioSource* source : FindObjectsOfType<AudioSource>()) source->volume = data.SettingValue.Volume;
    if (Action<>& changed = Action_SoundChanger()) changed.Invoke();
}
