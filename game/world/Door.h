#pragma once
// A hinged door. The wheel swings it by hand, the function input opens or closes it in one
// motion, a locked one rattles; every opening, closing and rattle is a noise the ghost may hear.
// The scene object is the hinge: the leaf's solid BoxCollider hangs off it to the right of the
// hinge (AchorisLeftDoor) or to the left, and the door turns about its own vertical axis.
#include <string>

#include "world/InteractionObjects.h"

namespace exposure {
class BoxCollider;
class CharacterController;
class Collider;
}  // namespace exposure

class Door : public InteractionObjects {
public:
    static void Reflect(exposure::TypeBuilder<Door>& t);

    bool AchorisLeftDoor = true;
    bool OpenCloseCheck = false;
    float defaultY = 0.0f;  // degrees, the closed world yaw
    float maxY = 90.0f;     // degrees, the opening angle (0..179)
    bool isLocked = false;
    float lockDeleyTime = 0.5f;  // s, between two locked rattles
    std::string soundName;       // optional suffix of the door's sounds ("DoorOpen_<soundName>")
    float soundRadius = 5.0f;    // m
    int16_t rotateMul = 1;
    int16_t frontBackMul = 1;
    int16_t wheelDic = 1;
    exposure::Ref<exposure::BoxCollider> collider_Default;
    exposure::Coroutine CloseCroutine;
    exposure::Coroutine OpenCroutine;
    exposure::Vector3 right;
    bool checkPlayerCollsion = false;
    exposure::Coroutine lockDelayCroutine;

    bool GrabOn(exposure::Transform*) override { return false; }
    bool GrabOff(exposure::Vector3 position, exposure::Vector3 force) override;
    bool Func() override;
    void Func(float v) override;
    using InteractionObjects::Func;
    // True (with the rattle and its noise) while the door is locked.
    virtual bool LockCheck();
    // A door the player opened is slammed shut in one motion (a scene closing it on them);
    // one left closed stays as it is.
    void SlamShut();

    void OnTriggerEnter(exposure::Collider* other) override;
    void OnTriggerExit(exposure::Collider* other) override;
    void OnDisable() override;

    bool CollisionWithPlayer();
    void CheckFrontBack();
    // The yaw is within a degree of the closed one.
    bool IsClosed() const;

protected:
    void Init() override;

private:
    exposure::Sequence OpenDoorCroutine();
    exposure::Sequence CloseDoorCroutine();
    exposure::Sequence LockDelayCroutine();
    void StopMotions();
    // The world yaw of the door fully open to `side` (the sign of the swing): a degree short of maxY.
    float OpenYaw(int side) const;
    void PlayDoorSound(const char* name) const;
    void RaiseNoise();
    // The door turned to `rotation` would cut into the player's capsule, deeper than it does
    // now: a swing that would shove the player (maybe through a wall) stops instead.
    bool WouldMeetPlayer(exposure::Quaternion rotation);
    exposure::CharacterController* Player();
    float PlayerClearance(exposure::Quaternion rotation, const exposure::CharacterController& player) const;

    exposure::Ref<exposure::BoxCollider> _contactVolume;
    // The player's contact volume overlaps both the trigger volume and the solid leaf, and
    // leaves the leaf whenever it is switched off for a swing: each overlap is counted.
    int _playerContacts = 0;
    exposure::Ref<exposure::CharacterController> _player;
};

// A door that also speaks a story line when it is found locked.
class DoorShowLine : public Door {
public:
    static void Reflect(exposure::TypeBuilder<DoorShowLine>& t);
    std::string Key;  // key in table "Story"
    std::string txt;

    bool LockCheck() override;
};
