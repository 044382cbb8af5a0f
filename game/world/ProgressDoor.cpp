/*
 * Puts a gate before both ways of using a door: the plain use and the wheel reach Door only once
 * the manager's ActionObject returns true, and without a manager neither does.
 */
#include "world/ProgressDoor.h"

#include "core/RequiredReferences.h"
#include "world/ProgressObject.h"

using namespace exposure;

EXPOSURE_REGISTER(ProgressDoor)

void ProgressDoor::Reflect(TypeBuilder<ProgressDoor>& t) { t.Base<Door>().Field("manager", &ProgressDoor::manager); }

void ProgressDoor::Start() {
    Door::Start();
    RequireReferences(this, {{"manager", manager}});
}

bool ProgressDoor::Allowed() { return manager && manager->ActionObject(); }

bool ProgressDoor::Func() { return Allowed() && Door::Func(); }

void ProgressDoor::Func(float v) {
    if (manager && manager->completed) {
        Door::Func(v);
        return;
    }
    // Each turn of the wheel would ask again; one answer (and notice) per rattle's time.
    if (Time::time < _nextWheelAsk) return;
    // Set before asking, so a refusal starts the wait as well.
    _nextWheelAsk = Time::time + lockDeleyTime;
    if (Allowed()) Door::Func(v);
}
