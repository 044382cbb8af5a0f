#pragma once
// A canvas is the root of a screen-space UI tree, drawn over the 3D image in sort order
// (higher on top). Its scaling turns authored units into pixels: constant pixel size
// (scaleFactor), or scale with the screen against a reference resolution, matching width
// (0) or height (1) or in between, as a geometric blend.
//
// A canvas group multiplies its alpha into everything below it and can make its subtree
// non-interactable or transparent to pointers.
#include "engine/core/Vector.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Reflection.h"

namespace exposure {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
EXPOSURE_ENUM(CanvasScaleMode, "ConstantPixelSize", "ScaleWithScreenSize")

class Canvas final : public Behaviour {
public:
    static void Reflect(TypeBuilder<Canvas>& t);

    int sortingOrder = 0;
    CanvasScaleMode scaleMode = CanvasScaleMode::ConstantPixelSize;
    float scaleFactor = 1.0f;
    Vector2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0.0f;

    float ComputeScale(int screenWidth, int screenHeight) const;
    // No canvas above it: it starts its own tree (a nested canvas draws with its parent's).
    bool isRootCanvas() const;

    void OnEnable() override;
    void OnDisable() override;
};

class CanvasGroup final : public Behaviour {
public:
    static void Reflect(TypeBuilder<CanvasGroup>& t);

    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

}  // namespace exposure
