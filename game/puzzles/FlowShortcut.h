#pragma once
// A demo aid: a trigger volume that, when the player walks in, skips ahead in the game's flow
// once — to the ending ("GameEnd") or to the black ghost's waking ("ActiveGhostBlack") — so a
// small house can show what a whole play-through leads to.
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Collider;
}

class FlowShortcut : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<FlowShortcut>& t);
    std::string action = "GameEnd";
    bool fired = false;

    void Start() override;
    void OnTriggerEnter(exposure::Collider* other) override;
};
