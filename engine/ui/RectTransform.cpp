/*
 * Works out where a UI rectangle lies by walking up to its root canvas and composing placements on
 * the way back down. Nothing is cached: each query calls ComputeLayout, so it reflects the current
 * hierarchy and screen size, at a cost that grows with nesting depth. Corner queries map the rect
 * through the canvas to screen pixels, while point queries apply the inverse of the same matrix.
 */
#include "RectTransform.h"

#include <algorithm>

#include "Canvas.h"
#include "engine/scene/Screen.h"

namespace exposure {

EXPOSURE_REGISTER(RectTransform)

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
}

// Computes y' = height - s * y. With scale 2 on a 1080-pixel-high screen, canvas point (10, 20)
// lands at (20, 1040).
Affine2D CanvasToScreen(float s) { return {s, 0, 0, -s, 0, static_cast<float>(Screen::height)}; }

float RectTransform::rotation() const { return transform()->localEulerAngles().z; }
void RectTransform::SetRotation(float degrees) {
    Vector3 e = transform()->localEulerAngles();
    transform()->SetLocalEulerAngles({e.x, e.y, degrees});
}
Vector2 RectTransform::scale() const {
    Vector3 s = transform()->localScale();
    return {s.x, s.y};
}
void RectTransform::SetScale(Vector2 s) { transform()->SetLocalScale({s.x, s.y, transform()->localScale().z}); }

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Layout l;
    // Size = anchor span of the parent + sizeDelta.
    float span = 0;
    // The span is recovered from the current layout: a width of 380 with sizeDelta.x = -20 means a
    // span of 400, so asking for 300 stores -100. Without a layout the span stays 0 and sizeDelta
    // becomes the size itself, which agrees with the fallback in rect().
    if (ComputeLayout(l)) {
        Rect r = l.rect;
        float cur = axis == Axis::Horizontal ? r.width : r.height;
        float delta = axis == Axis::Horizontal ? sizeDelta.x : sizeDelta.y;
        span = cur - delta;
    }
    if (axis == Axis::Horizontal) sizeDelta.x = size - span;
    else sizeDelta.y = size - span;
}

bool RectTransform::ComputeLayout(Layout& out) const {
    GameObject* go = gameObject();
    // A root canvas: the whole screen.
    if (Canvas* c = go->GetComponent<Canvas>(); c && c->isRootCanvas()) {
        float s = c->ComputeScale(Screen::width, Screen::height);
        out.toCanvas = {};
        // The root ignores its own anchors, pivot, rotation and scale. Its rect starts at (0, 0),
        // so its local space is canvas space; 1920 pixels at scale 2 give 960 units.
        out.rect = {0, 0, static_cast<float>(Screen::width) / s, static_cast<float>(Screen::height) / s};
        out.canvasScale = s;
        out.canvas = c;
        return true;
    }
    // The nearest ancestor with a rect (plain objects in between pass their parent's through).
    GameObject* p = go->parentObject();
    while (p && !p->GetComponent<RectTransform>() && !p->GetComponent<Canvas>()) p = p->parentObject();
    if (!p) return false;
    Layout parent;
    RectTransform* prt = p->GetComponent<RectTransform>();
    if (prt) {
        // Recurses up to the root canvas; a failure anywhere above makes the whole layout fail.
        if (!prt->ComputeLayout(parent)) return false;
    } else {
        Canvas* c = p->GetComponent<Canvas>();
        // A canvas without a RectTransform can supply a parent rect only if it is the root, where
        // the screen defines the size.
        if (!c->isRootCanvas()) return false;
        float s = c->ComputeScale(Screen::width, Screen::height);
        parent.rect = {0, 0, static_cast<float>(Screen::width) / s, static_cast<float>(Screen::height) / s};
        parent.canvasScale = s;
        parent.canvas = c;
    }
    RectPlacement pl = PlaceRect(parent.rect, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
    // Applied right to left: scale and rotate about the child's own pivot, then move that pivot
    // into the parent, then follow the parent's transform. Translating first would make the
    // rotation swing the child around the parent's pivot.
    out.toCanvas = parent.toCanvas * Affine2D::Translate(pl.pivotInParent) * Affine2D::Rotate(rotation()) * Affine2D::Scale(scale());
    out.rect = pl.rect;
    out.canvasScale = parent.canvasScale;
    out.canvas = parent.canvas;
    return true;
}

Rect RectTransform::rect() const {
    Layout l;
    if (ComputeLayout(l)) return l.rect;
    // Outside a canvas there is no parent span, so sizeDelta alone is the size: 100 x 100 with a
    // centred pivot gives (-50, -50, 100, 100).
    return {-sizeDelta.x * pivot.x, -sizeDelta.y * pivot.y, sizeDelta.x, sizeDelta.y};
}

std::array<Vector2, 4> RectTransform::GetWorldCorners() const {
    Layout l;
    if (!ComputeLayout(l)) return {};
    Affine2D m = CanvasToScreen(l.canvasScale) * l.toCanvas;
    const Rect& r = l.rect;
    return {m.Apply({r.xMin(), r.yMin()}), m.Apply({r.xMin(), r.yMax()}), m.Apply({r.xMax(), r.yMax()}),
            m.Apply({r.xMax(), r.yMin()})};
}

Rect RectTransform::ScreenRect() const {
    auto c = GetWorldCorners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    // All four corners are needed, since rotation or a negative scale can make any of them the
    // extreme one.
    for (const Vector2& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Vector2 RectTransform::ScreenToLocal(Vector2 screen) const {
    Layout l;
    if (!ComputeLayout(l)) return {};
    return (CanvasToScreen(l.canvasScale) * l.toCanvas).Inverse().Apply(screen);
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
    Layout l;
    if (!ComputeLayout(l)) return false;
    // Testing in the rect's own space respects rotation, where the bounds from ScreenRect would
    // also accept points beside a rotated rect. Points on the edges count as inside.
    return l.rect.Contains((CanvasToScreen(l.canvasScale) * l.toCanvas).Inverse().Apply(screen));
}

}  // namespace exposure
