#pragma once
// The tutorial room's last door: once the room's tasks are done it opens to the held item it
// wants, and passing it takes the player, through black, to the mansion's entrance where the
// intro begins.
#include "world/InteractionObjects.h"

class ProgressObjectManager;

class GoalDoor : public ExpandObject {
public:
    static void Reflect(exposure::TypeBuilder<GoalDoor>& t);
    exposure::Ref<ProgressObjectManager> _progressManager;  // the room's tasks, on this object
    bool activated = false;
    exposure::Ref<exposure::Transform> StartPosition;  // where the player stands in the mansion

    bool Func(const std::string& name) override;
    // The passage has run to its end (the player is in the mansion).
    bool passed() const { return _passed; }

protected:
    void Init() override;

private:
    exposure::Sequence TurnCroutine();
    exposure::Sequence PassageCroutine();
    bool _passed = false;
};
