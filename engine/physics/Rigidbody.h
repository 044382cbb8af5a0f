#pragma once
// A rigid body moves its object (and the colliders on it and its children) by simulation.
// A kinematic body is not simulated: it follows its transform, pushing dynamic bodies as it
// goes. Units: kilograms, metres per second, radians per second for angular velocity.
#include <memory>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

namespace exposure {

namespace physics_detail {
struct BodyProxy;
}

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
EXPOSURE_ENUM(ForceMode, "Force", "Acceleration", "Impulse", "VelocityChange")

class Rigidbody : public Behaviour {
public:
    Rigidbody();
    ~Rigidbody() override;
    static void Reflect(TypeBuilder<Rigidbody>& t);

    float mass() const { return _mass; }
    void SetMass(float m);
    float drag() const { return _drag; }
    void SetDrag(float d);
    float angularDrag() const { return _angularDrag; }
    void SetAngularDrag(float d);
    bool useGravity() const { return _useGravity; }
    void SetUseGravity(bool g);
    bool isKinematic() const { return _isKinematic; }
    void SetIsKinematic(bool k);
    bool freezeRotation() const { return _freezeRotation; }
    void SetFreezeRotation(bool f);

    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;
    void SetAngularVelocity(Vector3 w);

    // Force and Acceleration act over the next step; Impulse and VelocityChange at once.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

    Vector3 position() const;
    Quaternion rotation() const;
    // Kinematic bodies: move there during the next step (pushing what is in the way).
    void MovePosition(Vector3 p);
    void MoveRotation(Quaternion q);

    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    void OnEnable() override;
    void OnDisable() override;

    physics_detail::BodyProxy* proxy() const { return _proxy; }
    void SetProxy(physics_detail::BodyProxy* p) { _proxy = p; }

private:
    friend class PhysicsSystem;
    // State kept while the body is not in a world (and read when it joins).
    Vector3 _pendingVelocity;
    Vector3 _pendingAngularVelocity;
    Vector3 _pendingForce, _pendingTorque;  // Force-mode sums, applied at the next step
    void Changed();
    float _mass = 1.0f;
    float _drag = 0.0f;
    float _angularDrag = 0.05f;
    bool _useGravity = true;
    bool _isKinematic = false;
    bool _freezeRotation = false;
    physics_detail::BodyProxy* _proxy = nullptr;
};

}  // namespace exposure
