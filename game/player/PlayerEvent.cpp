#include "player/PlayerEvent.h"

#include "core/GameManager.h"

using namespace exposure;

EXPOSURE_REGISTER(PlayerEvent)

void PlayerEvent::Reflect(TypeBuilder<PlayerEvent>&) {}

void PlayerEvent::Awake() {
    // A newer player replaces an older one.
    if (PlayerEvent* old = instance.get(); old && old != this) Destroy(old);
    instance = this;
    isDead = false;
}

void PlayerEvent::OnDestroy() {
    if (instance.get() == this) instance = nullptr;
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
