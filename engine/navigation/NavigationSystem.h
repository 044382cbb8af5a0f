#pragma once
// The navigation service of a world (internal to engine/navigation: the only place that
// knows Recast and Detour).
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <memory>
#include <string>
#include <vector>

#include "NavMesh.h"
#include "NavMeshAgent.h"
#include "engine/scene/Subsystem.h"

namespace exposure {

namespace nav_detail {
struct AgentState {
    dtPathCorridor corridor;
    bool attached = false;
    bool hasPath = false;
    float remaining = 0;
    uint64_t seenChange = ~uint64_t(0);
    Vector3 steering;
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

private:
    bool Attach(NavMeshAgent& a, Vector3 position);
    void UpdateRemaining(NavMeshAgent& a);
    void MoveAgent(NavMeshAgent& a, float dt);

    dtNavMesh* _nav = nullptr;
    dtNavMeshQuery* _query = nullptr;
    dtQueryFilter _filter;
    NavMeshBuildSettings _settings;
    std::vector<dtPolyRef> _polys;
    std::vector<float> _straight;
    std::vector<unsigned char> _straightFlags;
    std::vector<dtPolyRef> _straightRefs;
    std::vector<NavMeshAgent*> _agents;
};

}  // namespace exposure
