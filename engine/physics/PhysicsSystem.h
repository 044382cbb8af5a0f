#pragma once
// The physics service of a world (internal to engine/physics: it is the only place that
// knows Bullet). Colliders and bodies register while enabled; the service mirrors them into
// a Bullet world, steps it once per fixed step and turns contact changes into callbacks.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "CharacterController.h"
#include "Collider.h"
#include "Physics.h"
#include "Rigidbody.h"
#include "engine/core/Object.h"
#include "engine/scene/Subsystem.h"

namespace exposure {

namespace physics_detail {

enum class Kind : uint8_t { Static, Kinematic, Dynamic };

// What a Bullet collision object's user pointer points at.
struct ObjectTag {
    Kind kind = Kind::Static;
    bool trigger = false;
    bool isBody = false;
    int queryLayers = 0;  // union of the layer bits of the colliders in the object
};

struct BodyProxy;

struct ColliderProxy : ObjectTag {
    Collider* collider = nullptr;
    PhysicsSystem* system = nullptr;
    uint64_t serial = 0;  // order of joining the world
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btStridingMeshInterface> meshData;
    std::vector<float> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btCollisionObject> object;  // standalone colliders only
    std::unique_ptr<btConvexShape> sweepShape;  // character mover: capsule grown by the skin
    BodyProxy* body = nullptr;          // when part of a rigid body's compound shape
    BodyProxy* attachedBody = nullptr;  // the body above the collider (triggers too)
    btTransform offset = btTransform::getIdentity();  // shape pose relative to the object
    btTransform localInBody = btTransform::getIdentity();
    uint64_t seenChange = ~uint64_t(0);
    int layer = 0;
    Vector3 scale = Vector3::one();
    bool dirty = true;  // shape or membership must be rebuilt
    bool queued = false;
    bool inWorld = false;
};

struct BodyProxy : ObjectTag {
    Rigidbody* rb = nullptr;
    PhysicsSystem* system = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderProxy*> children;
    uint64_t seenChange = ~uint64_t(0);
    int layer = 0;
    bool dirty = true;
    bool queued = false;
    bool inWorld = false;
    Vector3 velocityBeforeStep;
};

}  // namespace physics_detail

class PhysicsSystem final : public Subsystem {
public:
    explicit PhysicsSystem(World& world);
    ~PhysicsSystem() override;

    // The world's service, or nullptr when there is no current world.
    static PhysicsSystem* Current();

    void Register(Collider* c);
    void Unregister(Collider* c);
    void MarkDirty(Collider* c);
    void Register(Rigidbody* rb);
    void Unregister(Rigidbody* rb);
    void ApplyBodySettings(Rigidbody* rb);

    void OnFixedStep(float dt) override;
    void OnSceneLoaded(Scene& scene) override;
    void OnSceneUnloading(Scene& scene) override;

    // Rebuilds what setters marked since the last step.
    void Flush();
    void SyncTransforms();

    // Queries (see Physics.h).
    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, int mask, bool triggers);
    int RaycastAll(Vector3 origin, Vector3 direction, std::vector<RaycastHit>& out, float maxDistance, int mask,
                   bool triggers);
    int OverlapSphere(Vector3 center, float radius, std::vector<Collider*>* out, int mask, bool triggers);
    bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit* hit, float maxDistance, int mask,
                    bool triggers);

    uint32_t MoveController(CharacterController& cc, Vector3 delta, bool& grounded);

    Vector3 gravity() const;
    void SetGravity(Vector3 g);
    Bounds BoundsOf(const Collider& c) const;

    btDiscreteDynamicsWorld& bulletWorld() { return *_world; }
    uint64_t stepCount() const { return _steps; }

private:
    using ColliderProxy = physics_detail::ColliderProxy;
    using BodyProxy = physics_detail::BodyProxy;

    struct PointRecord {
        uint64_t key0, key1;  // serials, key0 < key1
        Collider* a;          // collider with serial key0
        Collider* b;
        Vector3 point, normalOnB;  // normal pointing from b towards a
        float distance;
        float impulse;
    };
    struct Pair {
        uint64_t key0 = 0, key1 = 0;
        Ref<Collider> a, b;
        bool trigger = false;
        uint32_t firstPoint = 0, pointCount = 0;  // in _contacts: count for a, then count for b
        Vector3 impulse;
        Vector3 velocityA, velocityB;
        bool Less(const Pair& o) const { return key0 != o.key0 ? key0 < o.key0 : key1 < o.key1; }
        bool Same(const Pair& o) const { return key0 == o.key0 && key1 == o.key1; }
    };
    enum class EventKind { Enter, Stay, Exit };
    struct Event {
        EventKind kind;
        Pair pair;
        bool withContacts;
    };

    void QueueCollider(ColliderProxy* p);
    void QueueBody(BodyProxy* p);
    void RebuildCollider(ColliderProxy* p);
    void RebuildBody(BodyProxy* p);
    void DetachCollider(ColliderProxy* p);
    void RemoveFromWorld(ColliderProxy* p);
    void RemoveFromWorld(BodyProxy* p);
    void AddToWorld(ColliderProxy* p);
    void AddToWorld(BodyProxy* p);
    bool BuildShape(ColliderProxy* p);
    BodyProxy* ResolveBody(Collider* c) const;
    btTransform ShapeWorldPose(const ColliderProxy* p) const;
    void SyncFromTransforms();
    void WriteBackBodies();
    void CollectContacts();
    void DispatchEvents(std::vector<Event>& events);
    void Deliver(const Event& e, bool sideA);
    void ExitPairsOf(Collider* c);
    Vector3 BodyVelocity(const Collider* c) const;
    int MatrixMaskOf(int layer) const;

public:
    // Resolves the collider of a hit on `obj` (child index or triangle index `index`).
    Collider* ColliderAt(const btCollisionObject* obj, int index) const;

private:
    std::unique_ptr<btDefaultCollisionConfiguration> _config;
    std::unique_ptr<btCollisionDispatcher> _dispatcher;
    std::unique_ptr<btBroadphaseInterface> _broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;
    std::unique_ptr<btOverlapFilterCallback> _filter;

    std::vector<std::unique_ptr<ColliderProxy>> _colliders;
    std::vector<std::unique_ptr<BodyProxy>> _bodies;
    std::vector<ColliderProxy*> _pendingColliders;
    std::vector<BodyProxy*> _pendingBodies;
    uint64_t _nextSerial = 1;
    uint64_t _matrixVersion = 0;
    uint64_t _steps = 0;
    bool _unloading = false;
    bool _flushing = false;
    bool _staticMoved = true;  // some collider changed since the last character move

    std::vector<PointRecord> _points;
    std::vector<ContactPoint> _contacts;
    std::vector<Pair> _pairs, _prevPairs;
    std::vector<Event> _events;
    std::vector<Ref<Behaviour>> _receivers;

    // Scratch shapes for queries.
    std::unique_ptr<btSphereShape> _querySphere;
    std::unique_ptr<btCollisionObject> _queryObject;
};

}  // namespace exposure
