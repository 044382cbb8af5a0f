// The character mover's collide-and-slide. A move runs in three passes over convex sweeps of
// the capsule grown by the skin width: up (the step offset, plus any upward part of the
// move), sideways (sliding along what it meets), then down (undoing the step lift, plus any
// downward part, plus a short probe that finds the ground). A stepped move that lands on
// ground too steep to stand on is redone without the step.
#include <cmath>

#include "BulletMath.h"
#include "LayerMatrix.h"
#include "MeshSweep.h"
#include "PhysicsSystem.h"
#include "TagFilter.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"

namespace exposure {

using namespace physics_detail;

namespace {

constexpr float kProbe = 0.02f;     // how far below the feet still counts as ground
constexpr float kBackOff = 0.0005f; // stop this short of a hit along the move

struct SweepHit {
    bool hit = false;
    float fraction = 1;
    Vector3 normal, point;
    const btCollisionObject* object = nullptr;
    int index = -1;
};

struct MoverSweep final : btCollisionWorld::ConvexResultCallback {
    TagFilter filter;
    btVector3 dir;
    SweepHit result;
    // Static triangle meshes the broadphase found; swept after the rest with our own
    // triangle culling (see MeshSweep.h).
    static constexpr int kMaxMeshes = 8;
    mutable const btCollisionObject* meshes[kMaxMeshes] = {};
    mutable int meshCount = 0;
    MoverSweep(const btCollisionObject* s, int m, btVector3 d) : filter(TagFilter::Mover(m, s)), dir(d) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!filter.Passes(proxy)) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE && meshCount < kMaxMeshes) {
            meshes[meshCount++] = o;
            return false;
        }
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Touching something we are moving away from (or along) is no hit.
        if (n.dot(dir) >= -1e-4f) return m_closestHitFraction;
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        result.hit = true;
        result.fraction = r.m_hitFraction;
        result.normal = FromBt(n.normalized());
        result.point = FromBt(r.m_hitPointLocal);
        result.object = r.m_hitCollisionObject;
        result.index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }
};

struct MoverOverlap final : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe;
    TagFilter filter;
    float deepest = 0;
    Vector3 push;
    MoverOverlap(const btCollisionObject* p, const btCollisionObject* s, int m)
        : probe(p), filter(TagFilter::Mover(m, s, p)) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Passes(proxy); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        float d = cp.getDistance();
        if (d < deepest) {
            deepest = d;
            btVector3 n = w0->getCollisionObject() == probe ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            push = FromBt(n) * (-d);
        }
        return 0;
    }
};

struct SurfaceRay final : btCollisionWorld::ClosestRayResultCallback {
    TagFilter filter;
    SurfaceRay(const btVector3& a, const btVector3& b, const btCollisionObject* s, int m)
        : ClosestRayResultCallback(a, b), filter(TagFilter::Mover(m, s)) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Passes(proxy); }
};

struct Mover {
    btCollisionWorld& world;
    btCapsuleShape* shape;
    const btCollisionObject* self;
    int mask;
    float minWalkableY;
    float stepTop;  // contacts above this height are obstacles, never slopes to walk up
    uint32_t flags = 0;
    std::vector<SweepHit>* hits;
    bool sideHit = false;  // the sideways pass met something low enough to step onto

    SweepHit Sweep(Vector3 from, Vector3 delta) {
        SweepHit none;
        float len2 = delta.sqrMagnitude();
        if (len2 < 1e-12f) return none;
        btVector3 d = ToBt(delta);
        MoverSweep cb(self, mask, d / std::sqrt(len2));
        btTransform a(btQuaternion::getIdentity(), ToBt(from));
        btTransform b(btQuaternion::getIdentity(), ToBt(from + delta));
        world.convexSweepTest(shape, a, b, cb);
        for (int i = 0; i < cb.meshCount; ++i) SweepCapsuleAgainstMesh(*shape, a, b, cb.meshes[i], cb);
        if (cb.result.hit) hits->push_back(cb.result);
        return cb.result;
    }

    bool Walkable(Vector3 n) const { return n.y >= minWalkableY; }

