#pragma once
// Colliders: box, sphere, capsule and mesh shapes on scene objects. A collider without a
// rigid body above it is static (it follows its transform when code moves it); a collider
// under a Rigidbody (on the same object or a parent) becomes part of that body. Triggers never
// push anything; they report OnTriggerEnter/Stay/Exit.
//
// Sizes are in the object's local space and scale with the transform's lossy scale. Changing
// enabled, isTrigger, a size or the object's layer takes effect on the next physics step.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Bounds.h"
#include "engine/core/Vector.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

namespace exposure {

class Rigidbody;
class CharacterController;
class PhysicsSystem;
namespace physics_detail {
struct ColliderProxy;
}

enum class ColliderShape { Box, Sphere, Capsule, Mesh, Controller };

class Collider : public Behaviour {
public:
    Collider();
    ~Collider() override;
    static void Reflect(TypeBuilder<Collider>& t);

    bool isTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool value);
    // World-space bounds of the shape as the physics world last saw it (computed from the
    // transform when the collider is not in a world).
    Bounds bounds() const;
    // The body this collider belongs to, or nullptr for a static collider.
    Rigidbody* attachedRigidbody() const;
    int layer() const;
    virtual ColliderShape shape() const = 0;

    // The shape as world-space triangles (appended), for the navigation build and debug
    // drawing. Curved shapes are tessellated coarsely.
    virtual void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const = 0;

    // The setters call this; it tells the physics world to rebuild the shape on its next step.
    void MarkShapeDirty();

    // Only the physics module touches the proxy.
    physics_detail::ColliderProxy* proxy() const { return _proxy; }
    void SetProxy(physics_detail::ColliderProxy* p) { _proxy = p; }

    // Lifecycle (final: colliders join the world while enabled).
    void OnEnable() override;
    void OnDisable() override;

protected:
    bool _isTrigger = false;

private:
    physics_detail::ColliderProxy* _proxy = nullptr;  // owned by the PhysicsSystem
};

class BoxCollider : public Collider {
public:
    static void Reflect(TypeBuilder<BoxCollider>& t);
    Vector3 center() const { return _center; }
    void SetCenter(Vector3 c) { _center = c; MarkShapeDirty(); }
    Vector3 size() const { return _size; }
    void SetSize(Vector3 s) { _size = s; MarkShapeDirty(); }
    ColliderShape shape() const override { return ColliderShape::Box; }
    void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;

private:
    Vector3 _center;
    Vector3 _size = Vector3::one();
};

class SphereCollider : public Collider {
public:
    static void Reflect(TypeBuilder<SphereCollider>& t);
    Vector3 center() const { return _center; }
    void SetCenter(Vector3 c) { _center = c; MarkShapeDirty(); }
    float radius() const { return _radius; }
    void SetRadius(float r) { _radius = r; MarkShapeDirty(); }
    ColliderShape shape() const override { return ColliderShape::Sphere; }
    void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;

private:
    Vector3 _center;
    float _radius = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    static void Reflect(TypeBuilder<CapsuleCollider>& t);
    Vector3 center() const { return _center; }
    void SetCenter(Vector3 c) { _center = c; MarkShapeDirty(); }
    float radius() const { return _radius; }
    void SetRadius(float r) { _radius = r; MarkShapeDirty(); }
    // Total height, hemispheres included.
    float height() const { return _height; }
    void SetHeight(float h) { _height = h; MarkShapeDirty(); }
    // Axis: 0 = X, 1 = Y, 2 = Z.
    int direction() const { return _direction; }
    void SetDirection(int d) { _direction = d; MarkShapeDirty(); }
    ColliderShape shape() const override { return ColliderShape::Capsule; }
    void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;

private:
    Vector3 _center;
    float _radius = 0.5f;
    float _height = 2.0f;
    int _direction = 1;
};

// Triangles for a mesh collider: plain vertex and index lists (three indices a triangle),
// in the object's local space. Loaded from content as JSON
// { "vertices": [[x, y, z], ...], "indices": [0, 1, 2, ...] }.
struct CollisionMesh {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
};

class MeshCollider : public Collider {
public:
    static void Reflect(TypeBuilder<MeshCollider>& t);
    // A convex mesh collider is the convex hull of the vertices (built when the collider
    // joins the world); only convex ones can belong to a moving body or be triggers.
    bool convex() const { return _convex; }
    void SetConvex(bool c) { _convex = c; MarkShapeDirty(); }
    void SetMesh(std::vector<Vector3> vertices, std::vector<int> indices);
    void SetMesh(std::shared_ptr<const CollisionMesh> mesh);
    const std::shared_ptr<const CollisionMesh>& mesh() const;
    ColliderShape shape() const override { return ColliderShape::Mesh; }
    void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;

private:
    bool _convex = false;
    mutable std::shared_ptr<const CollisionMesh> _mesh;
    std::shared_ptr<CollisionMesh> _meshAsset;  // "mesh" in scene files: a resource path
};

// One point of a contact between two colliders. The normal points from the other collider
// towards this one.
struct ContactPoint {
    Vector3 point;
    Vector3 normal;
    float separation = 0;  // negative when the shapes overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What OnCollisionEnter/Stay/Exit receive, seen from the receiving object. Valid only during
// the callback. An Exit caused by a destroyed collider carries no contacts.
struct Collision {
    Collider* collider = nullptr;  // the other collider
    Rigidbody* rigidbody = nullptr;  // the other collider's body, if any
    Vector3 relativeVelocity;        // other's velocity minus this one's at the contact
    Vector3 impulse;                 // total impulse applied at the contact this step
    std::span<const ContactPoint> contacts;

    GameObject* gameObject() const;
    Transform* transform() const;
    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts[static_cast<size_t>(i)]; }
};

// What OnControllerColliderHit receives: one contact of a character mover's Move.
struct ControllerColliderHit {
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;
    Vector3 moveDirection;  // direction of the Move that hit
    float moveLength = 0;   // how far that Move went
    GameObject* gameObject() const;
    Transform* transform() const;
    Rigidbody* rigidbody() const;
};

}  // namespace exposure
