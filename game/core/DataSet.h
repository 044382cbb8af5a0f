#pragma once
// The data every part of the game reads: saved settings, graphics settings, the current
// game's difficulty, the resolved layers and the ambient colours. One per run, owned by
// GameServices (core/GameServices.h).
#include <array>
#include <cstdint>

#include "engine/core/Color.h"
#include "engine/scene/Reflection.h"

// Saved under "Setting" (members in their stored order).
struct SettingValue {
    float MouseSensitivity = 0.5f;
    float BGMVoulme = 0.5f;
    float Volume = 0.5f;
    int32_t CurrentDiff = 1;  // 0 easy, 1 normal, 2 hard
    std::array<float, 3> ClearTime{0.0f, 0.0f, 0.0f};
    bool IntroClear = false;
    bool operator==(const SettingValue&) const = default;
};

// Saved under "GraphicSetting".
struct GraphicSetValue {
    int32_t VSync = 1;
    int32_t AntiAliasing = 2;
    float Brightness = 0.5f;
    int32_t Quality = 0;
    int32_t FPS = 30;
    bool operator==(const GraphicSetValue&) const = default;
};

// The current game's tuning (not saved); the title screen picks one of three presets.
struct GameDifficulty {
    static void Reflect(exposure::TypeBuilder<GameDifficulty>& t);
    float HoldOnBreath = 8.0f;
    float GhostBlackCycleTime = 120.0f;
    float BatterryUsePerSec = 2.0f;
    float BatteryPermanentDamageRate = 1.0f;
    bool SoulRun = false;
    float GhostInitSpeedRate = 0.7f;
    float SoundSensitivity = 1.0f;
    float CrystalBallRange = 10.0f;
    float CameraRecovery = 5.0f;
    int32_t CameraRecoveryBatteryCount = 5;
    float WireBoxDotSpeed = 180.0f;
    int32_t SoulCount = 7;
    bool operator==(const GameDifficulty&) const = default;
};

enum class LayerType { Object, OverlayObject, ObjectNonCollsion, NonCastLight, NonDraw, Ghost, Default, Soul };
EXPOSURE_ENUM(LayerType, "Object", "OverlayObject", "ObjectNonCollsion", "NonCastLight", "NonDraw", "Ghost", "Default", "Soul")

// Layer numbers resolved from their names when DataSet is created.
struct LayerSet {
    LayerSet();
    int32_t Object = 0;
    int32_t OverlayObject = 0;
    int32_t ObjectNonCollsion = 0;
    int32_t NonCastLight = 0;
    int32_t NonDraw = 0;
    int32_t Ghost = 0;
    int32_t Default = 0;
    int32_t Soul = 0;
    bool IsObject(int32_t layer) const;
    int32_t GetLayerTypeToLayer(LayerType _type) const;
};

class DataSet {
public:
    static DataSet& Instance();
    // Tests: forget the instance so the next Instance() reads the store again.
    static void ResetForTests();

    LayerSet Layers;
    ::SettingValue SettingValue;
    ::GameDifficulty GameDifficulty;
    ::GraphicSetValue GraphicSetValue;
    exposure::Color Color_Default{50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1.0f};
    exposure::Color Color_Camera{60 / 255.0f, 180 / 255.0f, 60 / 255.0f, 1.0f};
    exposure::Color Color_Evening{145 / 255.0f, 129 / 255.0f, 60 / 255.0f, 1.0f};

    // Stores both records ("Setting", then "GraphicSetting") and flushes the store.
    void Save();
    exposure::Color GetDefaultColor() const;

private:
    friend class GameServices;
    DataSet();
};
