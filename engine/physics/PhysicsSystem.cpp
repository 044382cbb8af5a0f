/*
 * Mirrors the scene's colliders and rigid bodies in a Bullet world, steps it, and turns contacts
 * into enter, stay and exit calls on behaviours. Registration and later changes mark a proxy dirty
 * and queue it; Flush then rebuilds shapes first and bodies after them. A fixed step flushes,
 * copies transforms moved by code into Bullet, flushes again, simulates, writes the poses of
 * moving bodies back, and compares the sorted contact pairs with those of the step before. A solid
 * collider below a rigid body becomes a child of that body's compound, while the others get a
 * collision object of their own.
 */
#include "PhysicsSystem.h"

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <algorithm>
#include <cmath>

#include "BulletMath.h"
#include "LayerMatrix.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace exposure {

using namespace physics_detail;

namespace {

// Which pairs the broadphase keeps: the layer matrix first (through the filter bits), then
// the kinds. Two static or kinematic solids never touch; a trigger needs a body or a
// character mover on one side.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        auto* t0 = static_cast<const ObjectTag*>(o0->getUserPointer());
        auto* t1 = static_cast<const ObjectTag*>(o1->getUserPointer());
        // An object without a tag does not belong to a proxy, so the layer bits alone decide.
        if (!t0 || !t1) return true;
        // A static trigger and a static solid are dropped; a static trigger and a character
        // controller, which is kinematic, are kept.
        if (t0->trigger || t1->trigger) return t0->kind != Kind::Static || t1->kind != Kind::Static;
        return t0->kind == Kind::Dynamic || t1->kind == Kind::Dynamic;
    }
};

// The shift is unsigned so that layer 31 has a defined result; it comes out as a negative int with
// the same bits.
int LayerBit(int layer) { return static_cast<int>(1u << (static_cast<unsigned>(layer) & 31u)); }

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

bool Near(Vector3 a, Vector3 b, float eps) {
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

bool SamePose(const btTransform& a, const btTransform& b) {
    // The limit is on the squared distance, so origins less than a micrometre apart count as
    // equal. A quaternion and its negative are the same rotation, hence the absolute value of the
    // dot product.
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

// Bullet predicts the motion of every dynamic body each step, asleep or not; a sleeping body
// does not move, so a house full of props at rest skips them.
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); i++) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
            body->applyDamping(timeStep);
            body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        }
    }
};

// Bullet lets only kinematic bodies wake what they touch. A collider moved by code, switched
// off or taken away (a door's leaf, a drawer, a shelf, a prop lifted from a pile) wakes the
// sleeping bodies in its bounds itself, or they would hang where it was or let it pass through.
struct WakeSleepers final : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        btRigidBody* body = btRigidBody::upcast(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (body && !body->isStaticOrKinematicObject() && !body->isActive()) body->activate(true);
        return true;
    }
};

void WakeBodiesAround(btCollisionWorld& world, const btCollisionObject& o) {
    if (!o.getCollisionShape()) return;
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    // Two centimetres on each side, so that a body whose bounds merely touch these is found as
    // well.
    const btVector3 margin(0.02f, 0.02f, 0.02f);
    WakeSleepers wake;
    world.getBroadphase()->aabbTest(lo - margin, hi + margin, wake);
}

}  // namespace

PhysicsSystem::PhysicsSystem(World& world) : Subsystem(world) {
    _config = std::make_unique<btDefaultCollisionConfiguration>();
    _dispatcher = std::make_unique<btCollisionDispatcher>(_config.get());
    _broadphase = std::make_unique<btDbvtBroadphase>();
    _solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    _world = std::make_unique<DynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(), _config.get());
    _world->setGravity(btVector3(0, -9.81f, 0));
    // Bullet then refreshes the bounds of active objects only, so the code below that moves an
    // object calls updateSingleAabb itself.
    _world->setForceUpdateAllAabbs(false);
    _filter = std::make_unique<PairFilter>();
    // The pair cache keeps the bare pointer, so the filter is held in a member alongside the
    // world.
    _world->getPairCache()->setOverlapFilterCallback(_filter.get());
    _querySphere = std::make_unique<btSphereShape>(1.0f);
    _queryObject = std::make_unique<btCollisionObject>();
    _queryObject->setCollisionShape(_querySphere.get());
    // Taken now so that the first Flush does not queue everything over a change made before this
    // system existed.
    _matrixVersion = LayerMatrix::version();
}

// Takes the objects out of the Bullet world while it still exists, then clears the proxy pointers,
// since colliders and bodies may outlive this system.
PhysicsSystem::~PhysicsSystem() {
    for (auto& p : _colliders) {
        if (p->inWorld && p->object) _world->removeCollisionObject(p->object.get());
        p->inWorld = false;
        if (p->collider) p->collider->SetProxy(nullptr);
    }
    for (auto& b : _bodies) {
        if (b->inWorld && b->body) _world->removeRigidBody(b->body.get());
        b->inWorld = false;
        if (b->rb) b->rb->SetProxy(nullptr);
    }
}

PhysicsSystem* PhysicsSystem::Current() {
    World* w = World::Current();
    return w ? &w->GetSubsystem<PhysicsSystem>() : nullptr;
}

// --- registration ---------------------------------------------------------------------

void PhysicsSystem::Register(Collider* c) {
    if (c->proxy()) return;
    auto p = std::make_unique<ColliderProxy>();
    p->collider = c;
    p->system = this;
    // Serials grow with registration; CollectContacts orders the two sides of a pair, and the
    // pairs themselves, by them.
    p->serial = _nextSerial++;
    c->SetProxy(p.get());
    // Nothing is built yet: several changes before the next Flush cost a single rebuild.
    QueueCollider(p.get());
    _colliders.push_back(std::move(p));
}

