/*
 * Calls one of two flow steps, picked by the action string, the first time the player's collider
 * enters. Start reports any other string, and the trigger then does nothing.
 */
#include "puzzles/FlowShortcut.h"

#include "core/RequiredReferences.h"
#include "engine/physics/Collider.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"

using namespace exposure;

EXPOSURE_REGISTER(FlowShortcut)

void FlowShortcut::Reflect(TypeBuilder<FlowShortcut>& t) { t.Field("action", &FlowShortcut::action); }

void FlowShortcut::Start() {
    if (action != "GameEnd" && action != "ActiveGhostBlack")
        Log::Error("{0}: FlowShortcut.action '{1}' is neither GameEnd nor ActiveGhostBlack", ObjectPath(this), action);
}

void FlowShortcut::OnTriggerEnter(Collider* other) {
    if (fired || !other || !other->CompareTag("PlayerCollision")) return;
    if (action == "GameEnd") {
        GameManager* gm = GameManager::Instance.get();
        // fired is not yet set, so a later entry tries again once the manager exists.
        if (!gm) return;
        fired = true;
        gm->GameEnd();
    } else if (action == "ActiveGhostBlack") {
        EventManager* hub = EventManager::instance.get();
        if (!hub) return;
        // Set before the call, so an entry during it cannot start the step twice.
        fired = true;
        hub->ActiveGhostBlack();
    }
}
