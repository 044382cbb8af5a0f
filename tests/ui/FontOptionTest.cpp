// A font asked for with --ui-font that cannot be used is reported when the UI starts, in a
// scene with text or without.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

TEST(UiFontOption, AnUnusableFontIsReportedOnceWhenTheUiStarts) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    for (const std::string& asked : {std::string("/no/such/font.ttf"), folder}) {
        SCOPED_TRACE(asked);
        TestWorld tw;
        tw.world().mutableOptions().options.Set("ui-font", asked);
        const std::string warning = "the font file " + asked + " (--ui-font) ";

        // A canvas with only an image: no text ever asks for a glyph.
        GameObject* canvas = tw.Create("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
        tw.Create("Panel", canvas)->AddComponent<Image>();
        tw.Step();
        ASSERT_EQ(tw.log().Count(warning), 1) << "reported when the UI starts";
        const auto& loaded = FontSystem::Get().loadedFiles();
        ASSERT_FALSE(loaded.empty());
        EXPECT_TRUE(tw.log().Contains("; using " + loaded.front() + " instead")) << "names the font used instead";

        // Text drawn later does not report it again.
        tw.Create("Label", canvas)->AddComponent<Text>()->SetText("Hello");
        tw.Step(2);
        EXPECT_EQ(tw.log().Count(warning), 1);
    }

    // A usable font, or none asked for, is no news.
    TestWorld tw;
    GameObject* canvas = tw.Create("Canvas");
    canvas->AddComponent<Canvas>();
    tw.Step();
    EXPECT_EQ(tw.log().Count("the font file"), 0);
}

}  // namespace
