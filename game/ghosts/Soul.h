#pragma once
// A soul bound to the mansion. For now its position and its ascension when a picture frees it;
// the soul's own behaviour (music-box binding, fleeing, wandering) comes with the soul work.
#include "engine/core/Color.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class Soul : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<Soul>& t);
    bool Ascending = false;
    // Its glow, and what the crystal ball shows of it.
    exposure::Color SoulColor{1.0f, 1.0f, 1.0f, 1.0f};

    exposure::Vector3 GetPosition() const;
    // Not already ascending (a fleeing soul cannot ascend either, once souls flee).
    bool CanAscention() const { return !Ascending; }
    // Ascends if it can: leaves the hub's list, is counted by the game flow, lowers the camera,
    // and is gone a few seconds later.
    bool Ascention();
};
