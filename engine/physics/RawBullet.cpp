/*
 * Runs a plain Bullet ray test, and sweeps one capsule against one triangle to set Bullet's cast
 * beside the character mover's cull, bypassing the engine's own queries and filters.
 */
#include "RawBullet.h"

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>

#include "BulletMath.h"
#include "MeshSweep.h"
#include "PhysicsSystem.h"

namespace exposure::physics_bench {

bool BulletRayTest(Vector3 from, Vector3 to) {
    auto* sys = PhysicsSystem::Current();
    if (!sys) return false;
    btVector3 a = physics_detail::ToBt(from), b = physics_detail::ToBt(to);
    btCollisionWorld::ClosestRayResultCallback cb(a, b);
    sys->bulletWorld().rayTest(a, b, cb);
    return cb.hasHit();
}

TriangleSweep CompareTriangleSweep(Vector3 center, float radius, float height, Vector3 delta, const Vector3 (&tri)[3]) {
    using physics_detail::ToBt;
    TriangleSweep out;
    // Bullet wants the length of the cylinder part, without the round caps: height 1.8 and radius
    // 0.3 give 1.2.
    btCapsuleShape capsule(radius, height - 2 * radius);
    btVector3 v[3] = {ToBt(tri[0]), ToBt(tri[1]), ToBt(tri[2])};
    btTriangleShape triangle(v[0], v[1], v[2]);
    // Bullet's default margin would thicken the triangle and make the capsule hit too early.
    triangle.setMargin(0);
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btContinuousConvexCollision cast(&capsule, &triangle, &simplex, &epa);
    btConvexCast::CastResult result;
    const btTransform from(btQuaternion::getIdentity(), ToBt(center));
    const btTransform to(btQuaternion::getIdentity(), ToBt(center + delta));
    const btVector3 dir = ToBt(delta.normalized());
    // A contact counts only if its normal is usable and points against the motion, so sliding
    // along or moving away from the triangle is no hit.
    if (cast.calcTimeOfImpact(from, to, btTransform::getIdentity(), btTransform::getIdentity(), result) &&
        result.m_normal.length2() > 1e-4f && result.m_normal.normalized().dot(dir) < -1e-4f) {
        out.hit = true;
        out.fraction = result.m_fraction;
    }
    // Offset from the centre to each end of the capsule's inner segment, 0.6 in the example above.
    const btVector3 axis(0, capsule.getHalfHeight(), 0);
    out.culled = !physics_detail::CapsuleSweepMayHit(ToBt(center) - axis, ToBt(center) + axis, radius, dir,
                                                     delta.magnitude(), v);
    return out;
}

}  // namespace exposure::physics_bench
