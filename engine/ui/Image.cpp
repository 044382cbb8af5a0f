/*
 * Turns image components into textured triangles and supplies the sprites they draw. A sprite path
 * is resolved to a PNG, decoded to RGBA and wrapped in an overlay texture by the same code that
 * accepts pixels made in memory. Each Populate call rebuilds the shape in a unit square, then maps
 * every corner through the rect to the screen and into the sprite's texture range. The PNG decoder
 * is compiled privately into this translation unit.
 */
#include "Image.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "Font.h"
#include "engine/scene/SceneLoader.h"

namespace exposure {

EXPOSURE_REGISTER(Image)

namespace {
// The constant exists only for its initializer, which registers the sprite loader during static
// initialization.
[[maybe_unused]] const bool kSpriteLoader = Assets::RegisterLoader<Sprite>(
    [](const std::string& path, std::string& error) { return Sprite::Load(path, error); });
}

void Graphic::Reflect(TypeBuilder<Graphic>& t) {
    t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

void Image::Reflect(TypeBuilder<Image>& t) {
    t.Base<Graphic>();
    // The data key is "imageType" while the member is `type`; renaming the member is harmless,
    // renaming the key breaks authored content.
    t.Field("sprite", &Image::sprite)
        .Field("imageType", &Image::type)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("fillAmount", &Image::fillAmount);
}

std::shared_ptr<Sprite> Sprite::Load(const std::string& path, std::string& error) {
    // An empty path means nothing was found; the caller then gets null with the reason in `error`.
    auto file = Resources::Locate(path, ".png");
    if (file.empty()) {
        error = "no such sprite (looked for " + path + ".png under content/)";
        return nullptr;
    }
    int w = 0, h = 0, n = 0;
    // The final 4 forces four channels whatever the PNG holds, so the copy below can count on w *
    // h * 4 bytes; `n` only receives the file's own channel count.
    stbi_uc* pixels = stbi_load(file.string().c_str(), &w, &h, &n, 4);
    if (!pixels) {
        error = file.string() + ": " + stbi_failure_reason();
        return nullptr;
    }
    // The pixels are copied into a vector because the decoder's buffer has to go back through
    // stbi_image_free.
    std::vector<uint8_t> rgba(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(pixels);
    auto s = FromPixels(w, h, std::move(rgba));
    s->path = path;
    return s;
}

std::shared_ptr<Sprite> Sprite::FromPixels(int width, int height, std::vector<uint8_t> rgba) {
    auto tex = std::make_shared<OverlayTexture>();
    tex->width = width;
    tex->height = height;
    tex->rgba = std::move(rgba);
    tex->version = 1;
    auto s = std::make_shared<Sprite>();
    s->texture = tex;
    s->width = width;
    s->height = height;
    return s;
}

void Image::Populate(UIMesh& mesh, const DrawContext& ctx) {
    Color c = drawColor(ctx.alpha);
    if (type == ImageType::Filled) {
        // The shape is built before the early return below, so shape() reports the current fill
        // even when the image is fully transparent.
        FillShape(fillMethod, fillOrigin, fillClockwise, fillAmount, _shape);
    } else {
        _shape = {{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}};
    }
    if (_shape.empty() || c.a <= 0.0f) return;
    float u0, v0, u1, v1;
    FontSystem& fonts = FontSystem::Get();
    if (sprite && sprite->texture) {
        mesh.SetTexture(sprite->texture);
        u0 = sprite->u0;
        v0 = sprite->v0;
        u1 = sprite->u1;
        v1 = sprite->v1;
    } else {
        mesh.SetTexture(fonts.atlas());
        // Without a sprite all corners share one texture coordinate, the atlas's white spot, so
        // the triangles come out in plain colour and stay on the font texture.
        u0 = u1 = fonts.whiteU();
        v0 = v1 = fonts.whiteV();
    }
    const Rect& r = ctx.rect;
    for (size_t i = 0; i + 2 < _shape.size(); i += 3) {
        uint32_t idx[3];
        for (size_t k = 0; k < 3; ++k) {
            Vector2 n = _shape[i + k];
            Vector2 p = ctx.toScreen.Apply({r.x + n.x * r.width, r.y + n.y * r.height});
            // The unit square has y up but texture v runs down, hence 1 - n.y: the top edge (n.y =
            // 1) samples v0 and the bottom edge v1. A half-filled image therefore crops its sprite
            // instead of squeezing it.
            idx[k] = mesh.AddVertex(p.x, p.y, u0 + n.x * (u1 - u0), v0 + (1.0f - n.y) * (v1 - v0), c);
        }
        mesh.AddTriangle(idx[0], idx[1], idx[2]);
    }
}

}  // namespace exposure
