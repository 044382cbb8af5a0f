#pragma once
// The tutorial room's opening. For now it announces its start and removes itself on a skip;
// the opening sequence comes with the tutorial work.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class Tutorial : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<Tutorial>& t);
    void Awake() override;
    void TutorialStart();
    void Skip();
};
