/*
 * Turns a text string into textured quads, parsing and laying it out again only when something the
 * result depends on has changed. Populate converts the box and font size to device pixels,
 * compares them with the stored key through Matches, and on a mismatch runs ParseRichText and then
 * LayoutText. The cached lines and glyphs are mapped to the screen on each call, so moving or
 * fading the block costs no new layout.
 */
#include "Text.h"

#include <algorithm>
#include <cmath>

namespace exposure {

EXPOSURE_REGISTER(Text)

void Text::Reflect(TypeBuilder<Text>& t) {
    t.Base<Graphic>();
    t.Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("verticalOverflow", &Text::verticalOverflow)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("supportRichText", &Text::supportRichText)
        .Method("SetText", &Text::SetText);
}

// The atlas generation is part of the key because cached glyphs hold atlas positions, which go
// stale when it changes even though the text does not.
bool Text::Matches(const TextSettings& s) const {
    const TextSettings& k = _key.settings;
    return _valid && _key.text == text && _key.color == color && _key.rich == supportRichText &&
           k.pixelSize == s.pixelSize && k.width == s.width && k.height == s.height && k.alignment == s.alignment &&
           k.wrap == s.wrap && k.truncate == s.truncate && k.lineSpacing == s.lineSpacing &&
           _key.atlasGeneration == FontSystem::Get().layoutGeneration();
}

void Text::Populate(UIMesh& mesh, const DrawContext& ctx) {
    FontSystem& fonts = FontSystem::Get();
    // Keeps the divisions by s in toScreen finite when the scale is zero.
    const float s = std::max(ctx.pixelScale, 1e-4f);
    TextSettings st;
    // Rounded to a whole pixel size: 14 at scale 1.25 is 17.5 and becomes 18.
    st.pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * s)));
    st.width = ctx.rect.width * s;
    st.height = ctx.rect.height * s;
    st.alignment = alignment;
    st.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
    st.truncate = verticalOverflow == VerticalWrapMode::Truncate;
    st.lineSpacing = lineSpacing;
    if (!Matches(st)) {
        ParseRichText(text, color, supportRichText, _chars);
        LayoutText(_chars, st, fonts, _layout);
        _key.text = text;
        _key.settings = st;
        _key.color = color;
        _key.rich = supportRichText;
        // This is the generation from before the glyph lookups, so if they changed the atlas, the
        // next call fails Matches and lays out again.
        _key.atlasGeneration = _layout.atlasGeneration;
        _valid = true;
    }

    // Pixel box (top-left origin) -> pivot space -> screen.
    const Rect& r = ctx.rect;
    auto toScreen = [&](float px, float py) { return ctx.toScreen.Apply({r.x + px / s, r.yMax() - py / s}); };

    // Filled ahead of the early return, so fully faded text still reports its lines.
    _shown.resize(_layout.lines.size());
    for (size_t i = 0; i < _layout.lines.size(); ++i) {
        const TextLine& l = _layout.lines[i];
        Vector2 a = toScreen(l.x, l.y), b = toScreen(l.x + l.width, l.y + l.height);
        _shown[i].screenRect = {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
        _shown[i].glyphCount = l.glyphCount;
        _shown[i].chars.clear();
        for (size_t k = l.firstChar; k < l.endChar; ++k) _shown[i].chars.push_back(_chars[k].cp);
    }

    float groupAlpha = ctx.alpha * visibility;
    if (_layout.glyphs.empty() || groupAlpha <= 0.0f) return;
    mesh.SetTexture(fonts.atlas());
    const float iw = 1.0f / static_cast<float>(fonts.atlas()->width), ih = 1.0f / static_cast<float>(fonts.atlas()->height);
    for (const PlacedGlyph& g : _layout.glyphs) {
        Color c = g.color * tint;
        c.a *= groupAlpha;
        // Bottom-left, top-left, top-right, bottom-right, in the same order as uv.
        Vector2 p[4] = {toScreen(g.x, g.y + g.h), toScreen(g.x, g.y), toScreen(g.x + g.w, g.y), toScreen(g.x + g.w, g.y + g.h)};
        float u0 = static_cast<float>(g.atlasX) * iw, v0 = static_cast<float>(g.atlasY) * ih;
        float u1 = (static_cast<float>(g.atlasX) + g.w) * iw, v1 = (static_cast<float>(g.atlasY) + g.h) * ih;
        Vector2 uv[4] = {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}};
        mesh.AddQuad(p, uv, c);
    }
}

}  // namespace exposure