    // The slope limit judges the surface, not the contact: the rounded bottom touching a
    // step's edge reports a tilted normal, but the step's top is flat. Look just beyond the
    // contact, away from the capsule's axis, straight down.
    bool WalkableSurface(const SweepHit& h, Vector3 capsuleCenter) const {
        if (h.point.y > stepTop) return false;  // the edge of something taller than a step
        if (Walkable(h.normal)) return true;
        Vector3 out(h.point.x - capsuleCenter.x, 0, h.point.z - capsuleCenter.z);
        out = out.sqrMagnitude() > 1e-10f ? out.normalized() : Vector3();
        Vector3 from = h.point + out * 0.02f + Vector3(0, 0.05f, 0);
        btVector3 a = ToBt(from), b = ToBt(from - Vector3(0, 0.1f, 0));
        SurfaceRay ray(a, b, self, mask);
        world.rayTest(a, b, ray);
        return ray.hasHit() && ray.m_hitNormalWorld.normalized().y() >= minWalkableY;
    }

    // Moves along `d` and returns how far it went.
    float Straight(Vector3& pos, Vector3 d, SweepHit* out) {
        float len = d.magnitude();
        SweepHit h = Sweep(pos, d);
        if (out) *out = h;
        if (!h.hit) {
            pos += d;
            return len;
        }
        float travel = std::max(0.0f, h.fraction * len - kBackOff);
        pos += d * (travel / len);
        return travel;
    }

    void Side(Vector3& pos, Vector3 d) {
        const Vector3 original = d;
        for (int i = 0; i < 4; ++i) {
            float len = d.magnitude();
            if (len < 1e-6f) return;
            SweepHit h;
            float went = Straight(pos, d, &h);
            if (!h.hit) return;
            // Anything a step could climb touches at or below the step's top.
            if (h.point.y <= stepTop) sideHit = true;
            Vector3 rest = d * (1.0f - std::min(went / len, 1.0f));
            Vector3 n = h.normal;
            Vector3 next;
            if (Walkable(n) && h.point.y <= stepTop) {
                next = rest - n * Vector3::Dot(rest, n);
            } else {
                flags |= CollisionFlagsSides;
                // Walls push back only sideways: sliding never lifts the capsule.
                Vector3 nh(n.x, 0, n.z);
                if (nh.sqrMagnitude() < 1e-8f) return;
                nh = nh.normalized();
                next = rest - nh * Vector3::Dot(rest, nh);
                if (n.y < -0.1f) flags |= CollisionFlagsAbove;
            }
            if (Vector3::Dot(next, original) <= 0) return;
            d = next;
        }
    }

    // Returns true when the move ended standing on walkable ground.
    bool Down(Vector3& pos, float distance, bool probe, bool stepped, bool& steep) {
        Vector3 down(0, -1, 0);
        float remaining = distance;
        for (int i = 0; i < 3; ++i) {
            float extra = probe ? kProbe : 0.0f;
            if (remaining + extra <= 1e-6f) return false;
            SweepHit h = Sweep(pos, down * (remaining + extra));
            if (!h.hit) {
                pos += down * remaining;
                return false;
            }
            float hitDist = std::max(0.0f, h.fraction * (remaining + extra) - kBackOff);
            float move = std::min(remaining, hitDist);
            pos += down * move;
            remaining -= move;
            if (WalkableSurface(h, pos)) {
                flags |= CollisionFlagsBelow;
                return true;
            }
            steep = true;
            flags |= CollisionFlagsSides;
            if (stepped) return false;
            // Slide down what is too steep to stand on.
            Vector3 d = down * std::max(remaining, 0.0f);
            Vector3 along = d - h.normal * Vector3::Dot(d, h.normal);
            if (along.sqrMagnitude() < 1e-10f) return false;
            Straight(pos, along, nullptr);
            remaining = std::max(0.0f, remaining + along.y);  // along.y is negative
            probe = false;
        }
        return false;
    }
};

}  // namespace

