#pragma once
// What the game flow and the event hub tell the rest of the game. The flow (GameManager,
// EventManager, IntroSystem) never includes a gameplay header: the systems that must act on a
// step of the play-through subscribe here, when they wake, and the flow raises the broadcast.
// One per world, like every service, so a test starts with no subscribers.
#include <functional>
#include <string>

#include "engine/core/Action.h"
#include "engine/core/Vector.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Subsystem.h"

// Filled by whoever keeps the play timer (the player state) when the flow asks for it.
struct PlayTimerQuery {
    bool answered = false;
    float seconds = 0.0f;
};

class FlowEvents : public exposure::Subsystem {
public:
    using Subsystem::Subsystem;
    // The current world's broadcasts (created on first use).
    static FlowEvents& Get();

    // --- the play-through (GameManager) ---
    // A game is started, with the tutorial or straight into the mansion (the run's record of
    // games listens; nothing in the game needs it).
    exposure::Action<bool> Action_GameStart;
    // The player is out of play (scripted scene, tutorial, faint, game won).
    exposure::Action<> Action_PlayerOutOfPlay;
    // The player faints and wakes; the action runs once awake.
    exposure::Action<std::function<void()>> Action_PlayerFaint;
    // The camera battery is back to full, with no permanent damage.
    exposure::Action<> Action_CameraBatteryRestore;
    // The touch controls hide every item button (phones).
    exposure::Action<> Action_HideItemButtons;
    exposure::Action<> Action_TutorialStart;
    exposure::Action<> Action_TutorialSkip;
    // A soul ascended and the game goes on: the ghost speeds up.
    exposure::Action<> Action_SoulAscended;
    // Every soul is free: the outro starts.
    exposure::Action<> Action_GameEnd;
    // After the outro has started: the player's animations stop and its equipment and HUD reset.
    exposure::Action<> Action_PlayerStop;
    // The intro was asked for a step (as asked: one past the last ends it).
    exposure::Action<int> Action_IntroStep;
    // The intro's last step is over: the main game starts.
    exposure::Action<> Action_IntroEnd;
    // Asks for the play timer (GameEnd stores it as the clear time).
    exposure::Action<PlayTimerQuery&> Action_QueryPlayTimer;

    // --- the event hub (EventManager) ---
    // The hunting ghost, registered by itself when it wakes: noises are heard from where it is.
    exposure::Ref<exposure::Behaviour> ghost;
    // The ghost is placed at a point and let loose.
    exposure::Action<exposure::Vector3> Action_GhostActivation;
    exposure::Action<float, float> Action_CameraShake;  // seconds, force
    // A music box is gone; the spawner may make the next one.
    exposure::Action<> Action_MusicBoxDestroy;
    // The outro ends the music boxes for good.
    exposure::Action<> Action_DestroyMusicboxSpawner;

    // --- what the flow shows and plays ---
    exposure::Action<const std::string&> Action_PlayBGM;                 // track name
    exposure::Action<const std::string&, float, bool> Action_PlayEffect;  // name, volume, overwrite
    exposure::Action<const std::string&, bool, float> Action_ShowNotice;  // text, kept, seconds
    exposure::Action<const std::string&, float> Action_ShowLine;          // text, seconds

    // --- the settings screens ---
    // A new language was applied: texts cached by their owners (the notes) are fetched again.
    exposure::Action<> Action_LanguageChanged;
};
