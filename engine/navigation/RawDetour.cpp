/*
 * Runs one path query straight through Detour, bypassing the engine's snap and corridor memos, so
 * that each call pays for the full search.
 */
#include "RawDetour.h"

#include "NavigationSystem.h"

namespace exposure::nav_bench {

int DetourPath(Vector3 from, Vector3 to) {
    static dtPolyRef polys[2048];
    static float straight[256 * 3];
    auto* s = NavigationSystem::Current();
    if (!s || !s->query()) return 0;
    dtNavMeshQuery* q = s->query();
    // A default filter admits all flagged polygons at cost 1, so configured area costs play no
    // part.
    dtQueryFilter filter;
    const float ext[3] = {1.0f, 2.0f, 1.0f};
    float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z}, sa[3], sb[3];
    dtPolyRef ra = 0, rb = 0;
    q->findNearestPoly(a, ext, &filter, &ra, sa);
    q->findNearestPoly(b, ext, &filter, &rb, sb);
    if (!ra || !rb) return 0;
    int n = 0;
    q->findPath(ra, rb, sa, sb, &filter, polys, &n, 2048);
    if (n == 0) return 0;
    int ns = 0;
    q->findStraightPath(sa, sb, polys, n, straight, nullptr, nullptr, &ns, 256, 0);
    return ns;
}

}  // namespace exposure::nav_bench
