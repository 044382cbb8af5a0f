#pragma once
// Starts the game scene it stands in as the title's buttons would, with or without the
// tutorial, for a scene played on its own (the tutorial's demo house).
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class TutorialStarter : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<TutorialStarter>& t);
    bool tutorial = true;

    void Start() override;
};
