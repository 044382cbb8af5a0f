#pragma once
// Straight Bullet calls on the current world's physics, for benchmarks that compare the
// engine's queries with the library's own cost. Not for game code.
#include "engine/core/Vector.h"

namespace exposure::physics_bench {

// btCollisionWorld::rayTest with Bullet's ClosestRayResultCallback; true on a hit.
bool BulletRayTest(Vector3 from, Vector3 to);

// One upright capsule sweep against one triangle, both ways: Bullet's own triangle cast and
// the character mover's triangle cull. `hit` = Bullet meets the triangle while closing in on
// it (a hit the mover keeps); `culled` = the mover skips the triangle without casting.
struct TriangleSweep {
    bool hit = false;
    bool culled = false;
    float fraction = 1;
};
TriangleSweep CompareTriangleSweep(Vector3 center, float radius, float height, Vector3 delta, const Vector3 (&tri)[3]);

}  // namespace exposure::physics_bench
