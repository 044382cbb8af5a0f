#include "DataSet.h"

#include "PrefsStore.h"
#include "engine/core/Log.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "core/Setting.h"

using namespace exposure;

namespace {
int32_t ResolveLayer(const char* name) {
    int layer = LayerMask::NameToLayer(name);
    if (layer < 0) Log::Error("레이어 '{}'가 레이어 표에 없습니다.", name);
    return layer;
}
}  // namespace

void GameDifficulty::Reflect(TypeBuilder<GameDifficulty>& t) {
    t.Field("HoldOnBreath", &GameDifficulty::HoldOnBreath)
        .Field("GhostBlackCycleTime", &GameDifficulty::GhostBlackCycleTime)
        .Field("BatterryUsePerSec", &GameDifficulty::BatterryUsePerSec)
        .Field("BatteryPermanentDamageRate", &GameDifficulty::BatteryPermanentDamageRate)
        .Field("SoulRun", &GameDifficulty::SoulRun)
        .Field("GhostInitSpeedRate", &GameDifficulty::GhostInitSpeedRate)
        .Field("SoundSensitivity", &GameDifficulty::SoundSensitivity)
        .Field("CrystalBallRange", &GameDifficulty::CrystalBallRange)
        .Field("CameraRecovery", &GameDifficulty::CameraRecovery)
        .Field("CameraRecoveryBatteryCount", &GameDifficulty::CameraRecoveryBatteryCount)
        .Field("WireBoxDotSpeed", &GameDifficulty::WireBoxDotSpeed)
        .Field("SoulCount", &GameDifficulty::SoulCount);
}

// NonCastLight has no layer of its own: it stays 0.
LayerSet::LayerSet() {
    Object = ResolveLayer("Object");
    OverlayObject = ResolveLayer("OverlayObject");
    ObjectNonCollsion = ResolveLayer("ObjectNonCollsion");
    NonDraw = ResolveLayer("NonDraw");
    Ghost = ResolveLayer("Ghost");
    Default = ResolveLayer("Default");
    Soul = ResolveLayer("Soul");
}

bool LayerSet::IsObject(int32_t layer) const { return layer == Object || layer == ObjectNonCollsion; }

int32_t LayerSet::GetLayerTypeToLayer(LayerType _type) const {
    switch (_type) {
        case LayerType::Object: return Object;
        case LayerType::OverlayObject: return OverlayObject;
        case LayerType::ObjectNonCollsion: return ObjectNonCollsion;
        case LayerType::NonCastLight: return NonCastLight;
        case LayerType::NonDraw: return NonDraw;
        case LayerType::Ghost: return Ghost;
        // Souls were always placed on the default layer; the Soul layer is kept for masks.
        case LayerType::Soul:
        case LayerType::Default: return Default;
    }
    return Default;
}

DataSet::DataSet() {
    // The kept records are always the ones read back from the store (the defaults are
    // written first when a key is missing).
    SettingValue = PrefsStore::Load("Setting", ::SettingValue{});
    GraphicSetValue = PrefsStore::Load("GraphicSetting", ::GraphicSetValue{});
    // Phones always run at quality level 2; it reaches the store with the next Save.
    if (World* w = World::Current(); w && w->isPhone()) GraphicSetValue.Quality = 2;
    // Layers resolved their names and GameDifficulty took its constructor values as members.
}

void DataSet::Save() {
    PrefsStore::Save("Setting", SettingValue);
    PrefsStore::Save("GraphicSetting", GraphicSetValue);
}

Color DataSet::GetDefaultColor() const { return Color_Default * GraphicSetValue.Brightness; }
