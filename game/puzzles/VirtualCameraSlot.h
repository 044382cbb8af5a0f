#pragma once
// Puts the virtual camera on its object into the game manager's camera list at `index` (0 the
// player's view, 1 the death view, 2 the library event view, 3 the outro view), so a template
// that brings a camera wires it wherever it is placed. A camera the scene configured for that
// place keeps it.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class VirtualCameraSlot : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<VirtualCameraSlot>& t);
    int index = 0;

    // On the first frame: every manager has woken by then.
    void Start() override;
};
