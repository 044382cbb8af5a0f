#pragma once
// 2D geometry of the UI: rectangles, affine transforms, anchored layout and the shapes of
// filled images. Canvas space has its origin at the bottom-left with y up (as anchors and
// anchored positions are authored); only the final step to the screen flips y.
#include <vector>

#include "engine/core/Vector.h"
#include "engine/scene/Reflection.h"

namespace exposure {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: the minimum corner
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const Rect& o) const = default;
};

// p' = (a x + c y + tx, b x + d y + ty)
struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static Affine2D Translate(Vector2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine2D Scale(Vector2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    // Counter-clockwise in a y-up space.
    static Affine2D Rotate(float degrees);
    Affine2D operator*(const Affine2D& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine2D Inverse() const;
    // Length of a unit x vector after the transform (the uniform scale text uses).
    float ScaleX() const;
};

// Where a rect transform lands inside its parent's rect (both relative to their pivots).
struct RectPlacement {
    Vector2 pivotInParent;  // the child's pivot in the parent's pivot space
    Rect rect;              // the child's rect relative to its own pivot
};
RectPlacement PlaceRect(const Rect& parentRect, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                        Vector2 anchoredPosition, Vector2 sizeDelta);

enum class ImageType { Simple, Filled };
EXPOSURE_ENUM(ImageType, "Simple", "Filled")
enum class FillMethod { Horizontal, Vertical, Radial360 };
EXPOSURE_ENUM(FillMethod, "Horizontal", "Vertical", "Radial360")
// fillOrigin values: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
// Radial360 0 bottom, 1 right, 2 top, 3 left.

// The filled part of a unit square (0..1, y up) as a triangle list. Radial fills sweep from
// the origin's edge midpoint around the centre, clockwise on screen when `clockwise`.
void FillShape(FillMethod method, int origin, bool clockwise, float amount, std::vector<Vector2>& triangles);
// Area of a triangle list (tests and sanity checks).
float TriangleArea(const std::vector<Vector2>& triangles);

}  // namespace exposure
