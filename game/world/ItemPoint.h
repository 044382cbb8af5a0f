#pragma once
// The equipment slots in the player's hand: which detector is out. For now only the slot
// number and the toggle the controller's item keys call; the detectors themselves come with
// the items' work.
#include <cstdint>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class ItemPoint : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<ItemPoint>& t);
    int16_t _equipItem = -1;  // -1 nothing, 1 ghost meter, 2 crystal ball

    // Toggles detector `num` (1 ghost meter, 2 crystal ball); always true.
    bool Equip(int num);
    int16_t EquipItemNumber() const { return _equipItem; }
};
