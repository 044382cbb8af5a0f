#pragma once
// A text block: UTF-8 with <color=...> tags, laid out in its rect with the system's fonts
// (Latin, Hangul, Kana and Kanji). Layout is cached until the text or its box changes.
#include <string>

#include "Graphic.h"
#include "TextLayout.h"

namespace exposure {

enum class HorizontalWrapMode { Wrap, Overflow };
EXPOSURE_ENUM(HorizontalWrapMode, "Wrap", "Overflow")
enum class VerticalWrapMode { Truncate, Overflow };
EXPOSURE_ENUM(VerticalWrapMode, "Truncate", "Overflow")

class Text : public Graphic {
public:
    static void Reflect(TypeBuilder<Text>& t);

    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1.0f;
    bool supportRichText = true;

    void Populate(UIMesh& mesh, const DrawContext& ctx) override;
    // Also reached by message, so a localized-text binding on the same object fills it.
    void SetText(const std::string& value) { text = value; }

    // What the last frame showed: the characters after tag parsing, and each line's box in
    // screen pixels (origin top-left, y down) with its number of drawn glyphs.
    struct ShownLine {
        Rect screenRect;
        int glyphCount;
        std::u32string chars;
    };
    const std::vector<ShownLine>& shownLines() const { return _shown; }
    const std::vector<RichChar>& shownChars() const { return _chars; }
    int drawnGlyphCount() const { return static_cast<int>(_layout.glyphs.size()); }
    float preferredWidth() const { return _layout.preferredWidth; }
    float preferredHeight() const { return _layout.preferredHeight; }

private:
    struct Key {
        std::string text;
        TextSettings settings;
        Color color;
        bool rich = true;
        uint64_t atlasGeneration = 0;
    };
    bool Matches(const TextSettings& s) const;
    Key _key;
    bool _valid = false;
    std::vector<RichChar> _chars;
    std::vector<size_t> _lineStarts;
    TextLayoutResult _layout;
    std::vector<ShownLine> _shown;
};

}  // namespace exposure
