#pragma once
// The navigation service of a world (internal to engine/navigation: the only place that
// knows Recast and Detour).
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourCommon.h>
#include <DetourPathCorridor.h>

#include <memory>
#include <string>
#include <vector>

#include "NavMesh.h"
#include "NavMeshAgent.h"
#include "engine/scene/Subsystem.h"

namespace exposure {

namespace nav_detail {
constexpr int kMaxCorners = 16;

struct AgentState {
    dtPathCorridor corridor;
    bool attached = false;
    bool hasPath = false;
    float remaining = 0;
    uint64_t seenChange = ~uint64_t(0);
    Vector3 steering;
    // The corridor's corners as last found; valid until the corridor changes.
    float corners[kMaxCorners * 3];
    unsigned char cornerFlags[kMaxCorners];
    dtPolyRef cornerPolys[kMaxCorners];
    int cornerCount = 0;
    bool cornersValid = false;
    // Where the current corridor was planned from and to.
    float plannedFrom[3] = {0, 0, 0};
    float plannedTo[3] = {0, 0, 0};
    int plannedMask = 0;
};

// A polygon corridor found by a path query, kept for the next query between the same two
// polygons from nearly the same points.
struct PathMemo {
    dtPolyRef start = 0, end = 0;
    int mask = 0;
    float from[3] = {0, 0, 0}, to[3] = {0, 0, 0};
    std::vector<dtPolyRef> polys;
    uint64_t used = 0;
};

// The polygon a point snapped to, for the next query from the very same point (seven
// distances from the player in one frame snap the player once).
struct SnapMemo {
    float point[3] = {0, 0, 0};
    float extents[3] = {0, 0, 0};
    int mask = 0;
    dtPolyRef ref = 0;
    float snapped[3] = {0, 0, 0};
};

struct AreaInfo {
    std::string name;
    float cost = 1.0f;  // negative: blocks, never walkable
};

// navigation.json, read once per process.
struct Config {
    NavMeshBuildSettings settings;
    std::vector<AreaInfo> areas;
};
const Config& GetConfig();

// Re-planning between the same two polygons from ends that each moved less than this since
// the last plan keeps the corridor found then (its corners are still straightened from the
// new ends): within half a metre the best corridor hardly ever changes, and path searches
// are most of the navigation's cost when agents re-plan every frame.
constexpr float kReplanDistance = 0.5f;
inline bool CloseToPlanned(const float* planned, const float* now) {
    return dtVdistSqr(planned, now) < kReplanDistance * kReplanDistance;
}
}  // namespace nav_detail

class NavigationSystem final : public Subsystem {
public:
    explicit NavigationSystem(World& world);
    ~NavigationSystem() override;
    static NavigationSystem* Current();

    bool Build(const NavMeshBuildInput& input, const NavMeshBuildSettings& settings);
    bool BuildFromScene();
    void Clear();
    bool exists() const { return _nav != nullptr; }
    int polygonCount() const;

    bool CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path);
    bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask);

    void Register(NavMeshAgent* a);
    void Unregister(NavMeshAgent* a);
    bool SetDestination(NavMeshAgent& a, Vector3 target);
    bool Warp(NavMeshAgent& a, Vector3 position);
    void DebugLines(std::vector<NavMeshLine>& out, bool agents);

    void OnNavigation(float dt) override;
    void OnSceneLoaded(Scene& scene) override;

    dtNavMeshQuery* query() { return _query; }
    dtQueryFilter& FilterFor(int areaMask);
    // Finds the agent's corners, remaining distance and steering target unless they are
    // still valid for its corridor.
    void FindCorners(const NavMeshAgent& a);

private:
    bool Attach(NavMeshAgent& a, Vector3 position);
    void MoveAgent(NavMeshAgent& a, float dt);
    // findPath between two snapped ends into _polys, or a remembered corridor for them.
    int FindPolys(dtPolyRef ra, dtPolyRef rb, const float* sa, const float* sb, int areaMask);
    // findNearestPoly, answered from the last few snaps when the point is the same.
    dtPolyRef Snap(const float* point, const float* extents, int areaMask, float* snapped);

    dtNavMesh* _nav = nullptr;
    dtNavMeshQuery* _query = nullptr;
    dtQueryFilter _filter;
    NavMeshBuildSettings _settings;
    std::vector<dtPolyRef> _polys;
    std::vector<float> _straight;
    std::vector<unsigned char> _straightFlags;
    std::vector<dtPolyRef> _straightRefs;
    std::vector<NavMeshAgent*> _agents;
    std::vector<nav_detail::PathMemo> _memos;
    uint64_t _memoClock = 0;
    std::vector<nav_detail::SnapMemo> _snaps;
    size_t _nextSnap = 0;
};

}  // namespace exposure
