/*
 * Answers ray, line, sphere-overlap and sphere-sweep questions against the Bullet collision world.
 * The static Physics functions look up the current PhysicsSystem, resolve the trigger setting and
 * pass the call on; with no current system a query finds nothing. The PhysicsSystem methods call
 * Flush, turn away degenerate input, build the end points and run Bullet with one of the four
 * callbacks. Each callback filters twice: whole objects before the detailed test, then the one
 * collider that was hit. Bullet reports hits as fractions of the path, which are multiplied by the
 * clamped length to give distances.
 */
#include <algorithm>
#include <cmath>

#include "BulletMath.h"
#include "LayerMatrix.h"
#include "Physics.h"
#include "PhysicsSystem.h"
#include "TagFilter.h"
#include "engine/scene/GameObject.h"

namespace exposure {

using namespace physics_detail;

namespace {

// Longest ray or sweep. A caller may pass infinity as the distance, and this cap keeps the end
// point finite; without it Bullet would be handed infinite or NaN coordinates.
constexpr float kMaxRay = 1.0e5f;

// Keeps the nearest accepted hit. Bullet may report hits in any order, so each one is compared
// with m_closestHitFraction, which starts at 1 and shrinks with each accepted hit. A hit at
// exactly 1, the very end of the ray, is therefore not counted.
struct ClosestRay final : btCollisionWorld::RayResultCallback {
    const PhysicsSystem& sys;
    TagFilter filter;
    Collider* collider = nullptr;
    int triangle = -1;
    btVector3 normal;
    ClosestRay(const PhysicsSystem& s, TagFilter f) : sys(s), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Passes(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        // For a compound shape Bullet puts the child's index in the same field it uses for a mesh
        // triangle. ColliderAt receives the object and this index together, and -1 stands for no
        // shape info.
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = sys.ColliderAt(r.m_collisionObject, index);
        // This test must come before the fraction is stored. A child collider on an unwanted layer
        // would otherwise shorten the ray and hide an accepted collider behind it.
        if (!filter.PassesCollider(c)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        collider = c;
        // The tag cannot be null here, because needsCollision has already turned away objects
        // without one.
        auto* tag = static_cast<const ObjectTag*>(r.m_collisionObject->getUserPointer());
        // On a body the index picks a child shape rather than a triangle, so it is not passed on
        // as one.
        triangle = tag->isBody ? -1 : index;
        // Bullet gives the normal either in world space or in the object's own space; the second
        // kind is rotated by the object's basis, without its translation.
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

// Collects hits along the whole ray, in no particular order. It writes into the caller's vector by
// reference, so the vector must outlive the ray test and should be empty at the start.
struct AllRays final : btCollisionWorld::RayResultCallback {
    const PhysicsSystem& sys;
    TagFilter filter;
    btVector3 from, to;
    std::vector<RaycastHit>& out;
    AllRays(const PhysicsSystem& s, TagFilter tf, btVector3 f, btVector3 e, std::vector<RaycastHit>& o)
        : sys(s), filter(tf), from(f), to(e), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Passes(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = sys.ColliderAt(r.m_collisionObject, index);
        // m_closestHitFraction is not lowered anywhere in this callback, so returning it leaves
        // the ray at full length.
        if (!filter.PassesCollider(c)) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        float length = (to - from).length();
        RaycastHit h;
        h.point = FromBt(from.lerp(to, r.m_hitFraction));
        h.normal = FromBt(n.normalized());
        h.distance = r.m_hitFraction * length;
        h.collider = c;
        auto* tag = static_cast<const ObjectTag*>(r.m_collisionObject->getUserPointer());
        h.triangleIndex = tag->isBody ? -1 : index;
        // One hit per collider: the nearest.
        for (RaycastHit& e : out)
            if (e.collider == c) {
                // The whole record is replaced, so point, normal and triangle stay matched to the
                // distance. If a 50 m ray meets one mesh at fractions 0.6 and 0.2, the 30 m entry
                // gives way to the 10 m one.
                if (h.distance < e.distance) e = h;
                return m_closestHitFraction;
            }
        out.push_back(h);
        return m_closestHitFraction;  // keep going: we want every hit
    }
};

// Gathers the colliders touching the probe object, or with a null `out` only notes that there is
// one.
struct SphereOverlap final : btCollisionWorld::ContactResultCallback {
    const PhysicsSystem& sys;
    const btCollisionObject* self;
    TagFilter filter;
    std::vector<Collider*>* out;
    bool any = false;
    SphereOverlap(const PhysicsSystem& s, const btCollisionObject* me, TagFilter f, std::vector<Collider*>* o)
        : sys(s), self(me), filter(f), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // A yes-or-no check is settled by its first contact, so the remaining objects are skipped.
        if (any && !out) return false;
        return filter.Passes(proxy);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet can also report pairs that are close but still apart, with a positive distance.
        // Zero, just touching, counts as an overlap.
        if (cp.getDistance() > 0) return 0;
        // The probe can arrive as either side of the pair. The other side's object and index must
        // be taken together, or the index would be looked up on the wrong shape.
        bool selfIs0 = w0->getCollisionObject() == self;
        const btCollisionObject* o = selfIs0 ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = sys.ColliderAt(o, selfIs0 ? index1 : index0);
        if (!filter.PassesCollider(c)) return 0;
        any = true;
        // One collider can produce several contact points, so it is added only if not yet listed.
        if (out && std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
        return 0;
    }
};

// The sweep counterpart of ClosestRay, with the same rule: filter the collider first, then shorten
// the sweep.
struct ClosestSweep final : btCollisionWorld::ConvexResultCallback {
    const PhysicsSystem& sys;
    TagFilter filter;
    Collider* collider = nullptr;
    btVector3 normal, point;
    ClosestSweep(const PhysicsSystem& s, TagFilter f) : sys(s), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Passes(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = sys.ColliderAt(r.m_hitCollisionObject, index);
        if (!filter.PassesCollider(c)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        collider = c;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Despite the field's name, Bullet delivers this point in world space for a sweep, so
        // unlike the normal it needs no conversion.
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

bool HitTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}

}  // namespace

// --- PhysicsSystem queries ------------------------------------------------------------

bool PhysicsSystem::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, int mask,
                            bool triggers) {
    Flush();
    Vector3 dir = direction.normalized();
    // Written as !(x > 0) so that a NaN distance is refused along with zero and negative ones.
    if (dir.sqrMagnitude() == 0 || !(maxDistance > 0)) return false;
    float length = std::min(maxDistance, kMaxRay);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    ClosestRay cb(*this, TagFilter::Query(mask, triggers));
    _world->rayTest(from, to, cb);
    if (!cb.collider) return false;
    // `hit` may be null when only the answer matters. On a miss it is left untouched, so callers
    // reset it themselves.
    if (hit) {
        hit->point = FromBt(from.lerp(to, cb.m_closestHitFraction));
        hit->normal = FromBt(cb.normal.normalized());
        // The fraction refers to the clamped length, not to maxDistance. A fraction of 0.25 on a
        // 40 m ray gives 10 m, while an infinite maxDistance is measured against kMaxRay.
        hit->distance = cb.m_closestHitFraction * length;
        hit->collider = cb.collider;
        hit->triangleIndex = cb.triangle;
    }
    return true;
}

int PhysicsSystem::RaycastAll(Vector3 origin, Vector3 direction, std::vector<RaycastHit>& out, float maxDistance,
                              int mask, bool triggers) {
    Flush();
    // Cleared before the input checks, so a refused call does not leave an earlier result behind.
    out.clear();
    Vector3 dir = direction.normalized();
    if (dir.sqrMagnitude() == 0 || !(maxDistance > 0)) return 0;
    float length = std::min(maxDistance, kMaxRay);
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    AllRays cb(*this, TagFilter::Query(mask, triggers), from, to, out);
    _world->rayTest(from, to, cb);
    // Bullet's reporting order says nothing about distance, so the nearest-first order comes from
    // this sort.
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return static_cast<int>(out.size());
}

int PhysicsSystem::OverlapSphere(Vector3 center, float radius, std::vector<Collider*>* out, int mask, bool triggers) {
    Flush();
    if (out) out->clear();
    if (!(radius > 0)) return 0;
    // The probe sphere and object belong to the system and are set up again for each call, so two
    // overlaps on one system must not run at the same time.
    _querySphere->setUnscaledRadius(radius);
    _queryObject->setCollisionShape(_querySphere.get());
    _queryObject->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    // The probe is given both as the object to skip, so it cannot find itself, and as `self`, so
    // the callback can tell which side of a contact it is.
    SphereOverlap cb(*this, _queryObject.get(), TagFilter::Query(mask, triggers, _queryObject.get()), out);
    _world->contactTest(_queryObject.get(), cb);
    if (out) {
        // Sorting by serial makes the result independent of the order in which Bullet visited the
        // objects.
        std::sort(out->begin(), out->end(),
                  [](const Collider* a, const Collider* b) { return a->proxy()->serial < b->proxy()->serial; });
        return static_cast<int>(out->size());
    }
    // Without a list the result is only 1 or 0, not a count.
    return cb.any ? 1 : 0;
}

bool PhysicsSystem::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit* hit, float maxDistance,
                               int mask, bool triggers) {
    Flush();
    Vector3 dir = direction.normalized();
    if (dir.sqrMagnitude() == 0 || !(maxDistance > 0) || !(radius > 0)) return false;
    float length = std::min(maxDistance, kMaxRay);
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * length));
    ClosestSweep cb(*this, TagFilter::Query(mask, triggers));
    _world->convexSweepTest(&sphere, from, to, cb);
    if (!cb.collider) return false;
    if (hit) {
        hit->point = FromBt(cb.point);
        hit->normal = FromBt(cb.normal.normalized());
        // This is how far the centre travels before contact, not the distance to the hit point. A
        // sphere of radius 1 moving straight at a wall 10 m away reports about 9.
        hit->distance = cb.m_closestHitFraction * length;
        hit->collider = cb.collider;
        hit->triangleIndex = -1;
    }
    return true;
}

// --- Physics statics ------------------------------------------------------------------

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }
GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }

