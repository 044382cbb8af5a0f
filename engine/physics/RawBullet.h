#pragma once
// Straight Bullet calls on the current world's physics, for benchmarks that compare the
// engine's queries with the library's own cost. Not for game code.
#include "engine/core/Vector.h"

namespace exposure::physics_bench {

// btCollisionWorld::rayTest with Bullet's ClosestRayResultCallback; true on a hit.
bool BulletRayTest(Vector3 from, Vector3 to);

}  // namespace exposure::physics_bench
