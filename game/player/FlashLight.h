#pragma once
// The flashlight's beam: a trigger volume in front of the light that tells the black ghost it
// is lit. The black ghost takes the two calls through `LightSensitive`, so the beam needs
// nothing else of it.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

// What the beam tells whatever burns in it (the black ghost).
class LightSensitive {
public:
    virtual ~LightSensitive() = default;
    // It entered the beam.
    virtual void HitTheLight() = 0;
    // It left the beam, or the light went off.
    virtual void EscapeTheLight() = 0;
};

class FlashLight : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<FlashLight>& t);

    // The black ghost last seen in the beam (kept after it leaves).
    exposure::Ref<exposure::Behaviour> cs_GhostBlack;

    void OnTriggerEnter(exposure::Collider* other) override;
    void OnTriggerExit(exposure::Collider* other) override;
    // The light went off: whatever burned in it is free at once.
    void OnDisable() override;

private:
    LightSensitive* Cached() const;
};
