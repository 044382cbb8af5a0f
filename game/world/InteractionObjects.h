#pragma once
// The contract of every object the player can aim at, pick up, carry, throw, use or operate.
// The first-person controller is its one driver: it calls GrabOn on the grab input, GrabOff on
// a drop, throw or used item, the Func overloads on the function and wheel inputs, and reads
// TYPE and the pivot for the interaction cursor.
//
// For now the base, the Expand family's IsInteract and the carryable ThrowingObject; the other
// families (sounds, equipment, pick-ups) come with the world objects' work.
#include <string>
#include <vector>

#include "core/DataSet.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class AudioSource;
class Rigidbody;
struct Collision;
}  // namespace exposure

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

    void Start() override { Init(); }

    virtual bool Func() { return false; }
    virtual bool Func(const std::string& name);
    virtual void Func(float v);
    virtual bool GrabOn(exposure::Transform* parent);
    virtual bool GrabOff(exposure::Vector3 position, exposure::Vector3 force);

    InteractionType GetInteractionType() const { return TYPE; }
    exposure::Vector3 GetPivotPosition() const;

protected:
    virtual void Init();
    // The object's own layer (MyLayer) on it and its Childs, or `layer` when given.
    void ApplyLayer(int layer);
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

// A carryable prop: its landings are noises the ghost may hear.
class ThrowingObject : public InteractionObjects {
public:
    static void Reflect(exposure::TypeBuilder<ThrowingObject>& t);
    exposure::Ref<exposure::AudioSource> audioSource;
    bool timeOut = false;
    float distance = 5.0f;  // m, reach of its impact noise

    bool Func() override { return false; }
    void OnCollisionEnter(const exposure::Collision& collision) override;
    void TimeOut() { timeOut = false; }

protected:
    void Init() override;
};
