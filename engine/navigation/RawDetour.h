#pragma once
// Straight Detour calls on the current world's navmesh, for benchmarks that compare the
// engine's path query with the library's own cost. Not for game code.
#include "engine/core/Vector.h"

namespace exposure::nav_bench {

// findNearestPoly for both ends, findPath, findStraightPath; returns the corner count.
int DetourPath(Vector3 from, Vector3 to);

}  // namespace exposure::nav_bench
