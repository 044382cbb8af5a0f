#pragma once
// The two detectors the hand's equipment slots show and hide. Neither ever moves to the hold
// point or changes layer: they sit in the hand where they are placed, and "held" only means
// GRAB is set and the detector works.
//
// The ghost meter's needle sweeps between -38 and +38 degrees; at the start of every outward
// sweep it reports on the HUD the bearings of everything of its layers within 20 m.
// The crystal ball glows in the colour of the nearest soul by walking distance, brighter and
// with more rings the nearer it is.
#include <cstdint>
#include <vector>

#include "engine/core/Color.h"
#include "engine/scene/Layers.h"
#include "world/InteractionObjects.h"

namespace exposure {
class AudioSource;
class Collider;
class Light;
class ParticleSystem;
}  // namespace exposure

// The first-use hint and the usage budget both detectors share.
class GhostDetector : public EquipAutoObject {
public:
    int16_t ActivationCount = 0;  // first-use hints given (by this detector)

protected:
    // Shows the hint on the first equip: a notice on PC, the detector's help video on phones.
    void FirstUseHint(bool meter);
    // Works only with at least half of the budget left; otherwise beeps.
    bool BudgetAllows();
};

class GhostMeter : public GhostDetector {
public:
    static void Reflect(exposure::TypeBuilder<GhostMeter>& t);
    exposure::Ref<exposure::GameObject> Needle;
    exposure::Ref<exposure::Light> _light;
    exposure::LayerMask layerMask;
    float time = 0.0f;
    float from = -38.0f;
    float to = 38.0f;
    float time_needle = 1.5f;
    int16_t needleCount = 0;
    bool searched = false;
    float radius = 20.0f;
    std::vector<float> direction;

    void Update() override;
    bool GrabOn(exposure::Transform* parent) override;
    bool GrabOff(exposure::Vector3 position, exposure::Vector3 force) override;

    // The bearing (0..360, clockwise seen from above) of `target` from `player` facing
    // `forward`, both flattened onto the ground: 0 straight ahead, 90 to the right.
    static float Bearing(exposure::Vector3 player, exposure::Vector3 forward, exposure::Vector3 target);

protected:
    void Init() override;

private:
    void RestartSweep();
    void Search();
    std::vector<exposure::Collider*> _found;  // Search's results, kept so a sweep allocates nothing
};

class GhostCrystalBall : public GhostDetector {
public:
    struct SearchData {
        exposure::Color Color{0.5f, 0.5f, 0.5f, 1.0f};
        float DistanceA = 0.0f;
        void Init() {
            Color = exposure::Color(0.5f, 0.5f, 0.5f, 1.0f);
            DistanceA = 0.0f;
        }
        void Set(float disA, exposure::Color c) {
            DistanceA = disA;
            Color = exposure::Color(c.r, c.g, c.b, disA * 0.7f + 0.3f);
        }
        bool Neutral() const { return Color.r == 0.5f && Color.g == 0.5f && Color.b == 0.5f && Color.a == 1.0f; }
    };

    static void Reflect(exposure::TypeBuilder<GhostCrystalBall>& t);
    SearchData data;
    float MinDistance = 0.0f;
    std::vector<exposure::Ref<exposure::ParticleSystem>> ParticlesStep;
    exposure::Ref<exposure::Light> ParticleLight;
    float range = 10.0f;
    exposure::LayerMask layer;
    float searchTimeout = 0.1f;
    float applySearchTimeout = 0.0f;

    void Update() override;
    bool GrabOn(exposure::Transform* parent) override;
    bool GrabOff(exposure::Vector3 position, exposure::Vector3 force) override;

    // The collider nearest to `from` by walking distance below `range`, or null; `walked`
    // gets its path length (0 when none is kept).
    static exposure::Collider* NearestByPath(const std::vector<exposure::Collider*>& colliders, exposure::Vector3 from,
                                             float range, float& walked);
    // Rings lit for the current reading (0 while neutral).
    int LitRings() const;

protected:
    void Init() override;

private:
    void Search();
    void Show();
    exposure::Ref<exposure::AudioSource> source;
    std::vector<exposure::Collider*> _found;  // Search's results, kept so a search allocates nothing
};