void PhysicsSystem::Unregister(Collider* c) {
    ColliderProxy* p = c->proxy();
    if (!p) return;
    // Exits go out first, while the collider still has its proxy and its place in the world.
    ExitPairsOf(c);
    DetachCollider(p);
    // A pointer left in the queue would dangle once the proxy is freed below.
    std::erase(_pendingColliders, p);
    c->SetProxy(nullptr);
    std::erase_if(_colliders, [p](const std::unique_ptr<ColliderProxy>& q) { return q.get() == p; });
}

void PhysicsSystem::MarkDirty(Collider* c) {
    if (ColliderProxy* p = c->proxy()) QueueCollider(p);
}

void PhysicsSystem::Register(Rigidbody* rb) {
    if (rb->proxy()) return;
    auto b = std::make_unique<BodyProxy>();
    b->rb = rb;
    b->system = this;
    b->isBody = true;
    rb->SetProxy(b.get());
    QueueBody(b.get());
    _bodies.push_back(std::move(b));
    // Colliders already in the world below this body join it.
    for (Collider* c : rb->gameObject()->GetComponentsInChildren<Collider>(true))
        if (c->proxy()) QueueCollider(c->proxy());
}

void PhysicsSystem::Unregister(Rigidbody* rb) {
    BodyProxy* b = rb->proxy();
    if (!b) return;
    // The velocities are kept on the component, where RebuildBody picks them up if the body is
    // registered again.
    if (b->body) {
        rb->_pendingVelocity = FromBt(b->body->getLinearVelocity());
        rb->_pendingAngularVelocity = FromBt(b->body->getAngularVelocity());
    }
    RemoveFromWorld(b);
    // Solid children lose both links and triggers just attachedBody; either way the collider is
    // queued, to be rebuilt against another body or as a static one.
    for (auto& p : _colliders) {
        if (p->body == b) {
            p->body = nullptr;
            p->inWorld = false;
        }
        if (p->attachedBody == b) {
            p->attachedBody = nullptr;
            QueueCollider(p.get());
        }
    }
    b->children.clear();
    std::erase(_pendingBodies, b);
    rb->SetProxy(nullptr);
    std::erase_if(_bodies, [b](const std::unique_ptr<BodyProxy>& q) { return q.get() == b; });
}

// dirty says that a rebuild is due, queued that the proxy is in the list, so repeated changes add
// one entry.
void PhysicsSystem::QueueCollider(ColliderProxy* p) {
    p->dirty = true;
    if (!p->queued) {
        p->queued = true;
        _pendingColliders.push_back(p);
    }
}

void PhysicsSystem::QueueBody(BodyProxy* b) {
    b->dirty = true;
    if (!b->queued) {
        b->queued = true;
        _pendingBodies.push_back(b);
    }
}

BodyProxy* PhysicsSystem::ResolveBody(Collider* c) const {
    // A character controller does not join a body, even below one.
    if (c->shape() == ColliderShape::Controller) return nullptr;
    // The nearest rigid body upwards decides, the collider's own object included. If that one is
    // not registered the result is null; bodies further up are not tried.
    for (GameObject* go = c->gameObject(); go; go = go->parentObject())
        if (auto* rb = go->GetComponent<Rigidbody>()) return rb->proxy();
    return nullptr;
}

// --- building -------------------------------------------------------------------------

void PhysicsSystem::Flush() {
    // A call made while a flush runs returns at once; the outer loop picks up what was queued
    // meanwhile.
    if (_flushing) return;
    _flushing = true;
    // Layer bits are handed to Bullet when an object is added, so a changed matrix means taking
    // everything out and adding it again.
    if (_matrixVersion != LayerMatrix::version()) {
        _matrixVersion = LayerMatrix::version();
        for (auto& p : _colliders) QueueCollider(p.get());
        for (auto& b : _bodies) QueueBody(b.get());
    }
    // Colliders go first because rebuilding one can queue its body, whose compound needs the
    // finished shape. The outer loop repeats until both lists are empty.
    while (!_pendingColliders.empty() || !_pendingBodies.empty()) {
        while (!_pendingColliders.empty()) {
            ColliderProxy* p = _pendingColliders.back();
            _pendingColliders.pop_back();
            p->queued = false;
            if (p->dirty) RebuildCollider(p);
        }
        while (!_pendingBodies.empty()) {
            BodyProxy* b = _pendingBodies.back();
            _pendingBodies.pop_back();
            b->queued = false;
            if (b->dirty) RebuildBody(b);
        }
    }
    _flushing = false;
}

// Sleeping neighbours are found by the bounds of the shape still attached, so this must run before
// BuildShape replaces it. Triggers support nothing and are left out, and a scene being unloaded
// wakes nobody.
void PhysicsSystem::RemoveFromWorld(ColliderProxy* p) {
    if (p->inWorld && p->object) {
        if (!_unloading && !p->trigger) WakeBodiesAround(*_world, *p->object);
        _world->removeCollisionObject(p->object.get());
    }
    p->inWorld = false;
}

void PhysicsSystem::RemoveFromWorld(BodyProxy* b) {
    if (b->inWorld && b->body) {
        if (!_unloading) WakeBodiesAround(*_world, *b->body);
        _world->removeRigidBody(b->body.get());
    }
    b->inWorld = false;
}

// A solid part of a body is not in the world by itself: it leaves the child list and the body is
// queued for a rebuild. For a collider with its own object the first branch is skipped and the
// object is removed.
void PhysicsSystem::DetachCollider(ColliderProxy* p) {
    if (p->body) {
        std::erase(p->body->children, p);
        QueueBody(p->body);
        p->body = nullptr;
    }
    RemoveFromWorld(p);
}

