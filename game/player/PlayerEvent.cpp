#include "player/PlayerEvent.h"

#include "flow/FlowEvents.h"

#include "flow/GameManager.h"

using namespace exposure;

EXPOSURE_REGISTER(PlayerEvent)

namespace {
constexpr float kFullBattery = 100.0f;
}  // namespace

void PlayerEvent::Reflect(TypeBuilder<PlayerEvent>&) {}

void PlayerEvent::Awake() {
    SingletonBehaviour::Awake();
    isDead = false;
    FlowEvents& events = FlowEvents::Get();
    events.Action_PlayerOutOfPlay.Add(this, [this] { isDead = true; });
    events.Action_PlayerFaint.Add(this, &PlayerEvent::PlayerFaint);
    events.Action_CameraBatteryRestore.Add(this, [this] {
        camBattery = kFullBattery;
        camPermanentDamage = 0.0f;
    });
    events.Action_PlayerStop.Add(this, [this] {
        StopPlayerAnimation();
        Action_Init.Invoke();
    });
    events.Action_QueryPlayTimer.Add(this, &PlayerEvent::AnswerPlayTimer);
}

void PlayerEvent::OnDestroy() { SingletonBehaviour::OnDestroy(); }

void PlayerEvent::AnswerPlayTimer(PlayTimerQuery& query) {
    // Only the registered player's clock counts.
    if (!isRegistered()) return;
    query.answered = true;
    query.seconds = Timer;
}

void PlayerEvent::Update() {
    // Play time counts real seconds of the main game, frozen screens included.
    if (GameManager* gm = GameManager::Instance.get(); gm && gm->GameStarted) Timer += Time::unscaledDeltaTime;
}

Vector3 PlayerEvent::GetPosition() const { return transform()->position(); }

void PlayerEvent::PlayerFaint(std::function<void()> action) {
    isDead = true;
    Action_Init.Invoke();
    // The controller's faint and wake-up animation plays in between once it exists; until
    // then the player wakes at once.
    if (action) action();
}

void PlayerEvent::StopPlayerAnimation() {
    // Forwards to the controller's idle pose; nothing to stop while the player has no controller.
}
