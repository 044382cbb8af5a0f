#include "world/ItemPoint.h"

using namespace exposure;

EXPOSURE_REGISTER(ItemPoint)

void ItemPoint::Reflect(TypeBuilder<ItemPoint>&) {}

bool ItemPoint::Equip(int num) {
    _equipItem = _equipItem == num ? int16_t{-1} : static_cast<int16_t>(num);
    return true;
}
