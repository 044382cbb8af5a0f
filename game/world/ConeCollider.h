#pragma once
// Gives its object a cone-shaped convex collider (solid or a trigger), built once when the
// object wakes from the template cone "Prefabs/ConeCollider": apex at the object's origin,
// axis along its forward direction, `m_angle` the half-angle and `m_distance` the length.
#include <memory>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class Mesh;
}

class ConeCollider : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<ConeCollider>& t);

    float m_angle = 45.0f;    // half-angle in degrees, kMinAngle..kMaxAngle
    float m_distance = 1.0f;  // length along the axis
    bool m_isTrigger = false;
    std::shared_ptr<exposure::Mesh> m_mesh;  // the cone handed to the collider, built on wake
    bool m_isFixScale = true;  // cancel the parents' scale so angle and length hold in world units

    static constexpr float kMinAngle = 0.01f;  // degrees
    static constexpr float kMaxAngle = 88.5f;  // degrees: the base grows without bound towards 90

    void Awake() override;
};
