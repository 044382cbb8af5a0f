/*
 * Tells the black ghost when it enters the beam, and again when it leaves or the light goes off,
 * through one cached component that the handlers share.
 */
#include "player/FlashLight.h"

#include "engine/physics/Collider.h"

using namespace exposure;

EXPOSURE_REGISTER(FlashLight)

namespace {
constexpr const char* kGhostBlackTag = "GhostBlack";

Behaviour* LightSensitiveOn(GameObject* go) {
    // LightSensitive is not itself a Behaviour, so each component is tested with a dynamic_cast.
    for (Behaviour* b : go->GetComponents<Behaviour>())
        if (dynamic_cast<LightSensitive*>(b)) return b;
    return nullptr;
}
}  // namespace

void FlashLight::Reflect(TypeBuilder<FlashLight>& t) { t.Field("cs_GhostBlack", &FlashLight::cs_GhostBlack); }

LightSensitive* FlashLight::Cached() const { return dynamic_cast<LightSensitive*>(cs_GhostBlack.get()); }

void FlashLight::OnTriggerEnter(Collider* other) {
    if (!other || !other->gameObject()->CompareTag(kGhostBlackTag)) return;
    // Kept after the lookup because OnDisable gets no collider to find the ghost from.
    if (!cs_GhostBlack) cs_GhostBlack = LightSensitiveOn(other->gameObject());
    if (LightSensitive* ghost = Cached()) ghost->HitTheLight();
}

void FlashLight::OnTriggerExit(Collider* other) {
    if (!other || !other->gameObject()->CompareTag(kGhostBlackTag)) return;
    Log::Info("검정이 Exit");
    if (LightSensitive* ghost = Cached()) ghost->EscapeTheLight();
}

void FlashLight::OnDisable() {
    if (LightSensitive* ghost = Cached()) ghost->EscapeTheLight();
}
