#pragma once
// The capsule character mover: collide-and-slide over convex sweeps. Move(delta) climbs steps
// up to stepOffset, stops at walls and slides along them, refuses slopes steeper than
// slopeLimit, and reports what it touched through OnControllerColliderHit. The capsule stays
// upright whatever the object's rotation; it keeps skinWidth of air between itself and the
// world. While enabled it is also a kinematic capsule in the world, so trigger volumes see it
// and bodies bump into it.
#include <cstdint>

#include "Collider.h"

namespace exposure {

enum CollisionFlags : uint32_t {
    CollisionFlagsNone = 0,
    CollisionFlagsSides = 1,
    CollisionFlagsAbove = 2,
    CollisionFlagsBelow = 4,
};

class CharacterController : public Collider {
public:
    static void Reflect(TypeBuilder<CharacterController>& t);

    float height() const { return _height; }
    void SetHeight(float h) { _height = h; MarkShapeDirty(); }
    float radius() const { return _radius; }
    void SetRadius(float r) { _radius = r; MarkShapeDirty(); }
    Vector3 center() const { return _center; }
    void SetCenter(Vector3 c) { _center = c; MarkShapeDirty(); }
    float skinWidth() const { return _skinWidth; }
    void SetSkinWidth(float s) { _skinWidth = s; }
    float stepOffset() const { return _stepOffset; }
    void SetStepOffset(float s) { _stepOffset = s; }
    float slopeLimit() const { return _slopeLimit; }  // degrees
    void SetSlopeLimit(float s) { _slopeLimit = s; }
    float minMoveDistance() const { return _minMoveDistance; }
    void SetMinMoveDistance(float d) { _minMoveDistance = d; }

    // Moves by `delta` (world metres) at once. Does nothing (and says so) while disabled.
    uint32_t Move(Vector3 delta);
    bool isGrounded() const { return _grounded; }
    uint32_t collisionFlags() const { return _flags; }
    // Displacement of the last Move divided by that frame's time.
    Vector3 velocity() const { return _velocity; }

    ColliderShape shape() const override { return ColliderShape::Controller; }
    void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;
    void OnEnable() override;

private:
    friend class PhysicsSystem;
    float _height = 2.0f;
    float _radius = 0.5f;
    Vector3 _center;
    float _skinWidth = 0.08f;
    float _stepOffset = 0.3f;
    float _slopeLimit = 45.0f;
    float _minMoveDistance = 0.001f;
    bool _grounded = false;
    uint32_t _flags = 0;
    Vector3 _velocity;
};

}  // namespace exposure
