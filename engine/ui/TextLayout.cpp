/*
 * Turns UTF-8 into coloured characters and places their glyphs in a pixel box. ParseRichText
 * decodes the bytes and resolves colour tags with a stack, giving one colour per character;
 * LayoutText takes that array and breaks it into lines, aligns them and emits glyph rectangles.
 * Lines refer to characters by index, so a layout is meaningful only together with the array it
 * was made from. Glyph lookups may change the font atlas, which is why the result carries a
 * generation number.
 */
#include "TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace exposure {

// After a bad sequence it advances one byte, not the whole sequence, so a valid character behind
// it survives: E2 82 41 gives two U+FFFD and then 'A'.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that
        // cannot start a character.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
            if (extra != 0) {
                out.push_back(0xFFFD);
                ++i;
                continue;
            }
        }
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc >> 6) != 2) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Surrogates and values above 10FFFF are not characters even when their bytes are well
        // formed.
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

namespace {

std::optional<Color> NamedColor(std::u32string_view n) {
    struct Named {
        const char* name;
        Color c;
    };
    static const Named names[] = {
        {"white", Color::white()}, {"black", Color::black()}, {"red", Color::red()},     {"green", {0, 0.5f, 0, 1}},
        {"blue", Color::blue()},   {"yellow", {1, 1, 0, 1}},  {"grey", Color::gray()},   {"gray", Color::gray()},
        {"orange", {1, 0.65f, 0, 1}}, {"cyan", {0, 1, 1, 1}}, {"magenta", {1, 0, 1, 1}}, {"lime", {0, 1, 0, 1}},
    };
    for (const Named& e : names) {
        std::string_view s(e.name);
        if (s.size() != n.size()) continue;
        bool eq = true;
        for (size_t i = 0; i < s.size(); ++i) eq = eq && static_cast<char32_t>(s[i]) == n[i];
        if (eq) return e.c;
    }
    return std::nullopt;
}

// Parses the tag starting at `text[i]` == '<'; on success sets `len` and the action.
bool ReadTag(const std::u32string& text, size_t i, size_t& len, bool& open, Color& color) {
    size_t end = text.find(U'>', i);
    if (end == std::u32string::npos) return false;
    std::u32string_view tag(text.data() + i + 1, end - i - 1);
    // Counts both brackets, so "<color=red>" gives 11. It is set before the tag is checked and
    // means something only when the result is true.
    len = end - i + 1;
    if (tag == U"/color") {
        open = false;
        return true;
    }
    static constexpr std::u32string_view prefix = U"color=";
    if (tag.substr(0, prefix.size()) != prefix) return false;
    std::u32string_view value = tag.substr(prefix.size());
    // Quotes are removed only as a matching pair; the size test stops a lone quote from matching
    // itself.
    if (value.size() >= 2 && (value.front() == U'"' || value.front() == U'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    open = true;
    if (!value.empty() && value[0] == U'#') {
        std::string hex;
        for (char32_t c : value) {
            // Narrowing to char would turn a wide character into some unrelated byte.
            if (c > 127) return false;
            hex.push_back(static_cast<char>(c));
        }
        auto c = Color::FromHex(hex);
        if (!c) return false;
        color = *c;
        return true;
    }
    auto named = NamedColor(value);
    if (!named) return false;
    color = *named;
    return true;
}

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// Scripts written without spaces may break between any two characters.
bool BreaksAnywhere(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) ||   // kana
           (c >= 0x3400 && c <= 0x9FFF) ||   // CJK ideographs
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3000 && c <= 0x303F);
}

}  // namespace

void ParseRichText(std::string_view utf8, Color base, bool rich, std::vector<RichChar>& out) {
    out.clear();
    std::u32string text = DecodeUtf8(utf8);
    out.reserve(text.size());
    if (!rich) {
        for (char32_t c : text) out.push_back({c, base});
        return;
    }
    std::vector<Color> stack;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == U'<') {
            size_t len = 0;
            bool open = false;
            Color c;
            if (ReadTag(text, i, len, open, c)) {
                if (open) {
                    // The tag's alpha scales with the base: 0.5 on a base of 0.5 gives 0.25.
                    // Nested tags replace the outer colour instead of blending with it.
                    stack.push_back(Color(c.r, c.g, c.b, c.a * base.a));
                    i += len;
                    continue;
                }
                // With an empty stack the '<' falls through and is emitted as text, and the rest
                // of the tag follows character by character.
                if (!stack.empty()) {
                    stack.pop_back();
                    i += len;
                    continue;
                }
            }
        }
        out.push_back({text[i], stack.empty() ? base : stack.back()});
        ++i;
    }
}

