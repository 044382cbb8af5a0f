/*
 * Renders small recipes written inline as JSON text and judges the resulting pictures by their
 * bytes or by the error they raise. The seam test compares the step across the wrapped edge with
 * the average step inside the picture, so it needs no reference images. Rejected recipes go
 * through ErrorOf, which turns the exception into text to search. The last test walks a folder of
 * recipe files and asks only that each JSON file renders without throwing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/textures/Textures.h"

using namespace exposure::textures;

namespace {

// Rows are stored one after another with four bytes to a pixel: in a picture 128 wide, x 2, y 1,
// channel 0 is byte (128 + 2) * 4 = 520. Nothing checks the range, so callers must stay inside the
// picture.
int Channel(const Picture& p, int x, int y, int c) {
    return p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)];
}
// Mean absolute difference of neighbouring columns a and b (every row, every colour channel).
double ColumnStep(const Picture& p, int a, int b) {
    double sum = 0;
    for (int y = 0; y < p.height; ++y)
        for (int c = 0; c < 3; ++c) sum += std::abs(Channel(p, a, y, c) - Channel(p, b, y, c));
    return sum / (p.height * 3);
}
double RowStep(const Picture& p, int a, int b) {
    double sum = 0;
    for (int x = 0; x < p.width; ++x)
        for (int c = 0; c < 3; ++c) sum += std::abs(Channel(p, x, a, c) - Channel(p, x, b, c));
    return sum / (p.width * 3);
}

// An accepted recipe gives an empty string, in which no expected message can be found, so a recipe
// that wrongly renders fails its case too.
std::string ErrorOf(const std::string& recipe) {
    try {
        Render(recipe, "Wood.json");
    } catch (const RecipeError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

// A wall repeats its texture every metre or two: the step across the picture's edge must look
// like any step inside it, or every wall shows a grid of seams.
TEST(TextureRecipe, EveryPatternRepeatsWithoutASeam) {
    for (const char* pattern : {"planks", "wallpaper", "ashlar", "weave", "plaster", "tiles"}) {
        SCOPED_TRACE(pattern);
        const Picture p = Render(std::string(R"({ "pattern": ")") + pattern +
                                     R"(", "size": 128, "seed": 5, "dark": "#201008", "light": "#c09060", "repeat": 4 })",
                                 "T.json");
        ASSERT_EQ(p.width, 128);
        ASSERT_EQ(p.rgba.size(), 128u * 128u * 4u);
        double inside = 0, insideRows = 0;
        // The pairs run from 0 and 1 up to 125 and 126, which is 126 steps, hence the divisor
        // below.
        for (int x = 1; x < 127; ++x) inside += ColumnStep(p, x - 1, x), insideRows += RowStep(p, x - 1, x);
        inside /= 126, insideRows /= 126;
        // Column 127 meets column 0 when the texture repeats. With an average inner step of 4 the
        // limit is 12; the added 2 leaves room for patterns whose inner steps are close to zero.
        EXPECT_LE(ColumnStep(p, 127, 0), inside * 2.5 + 2.0);
        EXPECT_LE(RowStep(p, 127, 0), insideRows * 2.5 + 2.0);
        // The two directions are summed so that a pattern varying along one axis only still
        // passes.
        EXPECT_GT(inside + insideRows, 0.5) << "a flat picture is no texture";
    }
}

TEST(TextureRecipe, SameRecipeSameBytesAndTheSeedChangesThem) {
    const std::string a = R"({ "pattern": "planks", "size": 64, "seed": 3, "dark": "#201008", "light": "#c09060" })";
    const std::string b = R"({ "pattern": "planks", "size": 64, "seed": 4, "dark": "#201008", "light": "#c09060" })";
    EXPECT_EQ(Render(a, "a").rgba, Render(a, "a").rgba);
    EXPECT_NE(Render(a, "a").rgba, Render(b, "b").rgba);
}

TEST(TextureRecipe, BadRecipesNameTheField) {
    struct Case {
        const char* recipe;
        const char* error;
    } cases[] = {
        {R"({ "pattern": "marble", "dark": "#000000", "light": "#ffffff" })", "Wood.json: recipe.pattern: must be one of"},
        {R"({ "pattern": "planks", "size": 100, "dark": "#000000", "light": "#ffffff" })", "recipe.size: 100 is not a power of two"},
        {R"({ "pattern": "planks", "size": 4096, "dark": "#000000", "light": "#ffffff" })", "recipe.size: 4096 is outside 16..1024"},
        {R"({ "pattern": "planks", "light": "#ffffff" })", "recipe.dark: a recipe needs its dark and light colours"},
        {R"({ "pattern": "planks", "dark": "#00000", "light": "#ffffff" })", "recipe.dark: '#00000' is not a colour"},
        {R"({ "pattern": "planks", "dark": "#000000", "light": "#ffffff", "noise": 2 })", "recipe.noise: must be within 0..1"},
        {R"({ "pattern": "planks", "dark": "#000000", "light": "#ffffff", "repeat": 0 })", "recipe.repeat: 0 is outside 1..64"},
        {R"({ "pattern": "planks", "dark": "#000000", "light": "#ffffff", "colour": 1 })", "recipe: unknown field 'colour'"},
        {"{ \"pattern\": \n  nope }", "Wood.json:2: not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        // A substring search lets a case give the file prefix or start at the field name.
        EXPECT_NE(ErrorOf(c.recipe).find(c.error), std::string::npos) << ErrorOf(c.recipe);
    }
}

TEST(TextureRecipe, ShippedRecipesAllPaint) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(EXPOSURE_TEXTURE_RECIPES)) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().string());
        EXPECT_NO_THROW(RenderFile(entry.path()));
        ++count;
    }
    // Without this an empty folder would pass with nothing rendered.
    EXPECT_GT(count, 0);
}
