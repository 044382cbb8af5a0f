#include "core/Calculator.h"

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/render/Camera.h"

using namespace exposure;

namespace {
// One path for every query: results hold only until the next call.
NavMeshPath& SharedPath() {
    static NavMeshPath path;
    return path;
}
}  // namespace

bool Calculator::GetBetweenHeight(Vector3 front, Vector3 back) { return std::fabs(front.y - back.y) < 0.9f; }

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
    if (length < 0.00001f) return Vector3::zero();
    return d / length;
}

float Calculator::GetPathDistance(Vector3 from, Vector3 to) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Callers pass an infinitely high point when there is no target at all.
    if (to.y == kInfinity) return kInfinity;
    NavMeshPath& path = SharedPath();
    if (!NavMesh::CalculatePath(from, to, 1, path)) {
        Log::Warning("네비 메쉬가 존재하지 않습니다.");
        return kInfinity;
    }
    const auto& corners = path.corners();
    float sum = 0.0f;
    for (size_t i = 1; i < corners.size(); ++i) sum += Vector3::Distance(corners[i - 1], corners[i]);
    return sum;
}
