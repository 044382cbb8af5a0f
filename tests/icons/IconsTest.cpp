/*
 * Renders small JSON recipes to pictures and checks single pixels, the encoded PNG bytes and the
 * error messages. Most recipes are written inline and go through Render with the label
 * "Icon.json", while the shipped ones are read from a folder and go through RenderFile and
 * EncodePng. The pixel tests pick positions well inside or outside a shape, so exact values can be
 * expected there. The fault tests turn the thrown RecipeError into text and look for the field it
 * names.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/icons/Icons.h"

using namespace exposure::icons;

namespace {

// One pixel's RGBA.
struct Px {
    // Plain ints rather than bytes, so that a failed comparison prints numbers instead of
    // characters.
    int r, g, b, a;
};
// Rows are stored one after another from the top, four bytes to a pixel. In a 40-wide picture,
// pixel (33, 20) starts at (20 * 40 + 33) * 4 = 3332. Both x and y must lie inside the picture.
Px At(const Picture& p, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4;
    return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2], p.rgba[i + 3]};
}

// Gives the message of the refusal, or an empty string if the recipe rendered. The empty string
// fails both checks in the fault test, so a recipe accepted by mistake is noticed.
std::string ErrorOf(const std::string& recipe) {
    try {
        Render(recipe, "Icon.json");
    } catch (const RecipeError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

// The view of 100 units on 40 pixels gives a scale of 0.4: the disc is centred on pixel 20 with
// radius 16, the hole has radius 4 and the bar starts at x 30.
TEST(IconRecipe, ShapesPaintInOrderWithSoftEdgesAndCutOuts) {
    // A red disc in a 100-unit view drawn at 40 px, a hole erased in its middle, and a blue
    // half-transparent bar over its right side.
    const Picture p = Render(R"({ "size": 40, "view": 100, "shapes": [
        { "type": "circle", "center": [50, 50], "radius": 40, "fill": "#ff0000" },
        { "type": "circle", "center": [50, 50], "radius": 10, "fill": [1, 1, 1, 1], "erase": true },
        { "type": "rect", "rect": [75, 0, 25, 100], "fill": "#0000ff80" } ] })",
                             "Icon.json");
    ASSERT_EQ(p.width, 40);
    ASSERT_EQ(p.height, 40);
    // The sizes have to be right before At() computes offsets from them.
    ASSERT_EQ(p.rgba.size(), 40u * 40u * 4u);
    // Measured from the centre, ring lies about 10 pixels out, between hole and edge. The sample
    // named over is about 13 to the right, inside both disc and bar. The one named bar is about 23
    // away, so nothing but the bar covers it.
    const Px ring = At(p, 10, 20), hole = At(p, 20, 20), corner = At(p, 0, 0), over = At(p, 33, 20), bar = At(p, 35, 2);
    EXPECT_EQ(ring.r, 255);
    EXPECT_EQ(ring.a, 255);
    EXPECT_EQ(hole.a, 0);
    EXPECT_EQ(corner.a, 0);
    EXPECT_EQ(bar.b, 255);  // straight alpha: the colour stays whole where only the bar is
    EXPECT_EQ(bar.a, 128);
    EXPECT_EQ(over.a, 255);  // half blue over opaque red
    // With an alpha of 128 out of 255, the red beneath keeps 255 * (1 - 128/255) = 127 and the
    // blue adds 128. The tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(over.r, 127, 1);
    EXPECT_NEAR(over.b, 128, 1);
    // The disc's edge (radius 16 px) crosses pixels part way: partly covered, not stepped.
    int partial = 0;
    for (int x = 0; x < 40; ++x) partial += At(p, x, 4).a > 0 && At(p, x, 4).a < 255;
    EXPECT_GE(partial, 2);
}

// The recipe gives no "view", and the samples take one unit as one pixel. A stroke lies half on
// each side of its outline, so a width of 2 around x 8 covers 7..9.
TEST(IconRecipe, StrokesFollowOutlinesLinesAndArcs) {
    const Picture p = Render(R"({ "size": 64, "shapes": [
        { "type": "rect", "rect": [8, 8, 48, 48], "radius": 6, "stroke": "#ffffff", "width": 2 },
        { "type": "line", "points": [[16, 32], [48, 32]], "stroke": "#00ff00", "width": 4 },
        { "type": "arc", "center": [32, 32], "radius": 12, "from": 180, "to": 360, "stroke": "#ff0000", "width": 2 } ] })",
                             "Icon.json");
    EXPECT_EQ(At(p, 8, 32).a, 255);   // on the rectangle's left edge
    EXPECT_EQ(At(p, 12, 20).a, 0);    // a stroke leaves the inside empty
    EXPECT_EQ(At(p, 30, 31).g, 255);  // on the line
    // The line starts at x 16 and its cap adds 2, so paint ends at 14.
    EXPECT_EQ(At(p, 10, 31).a, 0);    // a round cap stops at half the width past the end
    // Centre y 32 less the radius 12 gives 20. A full circle would also cross y 44, which the next
    // check finds empty.
    EXPECT_EQ(At(p, 32, 20).r, 255);  // the arc's top (y down: 270° is up)
    EXPECT_EQ(At(p, 32, 44).a, 0);    // and nothing of it below
}

TEST(IconRecipe, TheSameRecipeGivesTheSameBytesAndEveryShippedOneRenders) {
    namespace fs = std::filesystem;
    int recipes = 0;
    // The folder comes from a macro set outside this code. Subfolders are not searched, and files
    // with another extension are skipped.
    for (const auto& entry : fs::directory_iterator(EXPOSURE_ICON_RECIPES)) {
        if (entry.path().extension() != ".json") continue;
        const std::string label = entry.path().filename().string();
        std::vector<uint8_t> a, b;
        ASSERT_NO_THROW(a = EncodePng(RenderFile(entry.path()))) << label;
        // Reads and renders the file a second time instead of reusing the first picture, so the
        // whole route from recipe to PNG has to be repeatable.
        b = EncodePng(RenderFile(entry.path()));
        EXPECT_EQ(a, b) << label;
        ASSERT_GT(a.size(), 8u);
        // A PNG begins with an eight-byte signature whose second to fourth bytes spell "PNG", so
        // the size check above comes first.
        EXPECT_EQ(a[1], 'P');
        ++recipes;
    }
    // Without this, an empty folder would pass with nothing rendered.
    EXPECT_GT(recipes, 0) << "no recipes under " << EXPOSURE_ICON_RECIPES;
}

TEST(IconRecipe, FaultsNameTheRecipeAndTheField) {
    std::string manyShapes = R"({ "size": 32, "shapes": [)";
    // Counts up to and including the limit, which makes one shape too many: 257 against 256. The
    // comma goes before each entry but the first, as JSON allows no trailing one.
    for (size_t i = 0; i <= kMaxShapes; ++i) manyShapes += std::string(i ? "," : "") + R"({"type":"circle","center":[1,1],"radius":1,"fill":"#ffffff"})";
    manyShapes += "] }";
    std::string manyPoints = R"({ "size": 32, "shapes": [{"type":"line","stroke":"#ffffff","points":[)";
    // Goes one past the limit in the same way, for 1025 points in a single line.
    for (size_t i = 0; i <= kMaxPoints; ++i) manyPoints += std::string(i ? "," : "") + "[1,2]";
    manyPoints += "]}] }";
    // A valid circle without any paint. Left as it is, it must be refused for painting nothing;
    // with a "fill" or "stroke" added, the fault lies in the added fields.
    const std::string disc = R"("type": "circle", "center": [8, 8], "radius": 4)";
    // The expected text may stand anywhere in the message. Where it does not start with the label,
    // the separate check at the end of the loop covers that.
    const struct {
        std::string recipe, expected;
    } cases[] = {
        {"{ \"size\": 32, ", "Icon.json:1: not valid JSON"},
        {"[1, 2]", "Icon.json: recipe: a recipe is one object"},
        {R"({ "shapes": [] })", "Icon.json: recipe.size: must be a whole number"},
        {R"({ "size": 8, "shapes": [] })", "recipe.size: 8 is outside 16..512"},
        {R"({ "size": 4096, "shapes": [] })", "recipe.size: 4096 is outside 16..512"},
        {R"({ "size": 32, "colour": 1, "shapes": [] })", "recipe: unknown field 'colour'"},
        {R"({ "size": 32, "view": 0, "shapes": [] })", "recipe.view: must be more than 0"},
        {R"({ "size": 32, "shapes": [] })", "recipe.shapes: a recipe needs at least one shape"},
        {manyShapes, "recipe.shapes: 257 shapes, more than 256"},
        {manyPoints, "shapes[0].points: more than 1024 points"},
        {R"({ "size": 32, "shapes": [{ "type": "star", "fill": "#ffffff" }] })", "shapes[0].type: unknown shape 'star'"},
        {R"({ "size": 32, "shapes": [{ )" + disc + R"( }] })", "shapes[0]: paints nothing"},
        {R"({ "size": 32, "shapes": [{ )" + disc + R"(, "fill": "#fff" }] })", "shapes[0].fill: '#fff' is not a colour"},
        {R"({ "size": 32, "shapes": [{ )" + disc + R"(, "fill": [1, 0, 2] }] })", "shapes[0].fill[2]: 2 is outside 0..1"},
        {R"({ "size": 32, "shapes": [{ )" + disc + R"(, "stroke": "#ffffff", "width": 0 }] })", "shapes[0].width: must be more than 0"},
        {R"({ "size": 32, "shapes": [{ "type": "circle", "center": [8], "radius": 4, "fill": "#ffffff" }] })", "shapes[0].center: must be a point"},
        {R"({ "size": 32, "shapes": [{ "type": "circle", "center": [8, 8], "radius": -1, "fill": "#ffffff" }] })", "shapes[0].radius: must be 0 or more"},
        {R"({ "size": 32, "shapes": [{ "type": "circle", "center": [8, 1e9], "radius": 4, "fill": "#ffffff" }] })", "shapes[0].center[1]: 1e+09 is outside"},
        {R"({ "size": 32, "shapes": [{ "type": "rect", "rect": [0, 0, 0, 4], "fill": "#ffffff" }] })", "shapes[0].rect: width and height must be more than 0"},
        {R"({ "size": 32, "shapes": [{ "type": "polygon", "points": [[0, 0], [4, 4]], "fill": "#ffffff" }] })", "shapes[0].points: needs at least 3 points"},
        {R"({ "size": 32, "shapes": [{ "type": "line", "points": [[0, 0], [4, 4]], "fill": "#ffffff" }] })", "shapes[0]: unknown field 'fill'"},
        {R"({ "size": 32, "shapes": [{ "type": "arc", "center": [8, 8], "radius": 4, "from": 90, "to": 90, "stroke": "#ffffff" }] })", "shapes[0].to: must be more than \"from\""},
        {R"({ "size": 32, "shapes": [{ )" + disc + R"(, "fill": "#ffffff", "erase": 1 }] })", "shapes[0].erase: must be true or false"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.recipe);
        // The recipes with too many shapes or points are very long, so a failure prints just their
        // first 120 characters.
        EXPECT_NE(error.find(c.expected), std::string::npos) << "recipe: " << c.recipe.substr(0, 120) << "\nerror: " << error;
        // rfind with position 0 can match nowhere but at the start, so this tests for a prefix.
        EXPECT_EQ(error.rfind("Icon.json", 0), 0u) << error;
    }
}

// A desktop icon theme wants one picture at many sizes: the recipe's drawing scales with them.
TEST(IconRecipe, RendersAtAnotherSizeWithTheSameDrawing) {
    // Paints the left half of a 32-unit square, so the edge must stay at half the width whatever
    // the size.
    const std::string recipe =
        R"({ "size": 32, "shapes": [{ "type": "rect", "rect": [0, 0, 16, 32], "fill": "#ff0000" }] })";
    const Picture own = Render(recipe, "Icon.json");
    ASSERT_EQ(own.width, 32);
    // A smaller size, one that is not a whole multiple, and a larger one. At 48 pixels the scale
    // is 1.5 and the edge falls on x 24, with the samples at 12 and 36.
    for (int pixels : {16, 48, 256}) {
        const Picture p = Render(recipe, "Icon.json", pixels);
        ASSERT_EQ(p.width, pixels);
        ASSERT_EQ(p.height, pixels);
        EXPECT_EQ(At(p, pixels / 4, pixels / 2).a, 255) << pixels;      // left half painted
        EXPECT_EQ(At(p, pixels * 3 / 4, pixels / 2).a, 0) << pixels;    // right half clear
    }
    // A size passed by the caller has to keep to the same limits as one written in the recipe.
    for (int pixels : {8, 1024}) {
        try {
            Render(recipe, "Icon.json", pixels);
            ADD_FAILURE() << pixels << " rendered";
        } catch (const RecipeError& e) {
            EXPECT_NE(std::string(e.what()).find("is outside 16..512"), std::string::npos) << e.what();
        }
    }
}