btTransform PhysicsSystem::ShapeWorldPose(const ColliderProxy* p) const {
    Transform* t = p->collider->transform();
    // The capsule stays upright however its object is turned, so the rotation is left out.
    if (p->collider->shape() == ColliderShape::Controller)
        return btTransform(btQuaternion::getIdentity(), ToBt(t->position())) * p->offset;
    return Pose(t->position(), t->rotation()) * p->offset;
}

// Fills shape and offset for the collider's kind, with the world scale baked in except for
// character controllers. Returns false where there is nothing to collide with, and RebuildCollider
// then leaves the collider out of the world.
bool PhysicsSystem::BuildShape(ColliderProxy* p) {
    Collider* c = p->collider;
    Vector3 scale = Abs(c->transform()->lossyScale());
    p->scale = scale;
    // The shape goes before meshData because a triangle mesh shape points into it.
    p->shape.reset();
    p->sweepShape.reset();
    p->meshData.reset();
    p->offset = btTransform::getIdentity();
    auto maxOf = [](float a, float b) { return a > b ? a : b; };
    switch (c->shape()) {
        case ColliderShape::Box: {
            auto* box = static_cast<BoxCollider*>(c);
            Vector3 half = Abs(Vector3::Scale(box->size(), scale)) * 0.5f;
            // A flat box of size (2, 1, 0) keeps a half thickness of 0.0001 instead of zero.
            half = Vector3::Max(half, Vector3(1e-4f, 1e-4f, 1e-4f));
            auto shape = std::make_unique<btBoxShape>(ToBt(half));
            // Keep the rounding margin inside thin boxes.
            shape->setMargin(std::min(0.04f, std::min(half.x, std::min(half.y, half.z)) * 0.5f));
            p->shape = std::move(shape);
            // The centre takes the signed scale, so a mirrored object mirrors the offset, while
            // the size above uses absolute values.
            p->offset.setOrigin(ToBt(Vector3::Scale(box->center(), c->transform()->lossyScale())));
            break;
        }
        case ColliderShape::Sphere: {
            auto* s = static_cast<SphereCollider*>(c);
            // A sphere cannot be stretched, so the largest axis wins: radius 0.5 at scale (1, 2,
            // 1) gives 1.
            float r = std::fabs(s->radius()) * maxOf(scale.x, maxOf(scale.y, scale.z));
            p->shape = std::make_unique<btSphereShape>(std::max(r, 1e-4f));
            p->offset.setOrigin(ToBt(Vector3::Scale(s->center(), c->transform()->lossyScale())));
            break;
        }
        case ColliderShape::Capsule: {
            auto* s = static_cast<CapsuleCollider*>(c);
            int axis = std::clamp(s->direction(), 0, 2);
            float axisScale = scale[axis];
            float radiusScale = maxOf(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            float r = std::max(std::fabs(s->radius()) * radiusScale, 1e-4f);
            // The height includes both caps, and Bullet wants the cylinder between them: radius
            // 0.5 and height 2 give a cylinder of 1, while a height below 1 gives a cylinder of 0,
            // a plain sphere.
            float h = std::max(std::fabs(s->height()) * axisScale, 2 * r);
            if (axis == 0) p->shape = std::make_unique<btCapsuleShapeX>(r, h - 2 * r);
            else if (axis == 1) p->shape = std::make_unique<btCapsuleShape>(r, h - 2 * r);
            else p->shape = std::make_unique<btCapsuleShapeZ>(r, h - 2 * r);
            p->offset.setOrigin(ToBt(Vector3::Scale(s->center(), c->transform()->lossyScale())));
            break;
        }
        case ColliderShape::Mesh: {
            auto* m = static_cast<MeshCollider*>(c);
            const auto& mesh = m->mesh();
            if (!mesh || mesh->vertices.empty()) return false;
            Vector3 signedScale = c->transform()->lossyScale();
            bool convex = m->convex();
            // Bullet's triangle mesh shape is meant for static geometry, so a solid part of a body
            // falls back to the hull. A trigger is exempt as it does not join the compound.
            if (!convex && p->attachedBody && !c->isTrigger()) {
                Log::Warning("{}: a mesh collider on a rigid body must be convex; using its convex hull",
                             c->name());
                convex = true;
            }
            if (convex) {
                auto hull = std::make_unique<btConvexHullShape>();
                // Passing false puts off the bounds until the last point is in; recalcLocalAabb
                // below then works them out.
                for (const Vector3& v : mesh->vertices) hull->addPoint(ToBt(Vector3::Scale(v, signedScale)), false);
                // Bullet adds the margin outside the hull's points, so a small one keeps the shape
                // close to the mesh.
                hull->setMargin(0.005f);
                hull->optimizeConvexHull();
                hull->recalcLocalAabb();
                p->shape = std::move(hull);
            } else {
                // Bullet keeps pointers into these arrays instead of copying them, so they live in
                // the proxy and must not change while the shape is in use.
                p->meshVertices.clear();
                p->meshIndices.clear();
                for (const Vector3& v : mesh->vertices) {
                    Vector3 s = Vector3::Scale(v, signedScale);
                    p->meshVertices.insert(p->meshVertices.end(), {s.x, s.y, s.z});
                }
                const int nv = static_cast<int>(mesh->vertices.size());
                bool bad = false;
                // One or two indices left over at the end are ignored: 7 indices make 2 triangles.
                for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
                    int a = mesh->indices[i], b = mesh->indices[i + 1], d = mesh->indices[i + 2];
                    if (a < 0 || b < 0 || d < 0 || a >= nv || b >= nv || d >= nv) {
                        bad = true;
                        continue;
                    }
                    p->meshIndices.insert(p->meshIndices.end(), {a, b, d});
                }
                if (bad) Log::Error("{}: mesh collider triangles with indices out of range were dropped", c->name());
                if (p->meshIndices.empty()) return false;
                auto data = std::make_unique<btTriangleIndexVertexArray>(
                    static_cast<int>(p->meshIndices.size() / 3), p->meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
                    nv, p->meshVertices.data(), 3 * static_cast<int>(sizeof(float)));
                p->shape = std::make_unique<btBvhTriangleMeshShape>(data.get(), true, true);
                p->meshData = std::move(data);
            }
            break;
        }
        case ColliderShape::Controller: {
            auto* cc = static_cast<CharacterController*>(c);
            // The world scale is not applied to controllers, and SyncFromTransforms skips its
            // scale check for them to match.
            float r = std::max(cc->radius(), 0.01f);
            float cyl = std::max(cc->height() - 2 * r, 0.0f);
            p->shape = std::make_unique<btCapsuleShape>(r, cyl);
            // The second capsule is wider by the skin, at least a millimetre, around the same
            // cylinder length, so it sticks out equally all round.
            p->sweepShape = std::make_unique<btCapsuleShape>(r + std::max(cc->skinWidth(), 0.001f), cyl);
            p->offset.setOrigin(ToBt(cc->center()));
            break;
        }
    }
    // This holds the ColliderProxy itself, unlike the user pointers of collision objects, which
    // hold an ObjectTag.
    p->shape->setUserPointer(p);
    return true;
}

