#pragma once
// Short named visual effects played at a world position. Each effect is one object placed in
// the scene and kept hidden; a request shows it at the position and a timer hides it again.
// There is one object per effect, so an effect still showing cannot be started again.
#include <string>
#include <vector>

#include "core/SingletonBehaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class EffectManager;

struct ParticleObject {
    static void Reflect(exposure::TypeBuilder<ParticleObject>& t);
    std::string Name;
    exposure::Ref<exposure::GameObject> TheGo;
    float Timeout = 0.5f;  // s of game time the effect stays shown
    exposure::Coroutine crou_timeout;  // the running hide-timer; empty while idle

    bool showing() const { return static_cast<bool>(crou_timeout); }
    // Shows the effect at `position` and starts its hide-timer on `host`.
    void SetPosition(exposure::Vector3 position, EffectManager& host);
    exposure::Sequence TimeoutCroutine();
};

class EffectManager : public SingletonBehaviour<EffectManager, DuplicatePolicy::KeepFirst, ReleasePolicy::DestroyRegistered> {
public:
    static void Reflect(exposure::TypeBuilder<EffectManager>& t);
    static inline exposure::Ref<EffectManager>& instance = _instance;

    std::vector<ParticleObject> particleObj;

    void Awake() override;
    void OnDestroy() override;
    // True when the effect was started; false while it still shows or when no entry has the name.
    bool ActiveParticle(const std::string& name, exposure::Vector3 position);
};