uint32_t PhysicsSystem::MoveController(CharacterController& cc, Vector3 delta, bool& grounded) {
    Flush();
    ColliderProxy* p = cc.proxy();
    if (!p || !p->sweepShape || p->sweepShape->getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return 0;
    auto* sweepShape = static_cast<btCapsuleShape*>(p->sweepShape.get());
    Transform* t = cc.transform();
    const Vector3 offset = cc.center();
    const Vector3 start = t->position() + offset;
    const int mask = LayerMatrix::MaskOf(cc.gameObject()->layer());
    btCollisionObject* self = p->object.get();

    // Out of anything that moved into us since the last move: only a teleport, a moving
    // body or moved static geometry can have done that.
    Vector3 pos = start;
    const bool mayOverlap = p->seenChange != t->changeCount() || !_bodies.empty() || _staticMoved;
    _staticMoved = false;
    _queryObject->setCollisionShape(p->sweepShape.get());
    for (int i = 0; i < (mayOverlap ? 3 : 0); ++i) {
        _queryObject->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
        MoverOverlap overlap(_queryObject.get(), self, mask);
        _world->contactTest(_queryObject.get(), overlap);
        if (overlap.deepest >= -1e-4f) break;
        pos += overlap.push * 1.01f;
    }
    _queryObject->setCollisionShape(_querySphere.get());

    std::vector<SweepHit> hits;
    const float minWalkableY = std::cos(std::clamp(cc.slopeLimit(), 0.0f, 90.0f) * Mathf::Deg2Rad) - 1e-4f;
    const Vector3 horizontal(delta.x, 0, delta.z);
    const float footY = pos.y - std::max(cc.height() * 0.5f, cc.radius()) - cc.skinWidth();
    const float vertical = delta.y;
    const bool canStep = grounded && vertical <= 0 && horizontal.sqrMagnitude() > 1e-10f && cc.stepOffset() > 0;

    bool sideHit = false;
    auto attempt = [&](Vector3 from, float lift, Vector3& out, uint32_t& flags, bool& onGround) {
        Mover m{*_world, sweepShape, self, mask, minWalkableY, footY + cc.stepOffset() + 0.01f, 0, &hits};
        Vector3 q = from;
        float up = lift + std::max(vertical, 0.0f);
        float lifted = 0;
        if (up > 0) {
            SweepHit h;
            float went = m.Straight(q, Vector3(0, up, 0), &h);
            if (h.hit) m.flags |= CollisionFlagsAbove;
            lifted = std::min(lift, went);
        }
        m.Side(q, horizontal);
        bool steep = false;
        float down = lifted + std::max(-vertical, 0.0f);
        onGround = m.Down(q, down, vertical <= 0, lift > 0, steep);
        out = q;
        flags = m.flags;
        sideHit = m.sideHit;
        return onGround;  // a stepped move must end on walkable ground
    };

    // Plain move first; the step lift is only worth its extra sweeps when the sideways pass
    // met something low enough to climb (a step, a ramp). A stepped move that ends on walkable
    // ground is preferred; otherwise the plain one stands.
    Vector3 end;
    uint32_t flags = 0;
    bool onGround = false;
    attempt(pos, 0.0f, end, flags, onGround);
    if (canStep && sideHit) {
        std::vector<SweepHit> plainHits;
        plainHits.swap(hits);
        Vector3 steppedEnd;
        uint32_t steppedFlags = 0;
        bool steppedGround = false;
        if (attempt(pos, cc.stepOffset(), steppedEnd, steppedFlags, steppedGround)) {
            end = steppedEnd;
            flags = steppedFlags;
            onGround = steppedGround;
        } else {
            hits.swap(plainHits);
        }
    }
    grounded = onGround;

    t->SetPosition(end - offset);
    p->seenChange = t->changeCount();
    if (p->inWorld) {
        p->object->setWorldTransform(ShapeWorldPose(p));
        _world->updateSingleAabb(p->object.get());
    }
    Vector3 moved = end - start;
    cc._velocity = Time::deltaTime > 0 ? moved / Time::deltaTime : Vector3();

    if (!hits.empty()) {
        Ref<CharacterController> me(&cc);
        Vector3 dir = delta.normalized();
        float length = moved.magnitude();
        for (const SweepHit& h : hits) {
            if (!me) break;
            ControllerColliderHit hit;
            hit.controller = &cc;
            hit.collider = ColliderAt(h.object, h.index);
            if (!hit.collider) continue;
            hit.point = h.point;
            hit.normal = h.normal;
            hit.moveDirection = dir;
            hit.moveLength = length;
            const size_t base = _receivers.size();
            for (const auto& comp : cc.gameObject()->components())
                if (auto* beh = dynamic_cast<Behaviour*>(comp.get())) _receivers.emplace_back(beh);
            const size_t endIndex = _receivers.size();
            for (size_t i = base; i < endIndex; ++i) {
                Behaviour* b = _receivers[i].get();
                if (b && b->isActiveAndEnabled() && me) b->OnControllerColliderHit(hit);
            }
            _receivers.resize(base);
        }
    }
    return flags;
}

}  // namespace exposure
