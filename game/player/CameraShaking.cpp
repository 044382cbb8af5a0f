#include "player/CameraShaking.h"

#include "flow/FlowEvents.h"
using namespace exposure;

EXPOSURE_REGISTER(CameraShaking)

void CameraShaking::Reflect(TypeBuilder<CameraShaking>&) {}

void CameraShaking::Awake() { FlowEvents::Get().Action_CameraShake.Add(this, &CameraShaking::Shake); }

void CameraShaking::Shake(float t, float force) {
    if (!ShakeCroutine.IsRunning()) {
        ShakeCroutine = StartCoroutine(ShakeCoroutine(t, force));
        return;
    }
    // A longer shake takes over; a shorter one can only calm the running one down.
    if (t > _t) {
        _t = t;
        _force = force;
    } else if (force < _force) {
        _force = force;
    }
}

void CameraShaking::OnDisable() {
    // The shake stops with the object; the view must not stay knocked aside.
    if (_t > 0.0f) transform()->SetLocalPosition(Vector3::zero());
    _t = 0.0f;
}

Sequence CameraShaking::ShakeCoroutine(float t, float force) {
    _t = t;
    _force = force;
    while (_t > 0.0f) {
        Vector3 p = transform()->localPosition();
        float x = Random::Range(-_force, _force);
        float y = Random::Range(-_force, _force);
        transform()->SetLocalPosition(Vector3(x, y, p.z));
        _t -= Time::deltaTime;
        co_await NextFrame();
    }
    transform()->SetLocalPosition(Vector3::zero());
    ShakeCroutine = {};
}
