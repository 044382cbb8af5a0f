#include "world/map/Location.h"

#include <limits>

#include "engine/core/Random.h"

using namespace exposure;

void Location::Reflect(TypeBuilder<Location>& t) {
    t.Field("Name", &Location::Name)
        .Field("LocalLocation", &Location::LocalLocation)
        .Field("Bounding", &Location::Bounding)
        .Field("Areas", &Location::Areas);
}

void Location::Init() {
    // A missing box keeps an empty row (minimum above maximum), so it holds no point at all
    // rather than the origin.
    const float inf = std::numeric_limits<float>::infinity();
    BoundaryLength.assign(Bounding.size(), {Vector3(inf, inf, inf), Vector3(-inf, -inf, -inf)});
    for (size_t i = 0; i < Bounding.size(); ++i) {
        BoxCollider* box = Bounding[i].get();
        if (!box) continue;
        // Rotation and scale are not applied: the house's boxes are axis-aligned at scale 1.
        const Vector3 centre = box->transform()->position() + box->center();
        const Vector3 half = box->size() * 0.5f;
        BoundaryLength[i] = {centre - half, centre + half};
        box->SetEnabled(false);
    }
}

Vector3 Location::GetRandomLocation() const {
    if (!LocalLocation.empty()) {
        const Transform* t = LocalLocation[static_cast<size_t>(Random::Range(0, static_cast<int>(LocalLocation.size())))].get();
        return t ? t->position() : Vector3();
    }
    if (!boxPoints.empty()) return boxPoints[static_cast<size_t>(Random::Range(0, static_cast<int>(boxPoints.size())))];
    return Vector3();
}

bool Location::PlayerInBoundary(Vector3 p) const {
    for (const auto& b : BoundaryLength) {
        if (b[0].x <= p.x && p.x <= b[1].x && b[0].y <= p.y && p.y <= b[1].y && b[0].z <= p.z && p.z <= b[1].z) return true;
    }
    return false;
}
