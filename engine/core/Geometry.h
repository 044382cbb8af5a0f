/*
 * Supplies the basic shapes for spatial tests: points along a ray, signed distance to a plane, and
 * overlap and growth of boxes. Boxes are stored as centre and half size, and their corners are
 * worked out on request, so the growing methods go through the corners and convert back with
 * SetMinMax.
 */
#pragma once
// Small geometric records shared by the engine's services: rays, planes and axis-aligned boxes.
#include <cmath>

#include "Matrix4x4.h"
#include "Vector.h"

namespace exposure {

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Ray() = default;
    // Normalizing here is what makes the distance given to GetPoint a length in world units.
    Ray(Vector3 o, Vector3 d) : origin(o), direction(d.normalized()) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Points with Dot(normal, p) + distance >= 0 are on the positive (inside) side.
struct Plane {
    Vector3 normal = Vector3::up();
    float distance = 0.0f;
    Plane() = default;
    // Takes the normal as it is; GetDistanceToPoint returns a true distance only if n has unit
    // length.
    Plane(Vector3 n, float d) : normal(n), distance(d) {}
    // A normal of (0,2,0) through (0,3,0) is stored as (0,1,0) with distance -3, so the point
    // (0,5,0) lies at 5 - 3 = 2.
    Plane(Vector3 n, Vector3 point) : normal(n.normalized()), distance(-Vector3::Dot(n.normalized(), point)) {}
    float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
    bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0.0f; }
};

// Axis-aligned box by centre and half size.
struct Bounds {
    Vector3 center;
    Vector3 extents;
    Bounds() = default;
    // Expects the full size, not the half size: (2,4,6) is stored as extents (1,2,3).
    Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}
    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 mn, Vector3 mx) {
        center = (mn + mx) * 0.5f;
        extents = (mx - mn) * 0.5f;
    }
    void Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
    void Encapsulate(const Bounds& b) {
        SetMinMax(Vector3::Min(min(), b.min()), Vector3::Max(max(), b.max()));
    }
    bool Contains(Vector3 p) const {
        Vector3 a = min(), b = max();
        return p.x >= a.x && p.y >= a.y && p.z >= a.z && p.x <= b.x && p.y <= b.y && p.z <= b.z;
    }
    // Boxes overlap when, on each axis, the centres are no further apart than the two half sizes
    // together; touching faces count.
    bool Intersects(const Bounds& o) const {
        Vector3 d = o.center - center;
        return std::fabs(d.x) <= extents.x + o.extents.x && std::fabs(d.y) <= extents.y + o.extents.y &&
               std::fabs(d.z) <= extents.z + o.extents.z;
    }
    // The box around this box after an affine transform.
    Bounds Transformed(const Matrix4x4& m) const {
        Vector3 c = m.MultiplyPoint3x4(center);
        Vector3 e;
        // Absolute values keep each half size positive under rotation: a quarter turn about z
        // takes extents (2,1,0) to (1,2,0). Other angles loosen the box, so transforming a result
        // again can enlarge it further.
        for (int r = 0; r < 3; ++r)
            e[r] = std::fabs(m(r, 0)) * extents.x + std::fabs(m(r, 1)) * extents.y + std::fabs(m(r, 2)) * extents.z;
        Bounds out;
        out.center = c;
        out.extents = e;
        return out;
    }
};

}  // namespace exposure
