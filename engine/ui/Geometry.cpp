/*
 * Supplies the UI's plane geometry: 2D affine transforms, placing a rectangle by anchors and
 * pivot, and triangle lists for partly filled images. The functions keep no state and work with y
 * pointing up. Fill shapes are built in the unit square, three points per triangle, which is the
 * layout TriangleArea expects.
 */
#include "Geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Mathf.h"

namespace exposure {

Affine2D Affine2D::Rotate(float degrees) {
    float r = degrees * Mathf::Deg2Rad;
    float cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
}

// A point maps to (a*x + c*y + tx, b*x + d*y + ty). Scale 2 with tx 10 inverts to scale 0.5 with
// tx -5. A collapsed transform has no inverse and yields all zeros, which sends every point to the
// origin.
Affine2D Affine2D::Inverse() const {
    float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};
    float id = 1.0f / det;
    Affine2D r{d * id, -b * id, -c * id, a * id, 0, 0};
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

// Length of the transformed x axis, so rotation doesn't affect it and a mirror's sign is lost.
float Affine2D::ScaleX() const { return std::sqrt(a * a + b * b); }

RectPlacement PlaceRect(const Rect& parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition,
                        Vector2 sizeDelta) {
    Vector2 aMin{parent.x + parent.width * anchorMin.x, parent.y + parent.height * anchorMin.y};
    Vector2 aMax{parent.x + parent.width * anchorMax.x, parent.y + parent.height * anchorMax.y};
    // sizeDelta adds to the anchor span: in a 200 wide parent, anchors 0 to 1 with -20 give 180,
    // while equal anchors make it the whole size.
    Vector2 size{aMax.x - aMin.x + sizeDelta.x, aMax.y - aMin.y + sizeDelta.y};
    Vector2 ref{aMin.x + (aMax.x - aMin.x) * pivot.x, aMin.y + (aMax.y - aMin.y) * pivot.y};
    RectPlacement p;
    p.pivotInParent = ref + anchoredPosition;
    // Relative to the pivot, which sits at the local origin.
    p.rect = {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
    return p;
}

namespace {
void Quad(std::vector<Vector2>& t, float x0, float y0, float x1, float y1) {
    t.insert(t.end(), {{x0, y0}, {x0, y1}, {x1, y1}, {x0, y0}, {x1, y1}, {x1, y0}});
}
// Where the ray from the centre at angle θ (degrees clockwise from up) meets the square.
Vector2 Edge(float thetaDeg) {
    float r = thetaDeg * Mathf::Deg2Rad;
    Vector2 dir{std::sin(r), std::cos(r)};
    // Dividing by the larger component pushes the point out to the border: 45 degrees gives (1,
    // 1).
    float m = std::max(std::fabs(dir.x), std::fabs(dir.y));
    return {0.5f + dir.x * 0.5f / m, 0.5f + dir.y * 0.5f / m};
}
}  // namespace

void FillShape(FillMethod method, int origin, bool clockwise, float amount, std::vector<Vector2>& t) {
    t.clear();
    amount = Mathf::Clamp01(amount);
    if (amount <= 0.0f) return;
    switch (method) {
        case FillMethod::Horizontal:
            if (origin == 1) Quad(t, 1.0f - amount, 0, 1, 1);
            else Quad(t, 0, 0, amount, 1);
            return;
        case FillMethod::Vertical:
            if (origin == 1) Quad(t, 0, 1.0f - amount, 1, 1);
            else Quad(t, 0, 0, 1, amount);
            return;
        case FillMethod::Radial360: {
            static const float kOrigin[] = {180.0f, 90.0f, 0.0f, 270.0f};  // bottom, right, top, left
            float start = kOrigin[std::clamp(origin, 0, 3)];
            float sweep = 360.0f * amount;
            // Counter-clockwise fills start at the far end, so the rim is always walked clockwise.
            float from = clockwise ? start : start - sweep;
            float to = from + sweep;
            // Corners must join the rim, or a straight edge would cut them off. A quarter from the
            // bottom runs 180 to 270 and picks up 225: (0.5, 0), (0, 0), (0, 0.5), two triangles
            // of area 0.125.
            std::vector<Vector2> rim{Edge(from)};
            // Corners sit at 45 + 90k degrees; take those strictly inside the sweep, in order.
            float k0 = std::floor((from - 45.0f) / 90.0f) + 1.0f;
            for (float k = k0;; k += 1.0f) {
                float corner = 45.0f + 90.0f * k;
                if (corner >= to - 1e-4f) break;
                if (corner > from + 1e-4f) rim.push_back(Edge(corner));
            }
            rim.push_back(Edge(to));
            const Vector2 c{0.5f, 0.5f};
            for (size_t i = 0; i + 1 < rim.size(); ++i) t.insert(t.end(), {c, rim[i], rim[i + 1]});
            return;
        }
    }
}

// Winding doesn't matter, overlaps count twice, and leftover points short of a triangle are
// ignored.
float TriangleArea(const std::vector<Vector2>& t) {
    float area = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        Vector2 u = t[i + 1] - t[i], v = t[i + 2] - t[i];
        area += std::fabs(u.x * v.y - u.y * v.x) * 0.5f;
    }
    return area;
}

}  // namespace exposure
