#pragma once
// Frustum tests of the renderer over the shared geometric records.
#include <array>

#include "engine/core/Geometry.h"
#include "engine/core/Matrix4x4.h"

namespace exposure {

// The six frustum planes of a view-projection matrix, in the order left, right, bottom,
// top, near, far; normals point inwards and are of unit length.
std::array<Plane, 6> FrustumPlanesFromMatrix(const Matrix4x4& viewProjection);
// True when the box is inside or crosses every plane.
bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds);

}  // namespace exposure
