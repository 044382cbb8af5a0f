#pragma once
// The hunting ghost. Only what the game flow and the event hub call for now; the pursuit
// itself comes with the ghost work.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class NavMeshAgent;
}

class Ghost : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<Ghost>& t);

    void Awake() override;

    // Places the ghost at `position` and lets it loose.
    void Activation(exposure::Vector3 position);
    // A soul has ascended and the game goes on: the ghost gets faster.
    void AscensededSoul();

private:
    exposure::Ref<exposure::NavMeshAgent> _agent;
};
