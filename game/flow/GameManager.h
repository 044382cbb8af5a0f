#pragma once
// The game scene's play-through: souls counted at the start, tutorial or straight start,
// intro steps, ascensions, the clear time, chances, freezing and the virtual cameras.
#include <functional>
#include <vector>

#include "core/SingletonBehaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class VirtualCamera;
}
class IntroSystem;

// Chances a play-through starts with.
inline constexpr int kStartingChances = 3;

// The first manager keeps the job; destroying any one clears the registration (and destroys
// the registered one) so the next game scene registers its own.
class GameManager : public SingletonBehaviour<GameManager, DuplicatePolicy::KeepFirst, ReleasePolicy::DestroyRegistered> {
public:
    static void Reflect(exposure::TypeBuilder<GameManager>& t);
    static inline exposure::Ref<GameManager>& Instance = _instance;

    bool DontUseCamera = false;
    bool DontUseFlashLight = false;
    bool DontUseGhostBall = false;
    bool DontUseGhostMeter = false;
    bool GameStarted = false;
    bool DontMove = false;
    bool FrozenGame = false;
    std::vector<exposure::Ref<exposure::VirtualCamera>> virtualCamera;
    // The tutorial and the outro act on the flow's broadcasts (flow/FlowEvents.h); the flow
    // keeps them only to switch their objects on and off. Optional: a scene without them plays.
    exposure::Ref<exposure::Behaviour> cs_Tutorial;
    exposure::Ref<IntroSystem> cs_IntroSystem;  // optional
    exposure::Ref<exposure::Behaviour> cs_Outro;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void GameStart(bool tutorial);
    void TutorialStart();
    void SkipTutorial();
    void SetIntroStep(int step);
    void Ascention();
    void GameEnd();
    // Stops the game clock; `action` (when given) runs once at the next unfreeze.
    void FrozenOnGame(std::function<void()> action);
    void FrozenOffGame();
    void CursorShow();
    void CursorHide();
    int CountingChance();
    int RemainChance() const { return _remainChance; }
    int GetRemainSouls() const { return _allSoulsCount - _ascendedSoul; }
    float GetRemainSoulsRatio() const;
    void CameraChange(int num);

private:
    exposure::Sequence StartCroutine();
    std::function<void()> action_frozen;
    int _remainChance = kStartingChances;
    int _ascendedSoul = 0;
    int _allSoulsCount = 0;
};
