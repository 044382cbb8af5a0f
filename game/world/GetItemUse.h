#pragma once
// An equipment pick-up: the camera, the flashlight, the ghost meter or the crystal ball lying
// in the house. Using it unlocks that piece for the rest of the game, tells the player which
// key takes it out, and takes the pick-up out of the world.
#include "world/InteractionObjects.h"

class GetItemUse : public ExpandObject {
public:
    static void Reflect(exposure::TypeBuilder<GetItemUse>& t);
    // Which piece it unlocks: one of the four is set on each pick-up.
    bool mCamera = false;
    bool mFlash = false;
    bool mMeter = false;
    bool mCrystal = false;
    bool showTip = false;  // not read

    // The held item does not matter. False while its gate (when it has one) says not yet.
    bool Func(const std::string& name) override;
    void ItemActive();
    void Hide();

protected:
    void Init() override;
};
