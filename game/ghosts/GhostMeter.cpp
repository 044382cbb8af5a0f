#include "ghosts/GhostMeter.h"

using namespace exposure;

EXPOSURE_REGISTER(GhostMeter)
EXPOSURE_REGISTER(GhostCrystalBall)

namespace {
// Taken out or put away in the hand: for now only whether it works.
bool Work(EquipAutoObject& item, bool on) {
    item.GRAB = on;
    return true;
}
}  // namespace

void GhostMeter::Reflect(TypeBuilder<GhostMeter>& t) { t.Base<EquipAutoObject>(); }
bool GhostMeter::GrabOn(Transform*) { return Work(*this, true); }
bool GhostMeter::GrabOff(Vector3, Vector3) { return Work(*this, false); }

void GhostCrystalBall::Reflect(TypeBuilder<GhostCrystalBall>& t) { t.Base<EquipAutoObject>(); }
bool GhostCrystalBall::GrabOn(Transform*) { return Work(*this, true); }
bool GhostCrystalBall::GrabOff(Vector3, Vector3) { return Work(*this, false); }
