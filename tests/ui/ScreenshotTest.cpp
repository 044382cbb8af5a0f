// The UI demo drawn offscreen: the overlay's triangles rasterised on the CPU into an image,
// saved as a PNG, and every text line's box checked for drawn glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "engine/scene/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

// A float picture, row by row with y 0 at the top and no alpha of its own. Values stay in floats
// until the PNG is written, so repeated blending does not add up rounding errors.
struct Image {
    int w, h;
    std::vector<float> rgb;  // w * h * 3
    // Points at the red value, with green and blue after it. There is no range check; callers clip
    // first.
    float* at(int x, int y) { return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3]; }
};

// Takes the alpha of the nearest texel, from 0 to 1. A batch without a texture counts as solid.
// The clamp matters at the far edge: u = 1 on a texture 64 wide gives 64, which becomes 63.
float Sample(const OverlayTexture* t, float u, float v) {
    if (!t) return 1.0f;
    int x = std::clamp(static_cast<int>(u * static_cast<float>(t->width)), 0, t->width - 1);
    int y = std::clamp(static_cast<int>(v * static_cast<float>(t->height)), 0, t->height - 1);
    return t->rgba[(static_cast<size_t>(y) * static_cast<size_t>(t->width) + static_cast<size_t>(x)) * 4 + 3] / 255.0f;
}

// Textured, coloured triangles with alpha blending; textures are sampled for alpha (the
// atlas and plain sprites here are white), which is what the overlay carries.
void Rasterise(const OverlayDrawList& list, Image& img) {
    // Batches are painted in list order, since each blends over what is already there.
    for (const OverlayBatch& b : list.batches) {
        const OverlayTexture* tex = b.texture.get();
        for (uint32_t i = b.firstIndex; i + 2 < b.firstIndex + b.indexCount + 0 + 1 && i < b.firstIndex + b.indexCount; i += 3) {
            const OverlayVertex& a = list.vertices[list.indices[i]];
            const OverlayVertex& c1 = list.vertices[list.indices[i + 1]];
            const OverlayVertex& c2 = list.vertices[list.indices[i + 2]];
            // Twice the signed area. The sign is kept because the weights below are divided by it,
            // which makes them positive inside a triangle of either winding. Triangles with almost
            // no area are skipped, as that division would blow up.
            float area = (c1.x - a.x) * (c2.y - a.y) - (c1.y - a.y) * (c2.x - a.x);
            if (std::fabs(area) < 1e-6f) continue;
            // The triangle's bounding box, clipped to the image, which keeps every pixel access
            // below in range.
            int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, c1.x, c2.x}))));
            int x1 = std::min(img.w - 1, static_cast<int>(std::ceil(std::max({a.x, c1.x, c2.x}))));
            int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, c1.y, c2.y}))));
            int y1 = std::min(img.h - 1, static_cast<int>(std::ceil(std::max({a.y, c1.y, c2.y}))));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    // Pixels are tested at their centres.
                    float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                    // Each weight is the part of the area opposite its corner. For corners (0,0),
                    // (4,0) and (0,4) the area value is 16, and pixel (1,1) with its centre at
                    // 1.5, 1.5 gets 0.25, 0.375 and 0.375. A negative weight means the centre is
                    // outside.
                    float w0 = ((c1.x - px) * (c2.y - py) - (c1.y - py) * (c2.x - px)) / area;
                    float w1 = ((c2.x - px) * (a.y - py) - (c2.y - py) * (a.x - px)) / area;
                    float w2 = 1.0f - w0 - w1;
                    if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                    float u = w0 * a.u + w1 * c1.u + w2 * c2.u, v = w0 * a.v + w1 * c1.v + w2 * c2.v;
                    Color col = a.color * w0 + c1.color * w1 + c2.color * w2;
                    float alpha = col.a * Sample(tex, u, v);
                    float* p = img.at(x, y);
                    // Ordinary alpha blending over the stored colour: white at alpha 0.25 over
                    // black gives 0.25.
                    p[0] = p[0] * (1 - alpha) + col.r * alpha;
                    p[1] = p[1] * (1 - alpha) + col.g * alpha;
                    p[2] = p[2] * (1 - alpha) + col.b * alpha;
                }
        }
    }
}

}  // namespace

TEST(UiScreenshot, DemoShowsEnglishKoreanAndJapaneseLines) {
    // The screen size is static and must be set before the world lays out its UI. The inner block
    // ends the world before the size is put back at the bottom.
    Screen::width = 960;
    Screen::height = 540;
    {
        TestWorld tw;
        tw.LoadScene("UIDemo");
        tw.Step(2);
        OverlayDrawList list;
        UISystem& ui = tw.world().GetSubsystem<UISystem>();
        ui.Draw(list);
        ASSERT_FALSE(list.empty());

        Image img{Screen::width, Screen::height, std::vector<float>(static_cast<size_t>(Screen::width * Screen::height * 3), 0.0f)};
        Rasterise(list, img);
        std::vector<uint8_t> bytes(img.rgb.size());
        // Adding 0.5 rounds instead of cutting off: 0.5 becomes 128, not 127.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(std::clamp(img.rgb[i], 0.0f, 1.0f) * 255.0f + 0.5f);
        auto file = std::filesystem::temp_directory_path() / "exposure_ui_demo.png";
        // The last argument is the length of a row in bytes, three per pixel with no padding.
        ASSERT_TRUE(stbi_write_png(file.string().c_str(), img.w, img.h, 3, bytes.data(), img.w * 3));

        for (const char* name : {"English", "Korean", "Japanese"}) {
            GameObject* go = GameObject::Find(name);
            ASSERT_NE(go, nullptr) << name;
            Text* text = go->GetComponent<Text>();
            ASSERT_EQ(text->shownLines().size(), 1u) << name;
            const Text::ShownLine& line = text->shownLines()[0];
            int visible = 0;
            // Spaces are left out because they draw nothing: "a b" has three characters and needs
            // two glyphs.
            for (char32_t c : line.chars) visible += c != U' ';
            EXPECT_EQ(line.glyphCount, visible) << name << ": every character has a glyph";
            // Bright pixels inside the line's box: the glyphs were drawn there.
            int lit = 0, cells = 0;
            int x0 = static_cast<int>(line.screenRect.x), x1 = static_cast<int>(line.screenRect.xMax());
            int y0 = static_cast<int>(line.screenRect.y), y1 = static_cast<int>(line.screenRect.yMax());
            // A collapsed box would make the pixel count below meaningless, so a minimum size is
            // required first.
            ASSERT_GT(x1 - x0, 20) << name;
            ASSERT_GT(y1 - y0, 10) << name;
            for (int y = std::max(0, y0); y < std::min(img.h, y1); ++y)
                for (int x = std::max(0, x0); x < std::min(img.w, x1); ++x) {
                    ++cells;
                    // The picture starts black, so one channel is enough to tell light text from
                    // the background.
                    lit += img.at(x, y)[1] > 0.5f;
                }
            EXPECT_GT(lit, cells / 50) << name << ": too few glyph pixels";
            // Outside its box, above and below, the background is untouched.
            EXPECT_LT(img.at(x0 + 5, std::max(0, y0 - 3))[1], 0.2f) << name;
        }
    }
    // Puts back the size the other UI tests work with.
    Screen::width = 1280;
    Screen::height = 720;
}
