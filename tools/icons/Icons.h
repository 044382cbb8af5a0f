#pragma once
// The icon painter: turns a JSON recipe of simple shapes into an anti-aliased RGBA picture and
// a PNG. Deterministic: the same recipe gives the same bytes.
//
// A recipe:
//   { "size": 128, "view": 100, "background": "#00000000", "comment": "...",
//     "shapes": [ <shape>, ... ] }
// "size" is the picture's width and height in pixels; shapes are placed in a square of
// "view" units (default: the size), x right and y down, so one recipe renders at any size.
// A shape (painted in order, each over the ones before):
//   { "type": "circle",  "center": [x, y], "radius": r }
//   { "type": "rect",    "rect": [x, y, w, h], "radius": corner }          (rounded rectangle)
//   { "type": "polygon", "points": [[x, y], ...] }                         (3 or more, closed)
//   { "type": "line",    "points": [[x, y], ...] }                         (2 or more, round caps)
//   { "type": "arc",     "center": [x, y], "radius": r, "from": deg, "to": deg }  (round caps;
//                        degrees clockwise on screen from +x, the arc runs from "from" to "to")
// and paint fields:
//   "fill": colour       fills the inside (circle, rect, polygon)
//   "stroke": colour     draws the outline, "width" units wide (a line and an arc only stroke)
//   "width": w           the stroke's width (default 1 unit)
//   "erase": true        the shape clears what is under it instead of painting (cut-outs)
// Colours are "#rrggbb", "#rrggbbaa" or [r, g, b, a] with 0..1 floats. Edges are anti-aliased
// from each shape's distance to the pixel's centre.
// Limits: size kMinSize..kMaxSize, at most kMaxShapes shapes and kMaxPoints polygon and line points in all,
// coordinates and lengths within ±kMaxCoordinate view units. A recipe past one, an unknown field
// or a wrong type fails naming the recipe and the field.
#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace exposure::icons {

class RecipeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Icons are UI sprites: big enough for a phone's high-density screen, small enough that a
// typo ("size": 51200) fails instead of filling the memory.
inline constexpr int kMinSize = 16;
inline constexpr int kMaxSize = 512;
inline constexpr size_t kMaxShapes = 256;
inline constexpr size_t kMaxPoints = 1024;
inline constexpr double kMaxCoordinate = 10000.0;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // straight (not premultiplied) alpha, rows top to bottom
};

// Throws RecipeError "label: field: reason" (and the line for bad JSON). A `pixels` other than
// 0 renders the recipe at that size instead of its own (the view, and so the drawing, stays the
// same), so that one recipe gives every size a desktop icon theme wants.
Picture Render(const std::string& recipeText, const std::string& label, int pixels = 0);
// Reads the recipe file and renders it, labelled with the file's path.
Picture RenderFile(const std::filesystem::path& recipe, int pixels = 0);
std::vector<uint8_t> EncodePng(const Picture& p);
// A recipe's JSON, or RecipeError "label: reason" ("label:line: not valid JSON: ..." when it is
// not JSON); and a recipe file's text, or RecipeError "path: cannot open".
nlohmann::json ParseRecipe(const std::string& recipeText, const std::string& label);
std::string ReadRecipe(const std::filesystem::path& recipe);
// A recipe colour ("#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0..1) as r, g, b, a; throws
// RecipeError "where: reason". Other content painters read their colours the same way.
std::array<double, 4> ParseColour(const nlohmann::json& v, const std::string& where);
// Writes through a temporary file renamed into place, so a build never leaves half a PNG.
void WriteFile(const std::filesystem::path& out, const std::vector<uint8_t>& bytes);

}  // namespace exposure::icons
