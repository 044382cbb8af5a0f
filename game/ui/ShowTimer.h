#pragma once
// A trigger volume that shows the difficulty and the time played as a notice, once.
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class ShowTimer : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<ShowTimer>& t);
    void OnTriggerEnter(exposure::Collider* other) override;

    // The notice for a difficulty (0..2) and a play time in seconds.
    static std::string TimerText(int difficulty, float seconds);
};
