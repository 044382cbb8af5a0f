#pragma once
// An agent walks its object over the navmesh towards a destination, in the navigation phase
// of each frame. It follows the corridor's corners at up to `speed`, changes speed by at most
// `acceleration` per second, turns towards its motion at `angularSpeed` degrees per second,
// and brakes so that it comes to rest when the remaining path length reaches
// `stoppingDistance`. The path is computed when the destination is set, so remainingDistance
// is right at once (pathPending is only true while no navmesh exists to plan on).
#include <memory>
#include <vector>

#include "NavMesh.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

namespace exposure {

class NavigationSystem;
namespace nav_detail {
struct AgentState;
}

class NavMeshAgent : public Behaviour {
public:
    NavMeshAgent();
    ~NavMeshAgent() override;
    static void Reflect(TypeBuilder<NavMeshAgent>& t);

    float speed = 3.5f;
    float acceleration = 8.0f;
    float angularSpeed = 120.0f;  // degrees per second
    float stoppingDistance = 0.0f;
    bool autoBraking = true;
    bool updateRotation = true;
    float radius = 0.5f;
    float height = 2.0f;
    float baseOffset = 0.0f;
    int areaMask = NavMesh::AllAreas;

    // False when the target is nowhere near the navmesh (or the agent is not on it).
    bool SetDestination(Vector3 target);
    Vector3 destination() const { return _destination; }
    // Path length from the agent to the end of its path; 0 without a path.
    float remainingDistance() const;
    bool pathPending() const { return _pathPending; }
    bool hasPath() const;
    NavMeshPathStatus pathStatus() const { return _pathStatus; }
    bool isStopped() const { return _isStopped; }
    void SetIsStopped(bool s);
    Vector3 velocity() const { return _velocity; }
    // The corner the agent is walking to.
    Vector3 steeringTarget() const;
    bool isOnNavMesh() const;
    // Moves the agent to `position` (on the navmesh) at once and drops its path.
    bool Warp(Vector3 position);
    void ResetPath();
    // The agent's current path (corners from its position).
    void GetPath(NavMeshPath& out) const;

    void OnEnable() override;
    void OnDisable() override;

    nav_detail::AgentState* state() const { return _state.get(); }

private:
    friend class NavigationSystem;
    std::unique_ptr<nav_detail::AgentState> _state;
    Vector3 _destination;
    Vector3 _velocity;
    float _speedNow = 0;
    bool _pathPending = false;
    bool _isStopped = false;
    NavMeshPathStatus _pathStatus = NavMeshPathStatus::PathInvalid;
    NavigationSystem* _system = nullptr;
};

// Marks geometry for the navmesh build without a collider: a box (center, size, in local
// space) or triangles set from code, with an area. It counts whether or not its object is
// static.
class NavMeshSource : public Behaviour {
public:
    static void Reflect(TypeBuilder<NavMeshSource>& t);
    Vector3 center;
    Vector3 size = Vector3::one();
    int area = 0;
    bool useBox = true;
    void SetTriangles(std::vector<Vector3> localVertices, std::vector<int> indices) {
        _vertices = std::move(localVertices);
        _indices = std::move(indices);
        useBox = false;
    }
    void AppendTo(NavMeshBuildInput& input) const;

private:
    std::vector<Vector3> _vertices;
    std::vector<int> _indices;
};

}  // namespace exposure
