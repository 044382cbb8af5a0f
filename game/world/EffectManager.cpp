/*
 * Shows effect objects already placed in the scene and hides them again after their timeout.
 * ActiveParticle finds an entry by name, and the entry starts its own timer on the manager, which
 * lends it the ability to run coroutines. The stored timer handle doubles as the busy mark.
 */
#include "world/EffectManager.h"

using namespace exposure;

EXPOSURE_REGISTER(EffectManager)

void ParticleObject::Reflect(TypeBuilder<ParticleObject>& t) {
    t.Field("Name", &ParticleObject::Name).Field("TheGo", &ParticleObject::TheGo).Field("Timeout", &ParticleObject::Timeout);
}

void ParticleObject::SetPosition(Vector3 position, EffectManager& host) {
    if (TheGo) {
        TheGo->SetActive(true);
        TheGo->transform()->SetPosition(position);
    }
    // The coroutine goes on using this entry after its wait, so particleObj must not be resized
    // while a timer runs.
    crou_timeout = host.StartCoroutine(TimeoutCroutine());
}

Sequence ParticleObject::TimeoutCroutine() {
    // Game time: a frozen game keeps the effect showing until it resumes.
    co_await WaitForSeconds(Timeout);
    if (TheGo) {
        TheGo->transform()->SetPosition(Vector3::zero());
        TheGo->SetActive(false);
    }
    // showing() tests this handle, so emptying it frees the entry for the next request.
    crou_timeout = {};
}

void EffectManager::Reflect(TypeBuilder<EffectManager>& t) { t.Field("particleObj", &EffectManager::particleObj); }

void EffectManager::Awake() {
    SingletonBehaviour::Awake();
    for (ParticleObject& entry : particleObj)
        if (entry.TheGo) entry.TheGo->SetActive(false);
}

void EffectManager::OnDestroy() { SingletonBehaviour::OnDestroy(); }

bool EffectManager::ActiveParticle(const std::string& name, Vector3 position) {
    // The first entry with the name decides; a later duplicate is not reached.
    for (ParticleObject& entry : particleObj) {
        if (entry.Name != name) continue;
        // One object per effect: a running one is neither moved nor restarted.
        if (entry.showing()) return false;
        entry.SetPosition(position, *this);
        return true;
    }
    Log::Warning("EffectManager :: 해당 파티클이 없습니다.");
    return false;
}
