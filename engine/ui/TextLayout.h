#pragma once
// Text shaping for the UI: UTF-8 decoding, <color=...> rich-text tags, line breaking and
// alignment. Pure functions over the font system, so tests can read exactly where every
// glyph of a line lands.
#include <string>
#include <string_view>
#include <vector>

#include "Font.h"
#include "engine/core/Color.h"
#include "engine/scene/Reflection.h"

namespace exposure {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
EXPOSURE_ENUM(TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
              "LowerLeft", "LowerCenter", "LowerRight")

struct RichChar {
    char32_t cp;
    Color color;
};

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view s);
// Expands <color=#rrggbb>, <color=#rrggbbaa> and <color=name> ... </color> (nested) over
// `base` (whose alpha multiplies the tag's). A tag that does not parse, or a </color>
// without an open tag, stays in the text as written. With `rich` false nothing is a tag.
void ParseRichText(std::string_view utf8, Color base, bool rich, std::vector<RichChar>& out);

struct TextSettings {
    int pixelSize = 14;
    float width = 0, height = 0;  // the box, pixels
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;              // break lines at the box's width
    bool truncate = true;          // drop lines that do not fit the box's height (the first stays)
    float lineSpacing = 1.0f;
};

struct PlacedGlyph {
    float x, y, w, h;  // pixels from the box's top-left, y down
    int atlasX, atlasY;
    Color color;
};

struct TextLine {
    float x, y, width, height;  // pixels from the box's top-left
    int firstGlyph, glyphCount;
    size_t firstChar, endChar;  // the line's characters [firstChar, endChar)
};

struct TextLayoutResult {
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextLine> lines;
    float preferredWidth = 0, preferredHeight = 0;  // without wrapping
    uint64_t atlasGeneration = 0;
    void Clear() {
        glyphs.clear();
        lines.clear();
        preferredWidth = preferredHeight = 0;
    }
};

void LayoutText(const std::vector<RichChar>& chars, const TextSettings& s, FontSystem& fonts, TextLayoutResult& out);

}  // namespace exposure
