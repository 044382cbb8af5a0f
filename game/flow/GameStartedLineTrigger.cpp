/*
 * Turns the player's entry into a localized hint, then destroys its own object so that the hint
 * cannot repeat.
 */
#include "flow/GameStartedLineTrigger.h"

#include "flow/GameManager.h"
#include "engine/physics/Collider.h"
#include "core/LocalLanguageSetting.h"
#include "flow/FlowEvents.h"

using namespace exposure;

EXPOSURE_REGISTER(GameStartedLineTrigger)

void GameStartedLineTrigger::Reflect(TypeBuilder<GameStartedLineTrigger>& t) {
    t.Field("GameStarted", &GameStartedLineTrigger::GameStarted)
        .Field("Key", &GameStartedLineTrigger::Key)
        .Field("time", &GameStartedLineTrigger::time);
}

void GameStartedLineTrigger::OnTriggerEnter(Collider* other) {
    if (!other || !other->CompareTag("Player")) return;
    // Crossed during the tutorial or intro: stay in place and fire on a later crossing.
    GameManager* gm = GameManager::Instance.get();
    // A missing manager counts as not started, so the trigger waits; with the field off, it fires
    // at the first crossing whatever the manager's state.
    if (GameStarted && !(gm && gm->GameStarted)) return;
    FlowEvents::Get().Action_ShowLine.Invoke(LocalLanguageSetting::Instance().GetLocalText("Tip", Key), time);
    Destroy(gameObject());
}