void PhysicsSystem::RebuildCollider(ColliderProxy* p) {
    p->dirty = false;
    // Has to come before the lines below: it still needs the old body link and the old shape.
    DetachCollider(p);
    Collider* c = p->collider;
    // Resolved before BuildShape, which looks at attachedBody to decide whether a mesh must become
    // a hull.
    p->attachedBody = ResolveBody(c);
    p->trigger = c->isTrigger() && c->shape() != ColliderShape::Controller;
    p->layer = c->gameObject()->layer();
    p->queryLayers = LayerBit(p->layer);
    // Remembered so that the next sync does not take the pose used here for a new move.
    p->seenChange = c->transform()->changeCount();
    // A trigger below a body gets an object of its own, moved by its transform, and so counts as
    // kinematic whatever the body is.
    if (c->shape() == ColliderShape::Controller) p->kind = Kind::Kinematic;
    else if (p->attachedBody) p->kind = p->trigger ? Kind::Kinematic : p->attachedBody->kind;
    else p->kind = Kind::Static;
    if (!BuildShape(p)) return;
    if (p->attachedBody && !p->trigger) {
        p->body = p->attachedBody;
        p->body->children.push_back(p);
        // The compound is put together in RebuildBody, which Flush runs once the queued colliders
        // are done.
        QueueBody(p->body);
        return;
    }
    AddToWorld(p);
}

void PhysicsSystem::AddToWorld(ColliderProxy* p) {
    _staticMoved = true;
    if (!p->object) p->object = std::make_unique<btCollisionObject>();
    btCollisionObject* o = p->object.get();
    o->setCollisionShape(p->shape.get());
    // Stored as an ObjectTag because it is read back as one; a void pointer must be cast back to
    // the type it came from.
    o->setUserPointer(static_cast<ObjectTag*>(p));
    int flags = 0;
    // Bullet still finds contacts for such an object but applies no push.
    if (p->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= p->kind == Kind::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    o->setCollisionFlags(flags);
    // Static colliders start asleep, so Bullet neither refreshes their bounds nor re-collides
    // them with sleeping bodies every step; one moved by code is woken (below) and stays awake.
    o->forceActivationState(p->kind != Kind::Static ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    btTransform pose = ShapeWorldPose(p);
    o->setWorldTransform(pose);
    o->setInterpolationWorldTransform(pose);
    // The layer's own bit is the group and its matrix row the mask; PairFilter checks them in both
    // directions.
    _world->addCollisionObject(o, LayerBit(p->layer), MatrixMaskOf(p->layer));
    p->inWorld = true;
    // Switched on through a prop at rest (a door's leaf back at the end of its swing), or round
    // it: a trigger and a sleeping body never meet, so the body wakes to be seen entering.
    if (p->kind == Kind::Static) WakeBodiesAround(*_world, *o);
}

void PhysicsSystem::RebuildBody(BodyProxy* b) {
    b->dirty = false;
    Rigidbody* rb = b->rb;
    // The body is out of the world while its shape, mass and flags change, since Bullet sorts a
    // body by them when it is added.
    RemoveFromWorld(b);
    b->layer = rb->gameObject()->layer();
    Kind kind = rb->isKinematic() ? Kind::Kinematic : Kind::Dynamic;
    if (kind != b->kind) {
        b->kind = kind;
        // RebuildCollider copied the kind from the body, so a switch has to be passed on to the
        // children.
        for (ColliderProxy* p : b->children) p->kind = kind;
        for (auto& p : _colliders)
            if (p->attachedBody == b && p->trigger) p->kind = Kind::Kinematic;
    }
    // Child shapes are added in the order of b->children. ColliderAt and SyncFromTransforms use
    // one index for both lists, so the two orders must stay the same.
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b->children.size()));
    btTransform bodyPose = Pose(rb->transform()->position(), rb->transform()->rotation());
    btTransform inv = bodyPose.inverse();
    b->queryLayers = 0;
    for (ColliderProxy* p : b->children) {
        // The child's pose as seen from the body: a part 1 m along the body's x axis stays at (1,
        // 0, 0) wherever the body goes.
        p->localInBody = inv * ShapeWorldPose(p);
        compound->addChildShape(p->localInBody, p->shape.get());
        b->queryLayers |= LayerBit(p->layer);
    }
    // The Bullet body survives later rebuilds, so its velocity carries over; the pending
    // velocities are applied just at its creation.
    if (!b->body) {
        btRigidBody::btRigidBodyConstructionInfo info(rb->mass(), nullptr, compound.get());
        b->body = std::make_unique<btRigidBody>(info);
        b->body->setUserPointer(static_cast<ObjectTag*>(b));
        b->body->setWorldTransform(bodyPose);
        b->body->setInterpolationWorldTransform(bodyPose);
        b->body->setLinearVelocity(ToBt(rb->_pendingVelocity));
        b->body->setAngularVelocity(ToBt(rb->_pendingAngularVelocity));
    } else {
        b->body->setCollisionShape(compound.get());
    }
    // The previous compound is freed here, after the body has been given the new one.
    b->compound = std::move(compound);
    b->seenChange = rb->transform()->changeCount();
    ApplyBodySettings(rb);
    // A body without solid children stays out of the world and is not simulated.
    if (!b->children.empty()) {
        _world->addRigidBody(b->body.get(), LayerBit(b->layer), MatrixMaskOf(b->layer));
        b->inWorld = true;
    }
}

