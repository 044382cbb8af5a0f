#pragma once
// A one-time hint line shown when the player walks into the trigger volume.
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class GameStartedLineTrigger : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<GameStartedLineTrigger>& t);
    bool GameStarted = true;  // wait for the main game before firing
    std::string Key;          // key in the "Tip" table
    float time = 5.0f;        // how long the line stays

    void OnTriggerEnter(exposure::Collider* other) override;
};
