#pragma once
// The contract of every object the player can aim at, pick up, carry, throw, use or operate.
// The first-person controller is its one driver: it calls GrabOn on the grab input, GrabOff on
// a drop, throw or used item, the Func overloads on the function and wheel inputs, and reads
// TYPE and the pivot for the interaction cursor.
//
// The four families fix the kind for whole groups of objects: GlobalSound (objects that play
// by themselves and are heard house-wide, music boxes), ExpandObject (fixtures used where they
// stand), EquipAutoObject (equipment the slots put into the hand), GetObject (items used with
// the function input). ActiveToGrab and ThrowingObject are ready-made carryable props, and
// ObjectCollsion makes any physics prop audible when it hits something.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/DataSet.h"
#include "flow/EventManager.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "ui/ItemShowText.h"

namespace exposure {
class AudioClip;
class AudioSource;
class Rigidbody;
struct Collision;
}  // namespace exposure
class ProgressObject;

enum class InteractionType : int32_t { Throwing = 0, Get = 1, Self = 2, Expand = 3, Continues = 4, EquipAuto = 5, None = -1 };
// Not configured per object (each class's Init sets it), so it has no names for the loader.

class InteractionObjects : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<InteractionObjects>& t);

    std::string NAME = "EnterTheItemName";
    InteractionType TYPE = InteractionType::Throwing;
    bool GRAB = false;
    exposure::Vector3 offset;           // held: local position under the hold point is -offset
    exposure::Vector3 offset_rotation;  // held: local Euler angles, degrees
    std::vector<exposure::Ref<exposure::GameObject>> Childs;  // parts whose layer follows ours
    LayerType MyLayer = LayerType::Object;
    exposure::Ref<exposure::Transform> Parent;  // optional: where a released object goes
    exposure::Ref<exposure::Transform> PivotObject;
    exposure::Ref<exposure::Rigidbody> Rigidbody;
    // optional: the gate that says whether this object may be used yet (set by the gate itself)
    exposure::Ref<ProgressObject> _progressObject;

    void Start() override { Init(); }

    virtual bool Func() { return false; }
    virtual bool Func(const std::string& name);
    virtual void Func(float v);
    virtual bool GrabOn(exposure::Transform* parent);
    virtual bool GrabOff(exposure::Vector3 position, exposure::Vector3 force);

    InteractionType GetInteractionType() const { return TYPE; }
    exposure::Vector3 GetPivotPosition() const;
    void SetProgress(ProgressObject* _po);

protected:
    virtual void Init();
    // The object's own layer (MyLayer) on it and its Childs, or `layer` when given.
    void ApplyLayer(int layer);
};

// Plays by itself once set going and is heard all over the house (music boxes). Every one gets
// a serial behind its NAME so the hub can tell two of the same kind apart.
class GlobalSound : public InteractionObjects {
public:
    static void Reflect(exposure::TypeBuilder<GlobalSound>& t);
    // Counts for the whole run, across scene loads, so names never repeat.
    static inline int32_t NUMBERING = 0;
    exposure::Ref<exposure::AudioSource> _source;

    ObjectInfo GetObjectInfo() const;

protected:
    void Init() override;
};

// A fixture operated where it stands with the held item's NAME (or nothing).
class ExpandObject : public InteractionObjects {
public:
    static void Reflect(exposure::TypeBuilder<ExpandObject>& t);
    std::string TargetObjectName = "Self";
    bool Func(const std::string& name) override = 0;
    // True when the fixture needs no item, or `_targetName` is exactly the item it needs.
    bool IsInteract(const std::string& _targetName) const;

protected:
    void Init() override;
};

// Equipment that an equipment slot puts into the hand; hidden until then.
class EquipAutoObject : public InteractionObjects {
public:
    static void Reflect(exposure::TypeBuilder<EquipAutoObject>& t);
    float duration = 15.0f;     // usage budget, s
    float applyDuration = 0.0f;  // what is left of it
    bool Func() override { return false; }

protected:
    void Init() override;
};

// An item used with the function input, from the hand or where it lies.
class GetObject : public InteractionObjects {
public:
    static void Reflect(exposure::TypeBuilder<GetObject>& t);
    bool Func() override = 0;

protected:
    void Init() override;
};

// A carryable prop that shows extra parts only while it is held (a lit wick, an open lid).
class ActiveToGrab : public InteractionObjects {
public:
    static void Reflect(exposure::TypeBuilder<ActiveToGrab>& t);
    std::vector<exposure::Ref<exposure::GameObject>> go_willActive;
    ItemShowText itemShowText;  // shown when it is picked up

    bool GrabOn(exposure::Transform* parent) override;
    bool GrabOff(exposure::Vector3 position, exposure::Vector3 force) override;
    void ChildsActive(bool _bool);

protected:
    void Init() override;
};

// A carryable prop: its landings are noises the ghost may hear.
class ThrowingObject : public InteractionObjects {
public:
    static void Reflect(exposure::TypeBuilder<ThrowingObject>& t);
    exposure::Ref<exposure::AudioSource> audioSource;
    bool timeOut = false;
    float distance = 5.0f;  // m, reach of its impact noise
    ItemShowText itemShowText;  // shown when it is picked up

    bool GrabOn(exposure::Transform* parent) override;
    bool Func() override { return false; }
    void OnCollisionEnter(const exposure::Collision& collision) override;
    void TimeOut() { timeOut = false; }

protected:
    void Init() override;
};

// Makes a physics prop audible (and heard by the ghost) when it hits something. Props settling
// at load stay quiet when SoundDelay is set.
class ObjectCollsion : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<ObjectCollsion>& t);
    exposure::Ref<exposure::AudioSource> _source;
    float Distance = 3.0f;  // m, reach of the noise and of the sound
    std::shared_ptr<exposure::AudioClip> clip;  // optional: else the source's own clip
    bool SoundDelay = true;
    bool CanPlay = false;

    void Start() override;
    void OnCollisionEnter(const exposure::Collision& collision) override;
    void PlaySound();
    void SoundTimeOut() { CanPlay = true; }
};
