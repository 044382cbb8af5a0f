#pragma once
// Everything the UI draws: a colour, whether it catches pointers, and the geometry it
// produces. Images and texts derive from it.
#include <memory>
#include <string>

#include "Geometry.h"
#include "UIMesh.h"
#include "engine/core/Color.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Overlay.h"
#include "engine/scene/Reflection.h"

namespace exposure {

class RectTransform;

// A picture from content/ui (PNG), or a part of a texture.
struct Sprite {
    std::shared_ptr<OverlayTexture> texture;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // top-left origin
    int width = 0, height = 0;
    std::string path;
    // Loads "UI/name" -> content/ui/name.png (the first folder's case is folded).
    static std::shared_ptr<Sprite> Load(const std::string& path, std::string& error);
    // A sprite over pixels given in code (tests, generated icons).
    static std::shared_ptr<Sprite> FromPixels(int width, int height, std::vector<uint8_t> rgba);
};

struct DrawContext {
    Affine2D toScreen;  // the graphic's pivot space -> screen pixels (top-left, y down)
    Rect rect;          // the graphic's rect in its pivot space
    float alpha = 1;    // canvas groups above
    float pixelScale = 1;  // screen pixels per canvas unit at this graphic
};

class Graphic : public Behaviour {
public:
    static void Reflect(TypeBuilder<Graphic>& t);

    Color color = Color::white();
    bool raycastTarget = true;

    // Set by a selectable's colour transition; multiplies `color`.
    Color tint = Color::white();
    // Extra alpha (a toggle's check mark fades with it).
    float visibility = 1.0f;

    Color drawColor(float groupAlpha) const {
        Color c = color * tint;
        c.a *= groupAlpha * visibility;
        return c;
    }
    // Emits this frame's geometry.
    virtual void Populate(UIMesh& mesh, const DrawContext& ctx) = 0;
};

}  // namespace exposure
