#include "RawBullet.h"

#include "BulletMath.h"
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

}  // namespace exposure::physics_bench