void PhysicsSystem::ApplyBodySettings(Rigidbody* rb) {
    BodyProxy* b = rb->proxy();
    if (!b || !b->body) return;
    btRigidBody* body = b->body.get();
    Kind kind = rb->isKinematic() ? Kind::Kinematic : Kind::Dynamic;
    // RebuildBody has already matched the kinds when it calls this, so the branch serves changes
    // made outside a rebuild.
    if (kind != b->kind) {
        // Kind decides which pairs exist: rebuild membership.
        QueueBody(b);
        if (!_flushing) Flush();
        return;
    }
    int flags = body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (kind == Kind::Kinematic) {
        body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Mass 0 means infinite mass in Bullet, so contacts cannot push a kinematic body.
        body->setMassProps(0, btVector3(0, 0, 0));
        body->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body->setCollisionFlags(flags);
        btVector3 inertia(0, 0, 0);
        // Zero would turn the body static in Bullet, hence the lower limit.
        float mass = std::max(rb->mass(), 1e-4f);
        if (b->compound && b->compound->getNumChildShapes() > 0) b->compound->calculateLocalInertia(mass, inertia);
        body->setMassProps(mass, inertia);
        // Left over from a kinematic phase, this state would keep the body from falling asleep.
        if (body->getActivationState() == DISABLE_DEACTIVATION) body->forceActivationState(ACTIVE_TAG);
        body->activate(true);
    }
    // Bullet keeps (1 - damping) of the velocity per second, so 1 - exp(-drag) makes it decay as
    // exp(-drag * t): a drag of 1 gives a damping of 0.632 and leaves 0.368 of the speed after one
    // second.
    body->setDamping(std::clamp(1.0f - std::exp(-rb->drag()), 0.0f, 1.0f),
                     std::clamp(1.0f - std::exp(-rb->angularDrag()), 0.0f, 1.0f));
    if (rb->useGravity()) {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(_world->getGravity());
    } else {
        // Without this flag, addRigidBody would give the body the world's gravity again.
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
    }
    body->setAngularFactor(rb->freezeRotation() ? 0.0f : 1.0f);
    body->updateInertiaTensor();
}

// --- stepping -------------------------------------------------------------------------

void PhysicsSystem::SyncTransforms() {
    // The first flush builds what is pending, so the sync has objects to move; the second rebuilds
    // what the sync queued.
    Flush();
    SyncFromTransforms();
    Flush();
}

void PhysicsSystem::SyncFromTransforms() {
    for (auto& bp : _bodies) {
        BodyProxy* b = bp.get();
        if (!b->body) continue;
        Transform* t = b->rb->transform();
        // A new layer needs other filter bits, which take effect when the body is added again.
        if (b->rb->gameObject()->layer() != b->layer) QueueBody(b);
        uint64_t ch = t->changeCount();
        // The change count stands in for comparing poses. WriteBackBodies stores it too, so poses
        // that came from Bullet are not read back as moves.
        if (ch == b->seenChange) continue;
        b->seenChange = ch;
        btTransform pose = Pose(t->position(), t->rotation());
        // Has to run before the new pose is set, as it searches the old bounds.
        if (b->inWorld && b->kind == Kind::Dynamic) WakeBodiesAround(*_world, *b->body);  // what rested on it
        b->body->setWorldTransform(pose);
        // A kinematic body keeps its old interpolation pose, from which Bullet derives the
        // velocity that pushes others. For a dynamic one the two poses are set equal, so the jump
        // is not taken for motion.
        if (b->kind == Kind::Dynamic) {
            // Moved by code: a teleport.
            b->body->setInterpolationWorldTransform(pose);
            b->body->activate(true);
        }
        if (b->inWorld) _world->updateSingleAabb(b->body.get());
    }
    for (auto& pp : _colliders) {
        ColliderProxy* p = pp.get();
        // The next Flush rebuilds this one from the current transform.
        if (p->dirty) continue;
        Collider* c = p->collider;
        if (c->gameObject()->layer() != p->layer) {
            QueueCollider(p);
            continue;
        }
        Transform* t = c->transform();
        uint64_t ch = t->changeCount();
        if (ch == p->seenChange) continue;
        p->seenChange = ch;
        // Moving to another parent can put the collider under a different body or under none.
        if (ResolveBody(c) != p->attachedBody) {
            QueueCollider(p);
            continue;
        }
        // Scale is baked into the shape, so a new one means a rebuild.
        if (c->shape() != ColliderShape::Controller && !Near(Abs(t->lossyScale()), p->scale, 1e-5f)) {
            QueueCollider(p);
            continue;
        }
        if (p->body) {
            Transform* bt = p->body->rb->transform();
            // Moving the body moves its children's transforms too, so what counts is the pose
            // relative to the body; if that is unchanged the compound is left alone.
            btTransform local = Pose(bt->position(), bt->rotation()).inverse() * ShapeWorldPose(p);
            if (!SamePose(local, p->localInBody)) {
                p->localInBody = local;
                auto it = std::find(p->body->children.begin(), p->body->children.end(), p);
                int index = static_cast<int>(it - p->body->children.begin());
                // The index fits the compound because its children follow the order of the list;
                // the last argument of the update refits the compound's bounds.
                if (p->body->compound && index < p->body->compound->getNumChildShapes())
                    p->body->compound->updateChildTransform(index, local, true);
            }
        } else if (p->inWorld) {
            const bool solid = p->kind == Kind::Static && !p->trigger;
            if (solid) WakeBodiesAround(*_world, *p->object);  // what rested on it
            p->object->setWorldTransform(ShapeWorldPose(p));
            p->object->activate(true);
            _world->updateSingleAabb(p->object.get());
            if (solid) WakeBodiesAround(*_world, *p->object);  // what it moves into
            if (c->shape() != ColliderShape::Controller) _staticMoved = true;
        }
    }
}

