#pragma once
// The intro's trigger volumes along the path through the mansion's entrance: each answers only
// the player, plays its little scene and hands the intro on to its next step.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class AudioSource;
class Collider;
}  // namespace exposure
class Door;

// The player walking in is all these wait for.
class IntroTrigger : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<IntroTrigger>&) {}
    void OnTriggerEnter(exposure::Collider* other) override;

protected:
    virtual void PlayerEntered() = 0;
    // The volume of a single-use trigger stops reporting.
    void DisableOwnCollider();
};

// The porch: being there is enough to go on (every time).
class NewBehaviourScript : public IntroTrigger {
public:
    static void Reflect(exposure::TypeBuilder<NewBehaviourScript>& t);

protected:
    void PlayerEntered() override;
};

// A side door swings open by itself the first time the player comes near.
class TriggerOpenDoor : public IntroTrigger {
public:
    static void Reflect(exposure::TypeBuilder<TriggerOpenDoor>& t);
    exposure::Ref<exposure::GameObject> obj_right;  // the door leaf
    bool isActive = false;

    void Start() override;

protected:
    void PlayerEntered() override;

private:
    exposure::Sequence PlayTriggerCroutine();
};

// Inside: the door slams behind the player and lightning fills the window.
class Step3 : public IntroTrigger {
public:
    static void Reflect(exposure::TypeBuilder<Step3>& t);
    exposure::Ref<exposure::GameObject> obj_rightDoor;
    exposure::Ref<exposure::GameObject> go_lightning;

    void Start() override;

protected:
    void PlayerEntered() override;
};

class Step4 : public IntroTrigger {
public:
    static void Reflect(exposure::TypeBuilder<Step4>& t);

protected:
    void PlayerEntered() override;
};

// The hall's doors bang shut and the player is made to look at what waits there.
class Step5 : public IntroTrigger {
public:
    static void Reflect(exposure::TypeBuilder<Step5>& t);
    exposure::Ref<Door> door_left;
    exposure::Ref<Door> door_right;
    exposure::Ref<exposure::GameObject> go_Target;

    void Start() override;

protected:
    void PlayerEntered() override;

private:
    exposure::Sequence RotateCroutine();
};

// A pause, two lines and a sigh, then the first hint of what the house wants.
class Step6 : public IntroTrigger {
public:
    static void Reflect(exposure::TypeBuilder<Step6>& t);

protected:
    void PlayerEntered() override;

private:
    exposure::Sequence ActionCroutine();
    bool _entered = false;  // its volume goes off too, but only from the next physics step
};

// Music somewhere in the house, and then silence.
class Step7 : public IntroTrigger {
public:
    static void Reflect(exposure::TypeBuilder<Step7>& t);
    exposure::Ref<exposure::AudioSource> source_Soul;  // optional: a second sound that falls silent
    bool active = false;

protected:
    void PlayerEntered() override;

private:
    exposure::Sequence ActionCroutine();
};

// Something in the air of the corridor: the player is held and made to look at it.
class Step8 : public IntroTrigger {
public:
    static void Reflect(exposure::TypeBuilder<Step8>& t);
    exposure::Ref<exposure::GameObject> go_Air;
    exposure::Ref<exposure::GameObject> go_Target;
    exposure::Ref<exposure::GameObject> go_HeartBeat;
    exposure::Ref<exposure::GameObject> go_Block;  // optional: closes the way back

    void Start() override;

protected:
    void PlayerEntered() override;

private:
    exposure::Sequence ActionCroutine();
    bool _entered = false;  // its volume goes off too, but only from the next physics step
};