// Works in passes: break all the text into pending lines, decide how many are shown, then place
// those. Vertical alignment needs the line count, so no glyph can be placed during breaking.
void LayoutText(const std::vector<RichChar>& chars, const TextSettings& s, FontSystem& fonts, TextLayoutResult& out) {
    out.Clear();
    // Read before any glyph lookup, so a change caused by this layout leaves the result marked as
    // old.
    out.atlasGeneration = fonts.layoutGeneration();
    const FontMetrics m = fonts.Metrics(s.pixelSize);
    const float lineHeight = std::ceil(m.lineHeight) * s.lineSpacing;
    // A box narrower than one pixel counts as one; without wrapping the limit is too large to
    // reach.
    const float maxWidth = s.wrap ? std::max(s.width, 1.0f) : 1e30f;

    struct Pending {
        size_t first, end;  // chars [first, end) of the line, trailing spaces excluded
        float width;
    };
    std::vector<Pending> lines;
    const size_t n = chars.size();
    size_t i = 0;
    for (;;) {
        // One line, greedy: it ends at the last break opportunity that still fits.
        const size_t start = i;
        float pen = 0, ink = 0;  // ink: width up to the last non-space character
        size_t breakAt = SIZE_MAX;
        float breakWidth = 0;
        char32_t prev = 0;
        bool hard = false, wrapped = false;
        size_t j = start;
        for (; j < n; ++j) {
            char32_t c = chars[j].cp;
            if (c == U'\n') {
                hard = true;
                break;
            }
            if (c == U'\r') continue;
            float adv = fonts.GetGlyph(c, s.pixelSize).advance;
            if (IsSpace(c)) {
                // Only the first space of a run is a break, and the width saved with it leaves the
                // spaces out.
                if (j > start && !IsSpace(prev)) {
                    breakAt = j;
                    breakWidth = ink;
                }
                pen += adv;
            } else {
                if (j > start && prev && !IsSpace(prev) && (BreaksAnywhere(c) || BreaksAnywhere(prev))) {
                    breakAt = j;
                    breakWidth = ink;
                }
                // A line takes at least one character however narrow the box, or the outer loop
                // would not advance. Spaces skip this test, so they may hang past the edge.
                if (pen + adv > maxWidth && j > start) {
                    wrapped = true;
                    break;
                }
                pen += adv;
                ink = pen;
            }
            prev = c;
        }
        size_t end = j, next = hard ? j + 1 : j;
        float width = ink;
        // With 10-pixel glyphs and a width of 50, "hello world" overflows at 'w' and goes back to
        // the break at index 5, width 50. A word with no break is cut at j.
        if (wrapped && breakAt != SIZE_MAX && breakAt > start) {
            end = next = breakAt;
            width = breakWidth;
        }
        while (end > start && (IsSpace(chars[end - 1].cp) || chars[end - 1].cp == U'\r')) --end;
        lines.push_back({start, end, width});
        if (!wrapped && !hard) break;
        i = next;
        if (wrapped)
            while (i < n && IsSpace(chars[i].cp)) ++i;
        // A final newline opens one more empty line, so "a\n" has two.
        if (hard && i == n) {
            lines.push_back({i, i, 0});
            break;
        }
    }

    size_t shown = lines.size();
    if (s.truncate && s.height > 0) {
        // Half a pixel of tolerance absorbs rounding: height 33.9 with 17-pixel lines fits two.
        // The clamp below keeps the first line even in a box too low for it.
        size_t fit = static_cast<size_t>(std::floor((s.height + 0.5f) / lineHeight));
        shown = std::clamp<size_t>(fit, 1, lines.size());
    }
    const float total = lineHeight * static_cast<float>(shown);
    // Relies on TextAnchor's row-by-row order: MiddleRight is 5, so column 2 and row 1.
    const int col = static_cast<int>(s.alignment) % 3, row = static_cast<int>(s.alignment) / 3;
    const float top = row == 0 ? 0.0f : row == 1 ? std::round((s.height - total) * 0.5f) : s.height - total;
    // Counts lines dropped by truncation too.
    out.preferredHeight = lineHeight * static_cast<float>(lines.size());

    for (size_t li = 0; li < shown; ++li) {
        const Pending& p = lines[li];
        float x0 = col == 0 ? 0.0f : col == 1 ? std::round((s.width - p.width) * 0.5f) : s.width - p.width;
        float y0 = top + lineHeight * static_cast<float>(li);
        // Extra spacing is split above and below the text: 17-pixel lines at 1.5 are 25.5 high,
        // and 4.25 of the added 8.5 goes above.
        float baseline = y0 + std::round(m.ascender + (lineHeight - std::ceil(m.lineHeight)) * 0.5f);
        TextLine line{x0, y0, p.width, lineHeight, static_cast<int>(out.glyphs.size()), 0, p.first, p.end};
        float pen = x0;
        for (size_t k = p.first; k < p.end; ++k) {
            if (chars[k].cp == U'\r') continue;
            const Glyph& g = fonts.GetGlyph(chars[k].cp, s.pixelSize);
            // A glyph without pixels, such as a space, moves the pen but adds no quad, so
            // glyphCount can be less than the character count.
            if (g.width > 0)
                out.glyphs.push_back({pen + static_cast<float>(g.bearingX), baseline - static_cast<float>(g.bearingY),
                                      static_cast<float>(g.width), static_cast<float>(g.height), g.atlasX, g.atlasY, chars[k].color});
            pen += g.advance;
        }
        line.glyphCount = static_cast<int>(out.glyphs.size()) - line.firstGlyph;
        out.lines.push_back(line);
    }
    {
        // Unwrapped width: the widest hard line.
        float w = 0, pen = 0;
        // Trailing spaces count here, unlike in a line's width.
        for (const RichChar& c : chars) {
            if (c.cp == U'\n') {
                pen = 0;
                continue;
            }
            pen += fonts.GetGlyph(c.cp, s.pixelSize).advance;
            w = std::max(w, pen);
        }
        out.preferredWidth = w;
    }
}

}  // namespace exposure