void PhysicsSystem::WriteBackBodies() {
    for (auto& bp : _bodies) {
        BodyProxy* b = bp.get();
        // Sleeping bodies have not moved and kinematic ones follow their transform, so both are
        // skipped.
        if (!b->body || !b->inWorld || b->kind != Kind::Dynamic || !b->body->isActive()) continue;
        const btTransform& pose = b->body->getWorldTransform();
        Transform* t = b->rb->transform();
        t->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        // Setting the transform can raise its change count and those of the children, so the new
        // counts are stored; otherwise the next sync would see a teleport.
        b->seenChange = t->changeCount();
        for (ColliderProxy* p : b->children) p->seenChange = p->collider->transform()->changeCount();
    }
}

void PhysicsSystem::OnFixedStep(float dt) {
    Flush();
    SyncFromTransforms();
    Flush();
    for (auto& bp : _bodies) {
        BodyProxy* b = bp.get();
        if (!b->body) continue;
        Rigidbody* rb = b->rb;
        if (b->kind == Kind::Dynamic) {
            // A force wakes a sleeping body, while zero force and torque leave it asleep.
            if (rb->_pendingForce.sqrMagnitude() > 0 || rb->_pendingTorque.sqrMagnitude() > 0) {
                b->body->applyCentralForce(ToBt(rb->_pendingForce));
                b->body->applyTorque(ToBt(rb->_pendingTorque));
                b->body->activate(true);
            }
        }
        // Forces last one step and are dropped for kinematic bodies too, so they do not pile up.
        rb->_pendingForce = rb->_pendingTorque = Vector3();
        // Saved before the solver changes it, so that the relative velocity in a collision event
        // is the one from before the impact.
        b->velocityBeforeStep = FromBt(b->body->getLinearVelocity());
    }
    // Zero substeps makes Bullet take a single step of exactly dt, with no interpolation.
    if (dt > 0) _world->stepSimulation(dt, 0, dt);
    ++_steps;
    // Poses are written back before events go out, so callbacks see the transforms of this step.
    WriteBackBodies();
    CollectContacts();
    DispatchEvents(_events);
}

void PhysicsSystem::OnSceneLoaded(Scene&) { _unloading = false; }
// While this is set, removed colliders wake no neighbours and send no exit events.
void PhysicsSystem::OnSceneUnloading(Scene&) { _unloading = true; }

// --- contacts -------------------------------------------------------------------------

Collider* PhysicsSystem::ColliderAt(const btCollisionObject* obj, int index) const {
    auto* tag = static_cast<const ObjectTag*>(obj->getUserPointer());
    if (!tag) return nullptr;
    // For a body the index is that of the child shape, and one out of range falls back to the
    // first child. A collider with its own object ignores the index, which may be a triangle
    // there.
    if (tag->isBody) {
        auto* b = static_cast<const BodyProxy*>(tag);
        if (b->children.empty()) return nullptr;
        size_t i = index >= 0 && static_cast<size_t>(index) < b->children.size() ? static_cast<size_t>(index) : 0;
        return b->children[i]->collider;
    }
    return static_cast<const ColliderProxy*>(tag)->collider;
}

Vector3 PhysicsSystem::BodyVelocity(const Collider* c) const {
    const ColliderProxy* p = c->proxy();
    if (!p || !p->attachedBody) return {};
    return p->attachedBody->velocityBeforeStep;
}

namespace {
// A solid part of a body sleeps and wakes with it; without a proxy or an object the answer is
// awake.
bool Awake(const Collider* c) {
    const ColliderProxy* p = c ? c->proxy() : nullptr;
    if (!p) return true;
    if (p->body && p->body->body) return p->body->body->isActive();
    return !p->object || p->object->isActive();
}
}  // namespace

