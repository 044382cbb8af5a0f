// The UI demo drawn by the renderer's overlay pass (the GPU path), offscreen.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/RenderSystem.h"
#include "engine/ui/Text.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

TEST(UiScreenshot, RendererDrawsTheDemoLinesInEveryScript) {
    TestWorld tw;
    RenderSystem& rs = tw.world().GetSubsystem<RenderSystem>();
    // Offscreen drawing is set up before the scene is loaded and stepped, so that those frames
    // have a target to read back. A machine without a usable context fails here with the
    // renderer's own message.
    ASSERT_TRUE(rs.EnableOffscreen(960, 540)) << "no offscreen OpenGL context: " << RenderSystem::fatalMessage();
    tw.LoadScene("UIDemo");
    tw.Step(3);
    RenderImage img = rs.ReadPixels();
    ASSERT_EQ(img.width, 960);
    for (const char* name : {"English", "Korean", "Japanese"}) {
        Text* text = GameObject::Find(name)->GetComponent<Text>();
        ASSERT_EQ(text->shownLines().size(), 1u) << name;
        const Rect& r = text->shownLines()[0].screenRect;
        // The line's box is cut to the image, so a line partly off screen is judged by its visible
        // part.
        int x0 = std::max(0, static_cast<int>(r.x)), x1 = std::min(img.width, static_cast<int>(r.xMax()));
        int y0 = std::max(0, static_cast<int>(r.y)), y1 = std::min(img.height, static_cast<int>(r.yMax()));
        int lit = 0, cells = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                ++cells;
                Color c = img.At(x, y);
                // The strongest channel decides, so coloured text counts as lit too.
                lit += std::max({c.r, c.g, c.b}) > 0.5f;
            }
        ASSERT_GT(cells, 200) << name;
        // More than one pixel in fifty must be lit: a box of 300 by 30 has 9000 cells and needs
        // over 180.
        EXPECT_GT(lit, cells / 50) << name << ": the glyphs are not on screen";
    }
}
