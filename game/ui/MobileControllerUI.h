#pragma once
// The touch controls of phones. For now only the item buttons the game flow hides; the
// rest of the touch layer comes with the player input work.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class MobileControllerUI : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<MobileControllerUI>& t);
    exposure::Ref<exposure::GameObject> V;    // the camera
    exposure::Ref<exposure::GameObject> One;  // the ghost meter
    exposure::Ref<exposure::GameObject> Two;  // the crystal ball

    void Awake() override;
    // Items start locked, so their buttons stay hidden until picked up.
    void AllDeactiveItem();
};