// Turns Bullet's contact manifolds into events in three stages: it gathers the touching points,
// sorts and groups them into one pair per two colliders, and merges that list with the one of the
// last step.
void PhysicsSystem::CollectContacts() {
    _points.clear();
    const int manifolds = _dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = _dispatcher->getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        auto* t0 = static_cast<const ObjectTag*>(o0->getUserPointer());
        auto* t1 = static_cast<const ObjectTag*>(o1->getUserPointer());
        if (!t0 || !t1) continue;
        // Bullet also keeps points that are slightly apart. Solids up to a centimetre apart count
        // as touching, so a resting pair with a tiny gap stays a pair; a trigger has to be
        // reached.
        const float threshold = (t0->trigger || t1->trigger) ? 0.0f : 0.01f;
        // A pair at rest sends no stay events, so one point per collider pair names it.
        const bool resting = !o0->isActive() && !o1->isActive();
        const size_t manifoldStart = _points.size();
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > threshold) continue;
            Collider* c0 = ColliderAt(o0, pt.m_index0);
            Collider* c1 = ColliderAt(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1 || !c0->proxy() || !c1->proxy()) continue;
            if (resting && std::any_of(_points.begin() + static_cast<std::ptrdiff_t>(manifoldStart), _points.end(),
                                       [&](const PointRecord& q) { return (q.a == c0 && q.b == c1) || (q.a == c1 && q.b == c0); }))
                continue;
            PointRecord r;
            Vector3 normal = FromBt(pt.m_normalWorldOnB);  // from o1 towards o0
            Vector3 point = (FromBt(pt.getPositionWorldOnA()) + FromBt(pt.getPositionWorldOnB())) * 0.5f;
            // The lower serial becomes side a, whichever order Bullet used, and the normal is
            // turned to point from b to a. This keeps a pair's key equal from step to step.
            if (c0->proxy()->serial < c1->proxy()->serial) {
                r = {c0->proxy()->serial, c1->proxy()->serial, c0, c1, point, normal, pt.getDistance(),
                     pt.getAppliedImpulse()};
            } else {
                r = {c1->proxy()->serial, c0->proxy()->serial, c1, c0, point, -normal, pt.getDistance(),
                     pt.getAppliedImpulse()};
            }
            _points.push_back(r);
        }
    }
    // Points of one pair may lie scattered in the list; sorting brings them together and gives the
    // order that the merge below relies on.
    std::sort(_points.begin(), _points.end(), [](const PointRecord& x, const PointRecord& y) {
        return x.key0 != y.key0 ? x.key0 < y.key0 : x.key1 < y.key1;
    });
    _pairs.clear();
    _contacts.clear();
    for (size_t i = 0; i < _points.size();) {
        size_t j = i;
        while (j < _points.size() && _points[j].key0 == _points[i].key0 && _points[j].key1 == _points[i].key1) ++j;
        const PointRecord& first = _points[i];
        Pair pair;
        pair.key0 = first.key0;
        pair.key1 = first.key1;
        pair.a = first.a;
        pair.b = first.b;
        pair.trigger = first.a->proxy()->trigger || first.b->proxy()->trigger;
        pair.firstPoint = static_cast<uint32_t>(_contacts.size());
        // Contacts are stored twice, first as side a sees them, then as side b does, with the
        // normal turned and the colliders swapped. With firstPoint 4 and 3 points, a reads 4 to 6
        // and b reads 7 to 9.
        if (!pair.trigger) {
            pair.pointCount = static_cast<uint32_t>(j - i);
            for (size_t k = i; k < j; ++k) {
                const PointRecord& r = _points[k];
                _contacts.push_back({r.point, r.normalOnB, r.distance, r.a, r.b});
                // Summed along normals that point towards a, so this is the impulse on a; Deliver
                // negates it for b.
                pair.impulse += r.normalOnB * r.impulse;
            }
            for (size_t k = i; k < j; ++k) {
                const PointRecord& r = _points[k];
                _contacts.push_back({r.point, -r.normalOnB, r.distance, r.b, r.a});
            }
        }
        pair.velocityA = BodyVelocity(first.a);
        pair.velocityB = BodyVelocity(first.b);
        _pairs.push_back(pair);
        i = j;
    }
    // Compare with the pairs of the last step.
    _events.clear();
    size_t a = 0, b = 0;
    // Both lists are sorted by key, so one walk finds the differences: (1,2), (1,3) before and
    // (1,3), (2,3) now give an exit for (1,2), a stay for (1,3) and an enter for (2,3). Less must
    // keep to the order of the sort above.
    while (a < _pairs.size() || b < _prevPairs.size()) {
        if (b >= _prevPairs.size() || (a < _pairs.size() && _pairs[a].Less(_prevPairs[b]))) {
            _events.push_back({EventKind::Enter, _pairs[a++], true});
        } else if (a >= _pairs.size() || _prevPairs[b].Less(_pairs[a])) {
            // An exit carries no contacts: its pair still holds offsets into the list of the last
            // step, which has been overwritten.
            _events.push_back({EventKind::Exit, _prevPairs[b++], false});
        } else {
            // As in the engines the game was made for, a pair at rest (a sleeping body on a
            // static collider, or two sleeping bodies) sends no stay events until it wakes.
            if (Awake(_pairs[a].a.get()) || Awake(_pairs[a].b.get())) _events.push_back({EventKind::Stay, _pairs[a], true});
            ++a;
            ++b;
        }
    }
    // This step's pairs become the previous ones, and the old list's storage is used again next
    // step.
    std::swap(_pairs, _prevPairs);
}

void PhysicsSystem::ExitPairsOf(Collider* c) {
    std::vector<Event> exits;
    // Erased as well as collected, so that the next step does not send the same exit a second
    // time.
    std::erase_if(_prevPairs, [&](const Pair& p) {
        if (p.a.get() != c && p.b.get() != c) return false;
        exits.push_back({EventKind::Exit, p, false});
        return true;
    });
    // Sent after the erase and from a local list, so a callback that removes further colliders
    // disturbs neither the erase nor _events.
    if (!_unloading && !exits.empty()) DispatchEvents(exits);
}