// With no current system this returns a default, and SetGravity then drops its value, so a gravity
// set that early is not remembered.
Vector3 Physics::gravity() {
    auto* s = PhysicsSystem::Current();
    return s ? s->gravity() : Vector3(0, -9.81f, 0);
}

void Physics::SetGravity(Vector3 g) {
    if (auto* s = PhysicsSystem::Current()) s->SetGravity(g);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, QueryTriggerInteraction q) {
    auto* s = PhysicsSystem::Current();
    return s && s->Raycast(origin, direction, nullptr, maxDistance, layerMask, HitTriggers(q));
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
    // Reset first, so that after a miss the caller does not read an earlier hit.
    hit = RaycastHit();
    auto* s = PhysicsSystem::Current();
    return s && s->Raycast(origin, direction, &hit, maxDistance, layerMask, HitTriggers(q));
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                            QueryTriggerInteraction q) {
    std::vector<RaycastHit> out;
    RaycastNonAlloc(origin, direction, out, maxDistance, layerMask, q);
    return out;
}

int Physics::RaycastNonAlloc(Vector3 origin, Vector3 direction, std::vector<RaycastHit>& results, float maxDistance,
                             int layerMask, QueryTriggerInteraction q) {
    // Clearing keeps the vector's capacity, so reusing one vector avoids new allocations once it
    // has grown enough. It is also what empties the list when there is no system.
    results.clear();
    auto* s = PhysicsSystem::Current();
    return s ? s->RaycastAll(origin, direction, results, maxDistance, layerMask, HitTriggers(q)) : 0;
}

