#pragma once
// The intro's objects the player handles: the camera gimbal lying at the entrance, the locked
// main doors, and the door at the end of the corridor that something answers.
#include <memory>

#include "world/InteractionObjects.h"

namespace exposure {
class AudioClip;
class AudioSource;
class BoxCollider;
}  // namespace exposure

// Picked up the first time, it starts the intro's walk; dropped, it goes back where it belongs.
class Gimbal : public InteractionObjects {
public:
    static void Reflect(exposure::TypeBuilder<Gimbal>& t);
    exposure::Ref<exposure::Transform> parent;  // optional: where it returns after a drop
    bool successStep = false;

    bool GrabOn(exposure::Transform* holder) override;
    bool GrabOff(exposure::Vector3 position, exposure::Vector3 force) override;

private:
    exposure::Sequence ReturnCroutine();
};

// The front doors: locked, they only rattle. The second try gives up on them.
class MainDoor : public ExpandObject {
public:
    static void Reflect(exposure::TypeBuilder<MainDoor>& t);
    exposure::Ref<exposure::GameObject> left_Door;
    exposure::Ref<exposure::GameObject> right_Door;
    int32_t tryNum = 0;
    bool canTry = true;
    exposure::Ref<exposure::AudioSource> Source;  // optional: the rattle (else the one on this object)

    void Start() override;
    bool Func(const std::string& name) override;

private:
    exposure::Sequence ShakeDoor();
};

// The corridor's last door: locked, and the first try wakes what is behind it.
class Step9 : public ExpandObject {
public:
    static void Reflect(exposure::TypeBuilder<Step9>& t);
    exposure::Ref<exposure::GameObject> go_Target;
    exposure::Ref<exposure::GameObject> go_Goul1;
    exposure::Ref<exposure::GameObject> go_Goul2;
    std::shared_ptr<exposure::AudioClip> clip_Locked;       // optional
    exposure::Ref<exposure::BoxCollider> col_TutorialDoor;  // optional: switched off with this step
    exposure::Ref<exposure::AudioSource> source;
    bool activation = false;

    void OnEnable() override;
    void Start() override;
    bool Func(const std::string& name) override;

private:
    exposure::Sequence ActionCroutine();
};
