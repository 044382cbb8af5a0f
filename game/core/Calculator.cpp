#include "core/Calculator.h"

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/render/Camera.h"
#include "engine/scene/Subsystem.h"
#include "engine/scene/World.h"

using namespace exposure;

namespace {
constexpr float kSameFloorHeight = 0.9f;        // metres of height difference still on one floor
constexpr float kCoincidentDistance = 0.00001f;  // metres: closer points have no direction
constexpr int kFirstAreaMask = 1;                // the "Walkable" area only

// One path for every query: results hold only until the next call.
NavMeshPath& SharedPath() {
    static NavMeshPath path;
    return path;
}

// Path lengths are asked for every frame; a missing navmesh is reported once per scene (and
// again after a navmesh has been seen), not once per query.
class MissingNavMeshReport : public Subsystem {
public:
    using Subsystem::Subsystem;
    void OnSceneLoaded(Scene&) override { reported = false; }
    bool reported = false;
};

void ReportMissingNavMesh() {
    World* w = World::Current();
    if (w) {
        auto& report = w->GetSubsystem<MissingNavMeshReport>();
        if (report.reported) return;
        report.reported = true;
    }
    Log::Warning("네비 메쉬가 존재하지 않습니다.");
}

void NavMeshSeen() {
    if (World* w = World::Current())
        if (auto* report = w->FindSubsystem<MissingNavMeshReport>()) report->reported = false;
}
}  // namespace

bool Calculator::GetBetweenHeight(Vector3 front, Vector3 back) {
    return std::fabs(front.y - back.y) < kSameFloorHeight;
}

bool Calculator::ObjectInViewport(Vector3 pos) {
    Camera* cam = Camera::main();
    if (!cam) return false;  // nothing is seen without a camera
    for (const Plane& plane : cam->CalculateFrustumPlanes())
        if (Vector3::Dot(plane.normal, pos) + plane.distance < 0.0f) return false;
    return true;
}

Vector3 Calculator::GetBetweenVecter(Vector3 lookAt, Vector3 current) {
    Vector3 d = lookAt - current;
    float length = d.magnitude();
    if (length < kCoincidentDistance) return Vector3::zero();
    return d / length;
}

float Calculator::GetPathDistance(Vector3 from, Vector3 to) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Callers pass an infinitely high point when there is no target at all.
    if (to.y == kInfinity) return kInfinity;
    NavMeshPath& path = SharedPath();
    if (!NavMesh::CalculatePath(from, to, kFirstAreaMask, path)) {
        // An unreachable target (a partial path) or an end off the mesh is simply far away.
        if (NavMesh::exists()) NavMeshSeen();
        else ReportMissingNavMesh();
        return kInfinity;
    }
    NavMeshSeen();
    const auto& corners = path.corners();
    float sum = 0.0f;
    for (size_t i = 1; i < corners.size(); ++i) sum += Vector3::Distance(corners[i - 1], corners[i]);
    return sum;
}
