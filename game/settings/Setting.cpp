#include "Setting.h"

#include <algorithm>

#include "core/DataSet.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/render/Light.h"
#include "engine/render/QualitySettings.h"
#include "engine/scene/Subsystem.h"
#include "engine/scene/World.h"

using namespace exposure;

namespace {

// Lives as long as its world; the pointer lets WatchSceneChanges skip the lookup, and is
// cleared with the world so a new world at the same address is not mistaken for it.
World* g_watchedWorld = nullptr;

class SoundChangerReset : public Subsystem {
public:
    explicit SoundChangerReset(World& world) : Subsystem(world) { g_watchedWorld = &world; }
    ~SoundChangerReset() override {
        if (g_watchedWorld == &world()) g_watchedWorld = nullptr;
    }
    // Handlers of the previous scene must never run once it is gone.
    void OnSceneUnloading(Scene&) override { Setting::Action_SoundChanger.Clear(); }
};

}  // namespace

void Setting::WatchSceneChanges() {
    World* w = World::Current();
    if (w && w != g_watchedWorld) w->GetSubsystem<SoundChangerReset>();
}

void Setting::LoadInitializeSetting() {
    Log::Error("!! 시작 - 그래픽 설정을 진행합니다.");
    DataSet& data = DataSet::Instance();
    const GraphicSetValue& graphic = data.GraphicSetValue;
    QualitySettings::SetQualityLevel(graphic.Quality, true);
    QualitySettings::antiAliasing = graphic.AntiAliasing;
    QualitySettings::vSyncCount = graphic.VSync;
    QualitySettings::targetFrameRate = std::clamp(graphic.FPS, 30, 240);
    RenderSettings::ambientLight = data.GetDefaultColor();

    for (AudioSource* source : FindObjectsOfType<AudioSource>()) source->volume = data.SettingValue.Volume;
    if (Action_SoundChanger) Action_SoundChanger.Invoke();
}
