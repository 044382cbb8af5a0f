#pragma once
// Convex sweeps of the character mover's capsule against static triangle meshes. Bullet runs
// a GJK cast for every triangle whose box meets the swept box; most of those (the floor under
// a sideways move, tiles beside the one below) can be ruled out exactly and far more cheaply
// from the closest points between the capsule's core segment and the triangle.
#include <btBulletCollisionCommon.h>

namespace exposure::physics_detail {

// The capsule's core segment runs from `a` to `b` (its radius `radius`); it moves by `dir`
// (unit length) for `reach` metres. False only when the sweep can neither touch the triangle
// within `reach` (plus a small tolerance) nor meet it while closing in on it: the distance
// between two convex shapes, one translating, is a convex function of the travel, so a pair
// that is not getting closer at the start never does.
// When it may hit, `gap` (if given) receives the distance between the capsule's surface and
// the triangle at the start: no travel shorter than that (less the tolerance) can touch it.
bool CapsuleSweepMayHit(const btVector3& a, const btVector3& b, btScalar radius, const btVector3& dir,
                        btScalar reach, const btVector3* triangle, double* gap = nullptr);

// Casts `capsule` from `from` to `to` against the triangle mesh of `object`, as
// btCollisionWorld::objectQuerySingle does, skipping the triangles CapsuleSweepMayHit rules
// out and casting the rest nearest first, so that a near hit rules out the triangles behind
// it. Results go to `result` as Bullet would report them.
void SweepCapsuleAgainstMesh(const btCapsuleShape& capsule, const btTransform& from, const btTransform& to,
                             const btCollisionObject* object, btCollisionWorld::ConvexResultCallback& result);

}  // namespace exposure::physics_detail
