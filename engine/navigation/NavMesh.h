#pragma once
// The navigation mesh of the current world: built when a scene loads from its
// navigation-static geometry (static objects' colliders and NavMeshSource components), or on
// demand from code. Agent size, climb and slope come from content/navigation.json. Areas are
// numbered from 0 ("Walkable"); area masks are bit sets (mask 1 = area 0 only).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Vector.h"

namespace exposure {

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

// A path's corners, reused from query to query: once its buffers have grown, a query
// allocates nothing.
class NavMeshPath {
public:
    NavMeshPath();
    const std::vector<Vector3>& corners() const { return _corners; }
    NavMeshPathStatus status() const { return _status; }
    void ClearCorners() {
        _corners.clear();
        _status = NavMeshPathStatus::PathInvalid;
    }
    // Sum of the straight distances between consecutive corners.
    float Length() const;

private:
    friend class NavigationSystem;
    friend class NavMeshAgent;
    std::vector<Vector3> _corners;
    NavMeshPathStatus _status = NavMeshPathStatus::PathInvalid;
};

struct NavMeshHit {
    Vector3 position;
    Vector3 normal = Vector3::up();
    float distance = 0;
    int mask = 0;  // area bit of the polygon found
    bool hit = false;
};

struct NavMeshBuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;  // highest step an agent walks up
    float agentSlope = 45.0f;  // degrees
    float cellSize = 0.15f;
    float cellHeight = 0.1f;
    float minRegionArea = 2.0f;  // square metres: smaller islands are dropped
    float maxEdgeLength = 12.0f;
    float maxSimplificationError = 1.3f;
    float detailSampleDistance = 6.0f;  // in cells
    float detailSampleMaxError = 1.0f;  // in cell heights
};

// Triangles to build from, in world space, with an area per triangle (0 = Walkable; an area
// whose cost is negative in navigation.json, like "Not Walkable", only blocks).
struct NavMeshBuildInput {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    std::vector<int> areas;  // one per triangle; empty means all area 0
    void AddTriangles(const std::vector<Vector3>& v, const std::vector<int>& idx, int area);
    void AddBox(Vector3 center, Vector3 size, int area = 0);
};

struct NavMeshLine {
    Vector3 a, b;
    uint32_t color;  // 0xRRGGBBAA
};

class NavMesh {
public:
    static constexpr int AllAreas = -1;

    // True when a whole path from `from` to `to` exists. A target that cannot be reached
    // gives false, with a partial path (status PathPartial) to the nearest reachable point;
    // no navmesh or an endpoint off it gives false and PathInvalid.
    static bool CalculatePath(Vector3 from, Vector3 to, int areaMask, NavMeshPath& path);
    // The nearest point on the navmesh within maxDistance of `source`.
    static bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask);
    static int GetAreaFromName(std::string_view name);  // -1 when unknown
    static float GetAreaCost(int area);

    // Builds from the loaded scenes' navigation-static geometry; true on success.
    static bool BuildFromScene();
    // Builds from triangles given by code (fixtures, tools).
    static bool Build(const NavMeshBuildInput& input);
    static bool Build(const NavMeshBuildInput& input, const NavMeshBuildSettings& settings);
    static void Clear();
    static bool exists();
    static NavMeshBuildSettings settings();  // from content/navigation.json
    static int polygonCount();

    // Line segments of the navmesh polygons (and of each agent's path), for debug drawing.
    static void DebugLines(std::vector<NavMeshLine>& out, bool includeAgentPaths = true);
};

}  // namespace exposure
