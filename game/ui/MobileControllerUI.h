#pragma once
// The touch controls of phones. For now only the item buttons the game flow hides; the
// rest of the touch layer comes with the player input work.
#include "core/SingletonBehaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "ui/UI.h"

// A newer touch layer replaces the registered one (which is destroyed).
class MobileControllerUI : public SingletonBehaviour<MobileControllerUI, DuplicatePolicy::ReplaceOld, ReleasePolicy::ClearOwn,
                                                     RegisterAt::Awake, &CustomUI::UI::mobileControllerUI> {
public:
    static void Reflect(exposure::TypeBuilder<MobileControllerUI>& t);
    exposure::Ref<exposure::GameObject> V;    // the camera
    exposure::Ref<exposure::GameObject> One;  // the ghost meter
    exposure::Ref<exposure::GameObject> Two;  // the crystal ball

    void Awake() override;
    // Items start locked, so their buttons stay hidden until picked up.
    void AllDeactiveItem();
};
