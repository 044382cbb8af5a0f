#pragma once
// Lights and the scene-wide lighting settings (ambient colour and fog).
#include <string>

#include "engine/core/Color.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Reflection.h"
#include "VisibilityRoom.h"

namespace exposure {

enum class LightType { Spot, Directional, Point };
EXPOSURE_ENUM(LightType, "Spot", "Directional", "Point")
enum class LightShadows { None, Hard, Soft };
EXPOSURE_ENUM(LightShadows, "None", "Hard", "Soft")

class Light : public Behaviour {
public:
    static void Reflect(TypeBuilder<Light>& t);

    LightType type = LightType::Point;
    Color color = Color::white();
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;       // full cone angle, degrees
    float innerSpotAngle = 20.0f;  // full angle of the unattenuated core
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1.0f;
    LayerMask cullingMask = LayerMask::Everything();

    void OnEnable() override;
    void OnDisable() override;

    int _registryIndex = -1;
    RoomLink _room;
};

enum class FogMode { Linear, Exponential, ExponentialSquared };
EXPOSURE_ENUM(FogMode, "Linear", "Exponential", "ExponentialSquared")

// Scene-wide settings, read from the scene file's "settings" record when a scene loads:
//   "ambientLight": [r, g, b], "fog": true, "fogColor": [r, g, b], "fogDensity": 0.08,
//   "fogMode": "Exponential", "fogStartDistance": 0, "fogEndDistance": 300
struct RenderSettings {
    static inline Color ambientLight = Color(0.2f, 0.2f, 0.2f, 1);
    static inline bool fog = false;
    static inline Color fogColor = Color(0.5f, 0.5f, 0.5f, 1);
    static inline float fogDensity = 0.01f;
    static inline FogMode fogMode = FogMode::Exponential;
    static inline float fogStartDistance = 0.0f;
    static inline float fogEndDistance = 300.0f;

    static void Reset();
    // Applies a settings record (JSON text); unknown keys are left to other services.
    // Returns false with `error` for a malformed value of a key it owns.
    static bool Apply(const std::string& settingsJson, std::string& error);
};

}  // namespace exposure
