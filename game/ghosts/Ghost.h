#pragma once
// The hunting ghost. Every frame it picks its goal by a fixed priority: the player in sight,
// a playing music box, the last noise it heard, a patrol point inside or outside the house.
// It walks an invisible navigation agent; the body it shows (GhostEffect) follows in jumps.
// The pursuit is a small state machine: entering a state sets its stay at the goal, leaving
// it drops that stay.
#include <array>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class NavMeshAgent;
}
class GhostEffect;

class Ghost : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<Ghost>& t);

    // The pursuits, in the order of `chaseState`.
    enum class Pursuit { None = -1, Player = 0, GlobalSound = 1, LocalSound = 2, Patrol = 3 };

    float chaseTheta = 60.0f;  // half-angle of the view cone, degrees
    float chaseRange = 10.0f;
    float chaseDeadRange = 1.5f;
    float researchTime = 0.05f;
    float applyResearchTime = 0.0f;
    float playerChaseDelayTime = 2.0f;
    float localSoundChaseDelayTime = 1.0f;
    float traversalChaseDelayTime = 3.0f;
    float visualUpdateDistancePlayer = 2.0f;
    float visualUpdateDistanceMovement = 3.0f;
    float applyVisualUpdateRate = 0.0f;
    exposure::Vector3 targetPosition;
    std::array<bool, 4> chaseState{};
    float chaseDelayTime = 0.0f;
    exposure::Ref<GhostEffect> ghostEffect;
    exposure::Ref<exposure::NavMeshAgent> nav;
    exposure::Vector3 beforePosition_global;
    // What hides the player from the ghost's eyes (walls, floors; triggers never do).
    int sightBlockers = 1;  // layer "Default"
    float eyeHeight = 1.5f;

    void Awake() override;
    void Update() override;

    // Places the ghost at `position` and lets it loose.
    void Activation(exposure::Vector3 position);
    // A soul has ascended and the game goes on: the ghost gets faster.
    void AscensededSoul();

    Pursuit pursuit() const { return _pursuit; }
    // Players it has caught (the run report's deaths).
    int catches() const { return _catches; }
    // Whether the ghost sees the player now (and catches one within its kill range).
    bool SightTest();

private:
    bool SightOfPlayer();
    bool GlobalSound();
    bool LocalSound();
    void Patrol();
    bool Arrival(Pursuit p);
    void BodyUpdate(bool chasingPlayer);

    void SetPursuit(Pursuit p);
    void Enter(Pursuit p);
    void Leave(Pursuit p);

    Pursuit _pursuit = Pursuit::None;
    int _catches = 0;
};
