#pragma once
// CPU-simulated particle systems drawn as camera-facing soft quads.
#include <cstdint>
#include <random>
#include <vector>

#include "Geometry.h"
#include "engine/core/Color.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

namespace exposure {

enum class ParticleShape { Sphere, Cone };
EXPOSURE_ENUM(ParticleShape, "Sphere", "Cone")
enum class ParticleBlend { Alpha, Additive };
EXPOSURE_ENUM(ParticleBlend, "Alpha", "Additive")
enum class SimulationSpace { Local, World };
EXPOSURE_ENUM(SimulationSpace, "Local", "World")

struct ParticleBurst {
    static void Reflect(TypeBuilder<ParticleBurst>& t);
    float time = 0.0f;  // seconds into each cycle
    int count = 10;
};

class ParticleSystem : public Behaviour {
public:
    static void Reflect(TypeBuilder<ParticleSystem>& t);

    // Main
    float duration = 5.0f;
    bool looping = true;
    bool playOnAwake = true;
    float startLifetime = 2.0f;
    float startSpeed = 1.0f;
    float startSize = 0.1f;
    Color startColor = Color::white();
    Color endColor = Color(1, 1, 1, 0);  // colour at the end of a particle's life
    float endSizeMultiplier = 1.0f;
    float gravityModifier = 0.0f;
    int maxParticles = 1000;
    SimulationSpace simulationSpace = SimulationSpace::World;
    // Emission
    float rateOverTime = 10.0f;
    std::vector<ParticleBurst> bursts;
    // Shape: particles start inside a sphere and move outwards, or start at the cone's apex
    // region (radius) and move within its angle along the object's forward axis.
    ParticleShape shape = ParticleShape::Sphere;
    float shapeRadius = 0.5f;
    float shapeAngle = 25.0f;
    // Rendering
    ParticleBlend blend = ParticleBlend::Additive;

    void Play();
    void Stop(bool clear = false);
    void Clear();
    bool isPlaying() const { return _playing; }
    bool isEmitting() const { return _playing && _emitting; }
    int particleCount() const { return static_cast<int>(_particles.size()); }
    float time() const { return _time; }

    // Advances the simulation (the renderer calls it every frame with the game time).
    void Simulate(float dt);

    struct Particle {
        Vector3 position;
        Vector3 velocity;
        float age;
        float lifetime;
    };
    const std::vector<Particle>& particles() const { return _particles; }
    // A particle's world position (local systems follow their object).
    Vector3 WorldPosition(const Particle& p) const;
    Bounds WorldBounds() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    int _registryIndex = -1;

private:
    void Emit(int count);
    std::vector<Particle> _particles;
    bool _playing = false;
    bool _emitting = false;
    float _time = 0.0f;
    float _emitAccumulator = 0.0f;
    std::minstd_rand _rng;
};

}  // namespace exposure
