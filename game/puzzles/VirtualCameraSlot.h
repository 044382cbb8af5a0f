#pragma once
// Puts the virtual camera on its object into the game manager's camera list at `index` (0 the
// player's view, 1 the death view, 2 the library event view, 3 the outro view), so a template
// that brings a camera wires it wherever it is placed. A camera the scene configured for that
// place keeps it.
//
// The player's virtual camera sits on the main camera itself, so while another view is live the
// main camera (and with it that virtual camera) is carried to the other view's pose. The slot
// puts it back where it stood in its rig the frame its own view is live again.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class VirtualCamera;
}

class VirtualCameraSlot : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<VirtualCameraSlot>& t);
    int index = 0;

    // On the first frame: every manager has woken by then.
    void Start() override;
    void LateUpdate() override;

private:
    exposure::Ref<exposure::VirtualCamera> _camera;
    bool _onMainCamera = false;
    bool _wasLive = false;
    exposure::Vector3 _restPosition;
    exposure::Quaternion _restRotation;
};
