#pragma once
// The equipment slots in the player's hand: the ghost meter or the crystal ball is out, never
// both. The controller's item keys toggle them; the player fainting or dying puts both away.
#include <cstdint>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Animator;
}
class EquipAutoObject;

class ItemPoint : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<ItemPoint>& t);
    exposure::Ref<EquipAutoObject> ghostMeter;        // required
    exposure::Ref<EquipAutoObject> ghostCrystalball;  // required
    int16_t _equipItem = -1;                          // -1 nothing, 1 ghost meter, 2 crystal ball
    exposure::Ref<exposure::Animator> anim;           // the hand's animator (optional)

    void Start() override;

    // Toggles detector `num` (1 ghost meter, 2 crystal ball), switching straight from the
    // other one; always true.
    bool Equip(int num);
    int16_t EquipItemNumber() const { return _equipItem; }

private:
    exposure::Sequence StartUp();
    exposure::Coroutine _unEquip;  // the pending hide after "UnEquip"
    exposure::Sequence UnEquipLater(int num);
    void Reset();
    void Show(int index);
    void Hide(int index);
    EquipAutoObject* Detector(int index) const;
};
