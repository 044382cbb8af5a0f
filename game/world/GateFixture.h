#pragma once
// A fixture that is one step of a task the house sets: a candle to light, a lever to pull, a
// bell to ring. Used once; while its step is not due (its gate refuses, or the task it waits
// for is not finished) it refuses and the gate tells the player what to do first.
#include "world/InteractionObjects.h"

class ProgressObjectManager;

class GateFixture : public ExpandObject {
public:
    static void Reflect(exposure::TypeBuilder<GateFixture>& t);
    std::vector<exposure::Ref<exposure::GameObject>> go_done;    // shown once used (a flame)
    std::vector<exposure::Ref<exposure::GameObject>> go_undone;  // hidden once used
    exposure::Ref<exposure::Transform> tf_Moving;  // optional: swings to m_DoneRotation when used
    exposure::Vector3 m_DoneRotation;             // local Euler angles, degrees
    exposure::Ref<exposure::AudioSource> _source;  // optional: plays once when used
    // optional: a whole task that must be finished first (all its steps done)
    exposure::Ref<ProgressObjectManager> cs_RequiredManager;
    bool done = false;

    bool Func(const std::string& name) override;

protected:
    void Init() override;

private:
    void ShowState();
};
