// Rich-text parsing and line layout over the system fonts.
#include <gtest/gtest.h>

#include "engine/ui/TextLayout.h"

using namespace exposure;

namespace {
// Drops the colours, so a test can check which characters survive the parser apart from how they
// are coloured.
std::u32string Plain(const std::vector<RichChar>& chars) {
    std::u32string s;
    for (const RichChar& c : chars) s.push_back(c.cp);
    return s;
}
// With an alpha below 1 the tests can tell whether a tag's alpha is multiplied by the text's or
// replaces it.
const Color kBase{0.5f, 0.5f, 0.5f, 0.8f};
}  // namespace

TEST(RichText, ColorTagsColourTheirSpanAndNest) {
    std::vector<RichChar> out;
    ParseRichText("a<color=#ff0000>b<color=#00ff0080>c</color>d</color>e", kBase, true, out);
    ASSERT_EQ(Plain(out), U"abcde");
    EXPECT_EQ(out[0].color, kBase);
    EXPECT_EQ(out[1].color, Color(1, 0, 0, 0.8f));  // the text's alpha carries into the tag
    // The last two digits of the tag are its alpha: 0x80 is 128, so the span ends up at 128 / 255
    // * 0.8, about 0.4.
    EXPECT_EQ(out[2].color, Color(0, 1, 0, 128.0f / 255.0f * 0.8f));
    // Closing the inner tag brings back the outer tag's red, not the base colour, so open tags
    // have to behave as a stack.
    EXPECT_EQ(out[3].color, Color(1, 0, 0, 0.8f));
    EXPECT_EQ(out[4].color, kBase);
}

TEST(RichText, MalformedTagsStayAsText) {
    struct Case {
        const char* in;
        const char32_t* shown;
    } cases[] = {
        {"</color>x", U"</color>x"},                // close without open
        {"<color=#12>x</color>", U"<color=#12>x</color>"},  // bad hex: neither tag applies
        {"<colour=red>x", U"<colour=red>x"},
        {"<color=#ff0000", U"<color=#ff0000"},  // never closed bracket
        {"<b>bold</b>", U"<b>bold</b>"},
        {"<color=red>r</color>", U"r"},
        {"<color=\"#0000ff\">b</color>", U"b"},
    };
    for (const Case& c : cases) {
        std::vector<RichChar> out;
        ParseRichText(c.in, kBase, true, out);
        EXPECT_EQ(Plain(out), c.shown) << c.in;
    }
    // The sixth case's string again with tags switched off: what gave "r" above now keeps its
    // markup.
    std::vector<RichChar> out;
    ParseRichText("<color=red>r</color>", kBase, false, out);
    EXPECT_EQ(Plain(out), U"<color=red>r</color>");
}

TEST(RichText, DecodesUtf8AndReplacesBadBytes) {
    EXPECT_EQ(DecodeUtf8("A한か字"), U"A한か字");
    // The literal is split because a hex escape takes in all the hex digits that follow it, and
    // "b" is one.
    EXPECT_EQ(DecodeUtf8("a\xff" "b"), U"a\uFFFDb");
    // 0xE4 announces a three-byte sequence, but the text ends after one continuation byte. Both
    // bytes become a U+FFFD of their own.
    EXPECT_EQ(DecodeUtf8("\xe4\xb8"), U"\uFFFD\uFFFD");  // cut short
}

TEST(Fonts, CoverLatinHangulAndKana) {
    FontSystem& f = FontSystem::Get();
    ASSERT_TRUE(f.ok()) << "no font found";
    for (char32_t c : {U'A', U'한', U'か', U'字'}) {
        const Glyph& g = f.GetGlyph(c, 24);
        EXPECT_TRUE(g.found) << static_cast<uint32_t>(c);
        EXPECT_GT(g.width, 0);
        EXPECT_GT(g.advance, 0);
        // The bitmap is in the atlas: some coverage inside its box.
        const OverlayTexture& t = *f.atlas();
        int ink = 0;
        // Pixels are four bytes of RGBA in rows of t.width, so pixel (x, y) starts at (y * width +
        // x) * 4 and its alpha lies 3 bytes further on.
        for (int y = g.atlasY; y < g.atlasY + g.height; ++y)
            for (int x = g.atlasX; x < g.atlasX + g.width; ++x) ink += t.rgba[(static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) * 4 + 3] > 128;
        EXPECT_GT(ink, 10);
    }
}