void PhysicsSystem::DispatchEvents(std::vector<Event>& events) {
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        Collider* a = e.pair.a.get();
        Collider* b = e.pair.b.get();
        // An earlier callback may have destroyed either collider.
        if (!a || !b) continue;
        // A collider that left since the step already had its Exit.
        if (e.kind != EventKind::Exit && (!a->proxy() || !b->proxy())) continue;
        Deliver(e, true);
        Deliver(e, false);
    }
}

void PhysicsSystem::Deliver(const Event& e, bool sideA) {
    Collider* self = sideA ? e.pair.a.get() : e.pair.b.get();
    Collider* other = sideA ? e.pair.b.get() : e.pair.a.get();
    if (!self || !other) return;
    // Left empty for triggers, whose callbacks get just the other collider.
    Collision col;
    if (!e.pair.trigger) {
        col.collider = other;
        col.rigidbody = other->attachedRigidbody();
        // The other side's velocity as seen from self: with A at 1 and B at 3 along x, A gets 2
        // and B gets -2.
        col.relativeVelocity = sideA ? e.pair.velocityB - e.pair.velocityA : e.pair.velocityA - e.pair.velocityB;
        col.impulse = sideA ? e.pair.impulse : -e.pair.impulse;
        // Both blocks of the pair have to fit in _contacts, hence twice the count.
        if (e.withContacts && e.pair.pointCount > 0 && e.pair.firstPoint + 2 * e.pair.pointCount <= _contacts.size()) {
            size_t first = e.pair.firstPoint + (sideA ? 0 : e.pair.pointCount);
            col.contacts = std::span<const ContactPoint>(_contacts.data() + first, e.pair.pointCount);
        }
    }
    // _receivers is shared and used as a stack: a callback that causes another delivery appends
    // above these entries and cuts the list back to its own start, leaving them in place.
    const size_t base = _receivers.size();
    GameObject* own = self->gameObject();
    Rigidbody* rb = self->attachedRigidbody();
    GameObject* holder = rb ? rb->gameObject() : nullptr;
    // Behaviours on the collider's object and on the one holding its rigid body are told; if those
    // are the same object it is listed once.
    for (GameObject* go : {own, holder == own ? nullptr : holder}) {
        if (!go) continue;
        for (const auto& comp : go->components())
            if (auto* beh = dynamic_cast<Behaviour*>(comp.get())) _receivers.emplace_back(beh);
    }
    const size_t end = _receivers.size();
    Ref<Collider> otherRef(other);
    // The receivers were gathered beforehand and are walked by index, because a callback may
    // change the components or make the list grow.
    for (size_t i = base; i < end; ++i) {
        Behaviour* beh = _receivers[i].get();
        if (!beh || !beh->isActiveAndEnabled()) continue;
        // Once a callback has destroyed the other collider, there is nothing left to pass to the
        // remaining receivers.
        Collider* o = otherRef.get();
        if (!o) break;
        if (e.pair.trigger) {
            switch (e.kind) {
                case EventKind::Enter: beh->OnTriggerEnter(o); break;
                case EventKind::Stay: beh->OnTriggerStay(o); break;
                case EventKind::Exit: beh->OnTriggerExit(o); break;
            }
        } else {
            switch (e.kind) {
                case EventKind::Enter: beh->OnCollisionEnter(col); break;
                case EventKind::Stay: beh->OnCollisionStay(col); break;
                case EventKind::Exit: beh->OnCollisionExit(col); break;
            }
        }
    }
    _receivers.resize(base);
}

// --- misc -----------------------------------------------------------------------------

int PhysicsSystem::MatrixMaskOf(int layer) const { return LayerMatrix::MaskOf(layer); }

Vector3 PhysicsSystem::gravity() const { return FromBt(_world->getGravity()); }

void PhysicsSystem::SetGravity(Vector3 g) {
    _world->setGravity(ToBt(g));
    for (auto& b : _bodies)
        if (b->body && b->rb->useGravity()) {
            // The world's setter passes over sleeping bodies, so they are set here; they are also
            // woken, or they would stay at rest under the new gravity.
            b->body->setGravity(ToBt(g));
            b->body->activate(true);
        }
}

// Uses the Bullet shape while it is up to date, otherwise the collider's own triangles, for
// instance before the first Flush. Without triangles the result is centred on the transform's
// position.
Bounds PhysicsSystem::BoundsOf(const Collider& c) const {
    const ColliderProxy* p = c.proxy();
    btVector3 lo, hi;
    bool have = false;
    if (p && p->shape && !p->dirty) {
        if (p->body && p->body->body) {
            // A solid part has no object in the world, so its pose is built from the body's pose
            // and its place within the body.
            btTransform world = p->body->body->getWorldTransform() * p->localInBody;
            p->shape->getAabb(world, lo, hi);
            have = true;
        } else if (p->inWorld) {
            p->shape->getAabb(p->object->getWorldTransform(), lo, hi);
            have = true;
        }
    }
    Bounds out;
    if (have) {
        out.SetMinMax(FromBt(lo), FromBt(hi));
        return out;
    }
    std::vector<Vector3> verts;
    std::vector<int> idx;
    c.AppendWorldTriangles(verts, idx);
    if (verts.empty()) {
        out.center = c.transform()->position();
        return out;
    }
    Vector3 mn = verts[0], mx = verts[0];
    for (const Vector3& v : verts) {
        mn = Vector3::Min(mn, v);
        mx = Vector3::Max(mx, v);
    }
    out.SetMinMax(mn, mx);
    return out;
}

}  // namespace exposure
