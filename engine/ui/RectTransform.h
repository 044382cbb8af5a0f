#pragma once
// The rectangle of a UI object inside its parent's rectangle: anchors, pivot, anchored
// position and size delta, in canvas units with y up (as authored). Rotation and scale are
// the object's Transform (local Euler z, counter-clockwise on screen, and local scale x, y).
// The root of a canvas covers the whole screen divided by the canvas's scale.
#include <array>

#include "Geometry.h"
#include "engine/core/LiveCounts.h"
#include "engine/scene/Reflection.h"

namespace exposure {

class Canvas;

class RectTransform final : public Component {
public:
    static void Reflect(TypeBuilder<RectTransform>& t);

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};

    float rotation() const;  // degrees
    void SetRotation(float degrees);
    Vector2 scale() const;
    void SetScale(Vector2 s);

    enum class Axis { Horizontal, Vertical };
    // Sets the size along an axis keeping the anchors (sizeDelta changes).
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    // Fresh layout from the hierarchy (false when the object is not under a canvas).
    struct Layout {
        Affine2D toCanvas;  // pivot space -> canvas space
        Rect rect;          // relative to the pivot
        float canvasScale = 1;
        Canvas* canvas = nullptr;
    };
    bool ComputeLayout(Layout& out) const;
    // The rect relative to the pivot, in canvas units.
    Rect rect() const;
    // Corners in screen pixels (origin top-left, y down): bottom-left, top-left, top-right,
    // bottom-right, as drawn.
    std::array<Vector2, 4> GetWorldCorners() const;
    // Axis-aligned screen bounds of the corners (origin top-left, y down).
    Rect ScreenRect() const;
    // Whether a screen point (origin top-left) lies inside the rect, rotation included.
    bool ContainsScreenPoint(Vector2 screenTopLeft) const;
    // A screen point (origin top-left) in this rect's pivot space.
    Vector2 ScreenToLocal(Vector2 screenTopLeft) const;

private:
    [[no_unique_address]] LiveCounted<LiveKind::UIElement> _counted;
};

// Canvas space (y up, canvas units) to screen pixels (origin top-left, y down).
Affine2D CanvasToScreen(float canvasScale);

}  // namespace exposure
