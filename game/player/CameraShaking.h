#pragma once
// Shakes the view: sits on a child of the view camera whose local position is the offset.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class CameraShaking : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<CameraShaking>& t);

    void Awake() override;
    void OnDisable() override;
    // Starts a shake, or stretches the running one (see the .cpp for how they combine).
    void Shake(float t, float force);

    float remaining() const { return _t; }
    float force() const { return _force; }
    bool shaking() const { return ShakeCroutine.IsRunning(); }

private:
    exposure::Sequence ShakeCoroutine(float t, float force);
    float _t = 0.0f;
    float _force = 0.0f;
    exposure::Coroutine ShakeCroutine;
};