bool Physics::Linecast(Vector3 start, Vector3 end, int layerMask, QueryTriggerInteraction q) {
    RaycastHit hit;
    return Linecast(start, end, hit, layerMask, q);
}

bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask, QueryTriggerInteraction q) {
    Vector3 d = end - start;
    float len = d.magnitude();
    hit = RaycastHit();
    // Guards the division below for two equal points. `hit` is already reset by then, since this
    // return never reaches Raycast.
    if (len <= 0) return false;
    // From (0,0,0) to (0,3,4) this casts along (0,0.6,0.8) for 5 units, so hit.distance is in
    // world units, not a fraction.
    return Raycast(start, d / len, hit, len, layerMask, q);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask, QueryTriggerInteraction q) {
    std::vector<Collider*> out;
    OverlapSphereNonAlloc(center, radius, out, layerMask, q);
    return out;
}

int Physics::OverlapSphereNonAlloc(Vector3 center, float radius, std::vector<Collider*>& results, int layerMask,
                                   QueryTriggerInteraction q) {
    results.clear();
    auto* s = PhysicsSystem::Current();
    return s ? s->OverlapSphere(center, radius, &results, layerMask, HitTriggers(q)) : 0;
}

bool Physics::CheckSphere(Vector3 center, float radius, int layerMask, QueryTriggerInteraction q) {
    auto* s = PhysicsSystem::Current();
    // The null list lets the callback stop looking after the first overlap.
    return s && s->OverlapSphere(center, radius, nullptr, layerMask, HitTriggers(q)) > 0;
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int layerMask, QueryTriggerInteraction q) {
    hit = RaycastHit();
    auto* s = PhysicsSystem::Current();
    return s && s->SphereCast(origin, radius, direction, &hit, maxDistance, layerMask, HitTriggers(q));
}

void Physics::SyncTransforms() {
    if (auto* s = PhysicsSystem::Current()) s->SyncTransforms();
}

// The matrix stores which layers collide while this interface speaks of ignoring, so both the
// getter and the setter invert the value.
bool Physics::GetIgnoreLayerCollision(int a, int b) { return !LayerMatrix::Collides(a, b); }
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) { LayerMatrix::Set(a, b, !ignore); }
int Physics::GetLayerCollisionMask(int layer) { return LayerMatrix::MaskOf(layer); }
void Physics::ReloadLayerCollisionMatrix() { LayerMatrix::Reload(); }

}  // namespace exposure
