#pragma once
// The death scares: one for the ghost (white), one for the black ghost. For now each plays as
// a held beat that fades to black and runs its end action; the staged figures come with the
// death sequence's work.
#include <functional>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class DeadScene : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<DeadScene>& t);
    bool endDeadScene = true;

    void PaintWhite(std::function<void()> EndAction);
    void PaintBlack(std::function<void()> EndAction);

private:
    exposure::Sequence PaintCroutine(std::function<void()> EndAction, float seconds);
};