TEST(TextLayout, WrapsAtSpacesAndBetweenCjkCharacters) {
    FontSystem& f = FontSystem::Get();
    std::vector<RichChar> chars;
    TextSettings s;
    s.pixelSize = 20;
    s.height = 1000;
    TextLayoutResult r;
    // The word is laid out alone first, because its width depends on the font that was found.
    ParseRichText("word", Color::white(), true, chars);
    LayoutText(chars, s, f, r);
    s.width = r.preferredWidth * 1.5f;  // one word and a half per line
    // chars and r are reused, so the counts below hold only if parsing and layout replace what the
    // earlier calls left in them.
    ParseRichText("word word word", Color::white(), true, chars);
    LayoutText(chars, s, f, r);
    ASSERT_EQ(r.lines.size(), 3u);
    for (const TextLine& l : r.lines) {
        EXPECT_EQ(l.endChar - l.firstChar, 4u);  // spaces at the break are not part of a line
        EXPECT_LE(l.width, s.width);
        EXPECT_EQ(l.glyphCount, 4);
    }

    // Japanese has no spaces: it breaks between characters.
    ParseRichText("こんにちは世界です", Color::white(), true, chars);
    // A full-width character is about as wide as the pixel size, so around four of the nine fit on
    // a line. The exact advance is the font's, hence a lower bound on the line count.
    s.width = static_cast<float>(s.pixelSize) * 4.2f;
    LayoutText(chars, s, f, r);
    ASSERT_GE(r.lines.size(), 2u);
    size_t total = 0;
    for (const TextLine& l : r.lines) {
        EXPECT_LE(l.width, s.width);
        total += l.endChar - l.firstChar;
    }
    // There are no spaces to drop at the breaks, so the lines together must account for all the
    // characters.
    EXPECT_EQ(total, chars.size());

    // A word longer than the box breaks inside the word rather than overflowing.
    ParseRichText("aaaaaaaaaaaaaaaaaaaa", Color::white(), true, chars);
    // Five advances fit into 5.5 and a sixth does not, so 20 letters make 20 / 5 = 4 lines.
    s.width = f.GetGlyph(U'a', 20).advance * 5.5f;
    LayoutText(chars, s, f, r);
    EXPECT_EQ(r.lines.size(), 4u);
}

TEST(TextLayout, LineBreaksAlignmentAndTruncation) {
    FontSystem& f = FontSystem::Get();
    std::vector<RichChar> chars;
    ParseRichText("one\ntwo\n\nfour", Color::white(), true, chars);
    TextSettings s;
    s.pixelSize = 16;
    s.width = 400;
    s.height = 400;
    s.alignment = TextAnchor::LowerRight;
    TextLayoutResult r;
    LayoutText(chars, s, f, r);
    ASSERT_EQ(r.lines.size(), 4u);
    // The empty line between two newlines keeps its place in the list, without glyphs.
    EXPECT_EQ(r.lines[2].glyphCount, 0);
    const TextLine& last = r.lines.back();
    EXPECT_NEAR(last.x + last.width, 400.0f, 0.01f);
    EXPECT_NEAR(last.y + last.height, 400.0f, 0.01f);
    for (int i = last.firstGlyph; i < last.firstGlyph + last.glyphCount; ++i) {
        // A glyph's box may stick out of its line by up to 2 pixels at the top and bottom.
        EXPECT_GE(r.glyphs[static_cast<size_t>(i)].y, last.y - 2);
        EXPECT_LE(r.glyphs[static_cast<size_t>(i)].y + r.glyphs[static_cast<size_t>(i)].h, last.y + last.height + 2);
    }

    s.alignment = TextAnchor::MiddleCenter;
    s.height = r.lines[0].height * 2.2f;  // two lines fit
    LayoutText(chars, s, f, r);
    EXPECT_EQ(r.lines.size(), 2u);
    // A centred line has equal margins, so x + width + x gives back the box width.
    EXPECT_NEAR(r.lines[0].x * 2 + r.lines[0].width, 400.0f, 1.0f);

    // Truncation is on until here without being set, which is why lines three and four were
    // dropped. Switched off, they are laid out past the box's height.
    s.truncate = false;
    LayoutText(chars, s, f, r);
    EXPECT_EQ(r.lines.size(), 4u);
}

TEST(TextLayout, TagColoursReachTheGlyphs) {
    FontSystem& f = FontSystem::Get();
    std::vector<RichChar> chars;
    ParseRichText("a<color=#2222ff>bc</color>", Color::white(), true, chars);
    TextSettings s;
    s.width = 300;
    s.height = 100;
    TextLayoutResult r;
    LayoutText(chars, s, f, r);
    ASSERT_EQ(r.glyphs.size(), 3u);
    EXPECT_EQ(r.glyphs[0].color, Color::white());
    EXPECT_EQ(r.glyphs[1].color, *Color::FromHex("#2222ff"));
    EXPECT_EQ(r.glyphs[2].color, *Color::FromHex("#2222ff"));
}
