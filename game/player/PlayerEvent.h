#pragma once
// The player's state beside the controller: camera battery, pictures, breath, monster sense,
// faint, death and the play timer. The members here are the ones the game spine calls; the
// player's own behaviour arrives with the player work.
#include <functional>

#include "core/SingletonBehaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

struct PlayTimerQuery;

// A newer player replaces the registered one (which is destroyed).
class PlayerEvent : public SingletonBehaviour<PlayerEvent, DuplicatePolicy::ReplaceOld> {
public:
    static void Reflect(exposure::TypeBuilder<PlayerEvent>& t);
    static inline exposure::Ref<PlayerEvent>& instance = _instance;
    // Resets the player's equipment and HUD.
    static inline exposure::Action<> Action_Init;

    bool isDead = false;
    float camBattery = 100.0f;
    float camPermanentDamage = 0.0f;
    float Timer = 0.0f;  // real seconds since the main game started

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    exposure::Vector3 GetPosition() const;
    // Faints and wakes the player, then runs `action`.
    void PlayerFaint(std::function<void()> action);
    void StopPlayerAnimation();

private:
    void AnswerPlayTimer(PlayTimerQuery& query);
};
