/*
 * Parses a JSON recipe into checked settings, then works out each pixel on its own from its
 * texture coordinates. A painter picked by pattern name gives the base colour, and Render darkens
 * it with stain and mottle before rounding to bytes. Randomness is a hash of lattice cell, salt
 * and seed, so no state passes between pixels. Noise lattices fit a whole number of cells across
 * the picture and wrap, so the noise meets itself at opposite edges.
 */
#include "Textures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>


namespace exposure::textures {

using nlohmann::json;

namespace {
constexpr double kPi = 3.14159265358979323846;
using Colour = std::array<double, 4>;

// Clamps t because the painters add tone, grain and noise terms that can push it outside 0..1.
Colour Mix(const Colour& a, const Colour& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t, 1.0};
}
// Not clamped: a factor above 1 can lift a channel past 1, which Byte cuts off at the end.
Colour Scale(const Colour& c, double k) { return {c[0] * k, c[1] * k, c[2] * k, 1.0}; }
double Frac(double x) { return x - std::floor(x); }
// The second modulo keeps negative indices in range: -1 with period 4 gives (-1 + 4) % 4 = 3.
int Wrap(int64_t i, int period) { return static_cast<int>(((i % period) + period) % period); }
// Flat at both ends, so neighbouring noise cells join without a visible crease at the lattice
// lines.
double Smooth(double t) { return t * t * (3 - 2 * t); }

// Repeatable random numbers from lattice coordinates: the same cell always draws the same value.
struct Hasher {
    uint32_t seed;
    // The salt separates uses of the same cell, so a board's offset and its tone are unrelated.
    // Changing a salt or a constant here changes every picture that draws on it.
    double operator()(int x, int y, int salt = 0) const {
        uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^ static_cast<uint32_t>(y) * 0xC2B2AE3Du ^
                     static_cast<uint32_t>(salt) * 0x27D4EB2Fu;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 12;
        h *= 0x297A2D39u;
        h ^= h >> 15;
        // The low 24 bits over 2^24 give a value in [0, 1), never 1.
        return (h & 0xFFFFFFu) / static_cast<double>(0x1000000);
    }
};

// Value noise on a lattice that wraps after `px` × `py` cells, so a texture made of it tiles.
double ValueNoise(const Hasher& hash, double x, double y, int px, int py, int salt) {
    const int64_t ix = static_cast<int64_t>(std::floor(x)), iy = static_cast<int64_t>(std::floor(y));
    const double fx = Smooth(x - static_cast<double>(ix)), fy = Smooth(y - static_cast<double>(iy));
    // Wrapping the far corners too is what closes the seam: with px = 4, x = 3.6 blends cell 3
    // with cell 0.
    const int x0 = Wrap(ix, px), x1 = Wrap(ix + 1, px), y0 = Wrap(iy, py), y1 = Wrap(iy + 1, py);
    const double a = hash(x0, y0, salt), b = hash(x1, y0, salt), c = hash(x0, y1, salt), d = hash(x1, y1, salt);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Octaves of value noise over texture coordinates u, v in [0, 1): base cells fx × fy.
double Fbm(const Hasher& hash, double u, double v, int fx, int fy, int octaves, int salt) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Coordinates and wrap period double together, so every octave still tiles. Salts step by
        // 101 to keep octaves apart, and base salts must be chosen so that these sums do not
        // collide.
        sum += amp * ValueNoise(hash, u * fx, v * fy, fx, fy, salt + o * 101);
        norm += amp;
        amp *= 0.5;
        fx *= 2;
        fy *= 2;
    }
    // Dividing by the summed weights (0.875 for three octaves) keeps the result in 0..1 whatever
    // the octave count.
    return sum / norm;
}

struct Recipe {
    std::string pattern;
    int size = 256, repeat = 4;
    uint32_t seed = 1;
    Colour dark{}, light{}, accent{};
    double noise = 0.5, stain = 0.25;
};

double Fraction(const json& r, const char* name, double def) {
    auto it = r.find(name);
    if (it == r.end()) return def;
    if (!it->is_number()) throw RecipeError(std::string("recipe.") + name + ": must be a number");
    double d = it->get<double>();
    // Written as a negated range test so that a NaN would fail as well.
    if (!(d >= 0.0 && d <= 1.0)) throw RecipeError(std::string("recipe.") + name + ": must be within 0..1");
    return d;
}

int64_t Whole(const json& r, const char* name, int64_t def, int64_t lo, int64_t hi) {
    auto it = r.find(name);
    if (it == r.end()) return def;
    // A number written as 4.0 is parsed as floating point and is rejected here.
    if (!it->is_number_integer()) throw RecipeError(std::string("recipe.") + name + ": must be a whole number");
    int64_t v = it->get<int64_t>();
    if (v < lo || v > hi)
        throw RecipeError(std::string("recipe.") + name + ": " + std::to_string(v) + " is outside " + std::to_string(lo) + ".." +
                          std::to_string(hi));
    return v;
}

Recipe Parse(const json& r) {
    if (!r.is_object()) throw RecipeError("recipe: a recipe is one object");
    static const char* known[] = {"pattern", "size", "seed", "dark", "light", "accent", "repeat", "noise", "stain", "comment"};
    for (const auto& item : r.items())
        if (std::none_of(std::begin(known), std::end(known), [&](const char* k) { return item.key() == k; }))
            throw RecipeError("recipe: unknown field '" + item.key() + "'");
    Recipe rc;
    auto p = r.find("pattern");
    static const char* patterns[] = {"planks", "wallpaper", "ashlar", "weave", "plaster", "tiles"};
    if (p == r.end() || !p->is_string() ||
        std::none_of(std::begin(patterns), std::end(patterns), [&](const char* k) { return p->get<std::string>() == k; }))
        throw RecipeError("recipe.pattern: must be one of planks, wallpaper, ashlar, weave, plaster, tiles");
    rc.pattern = p->get<std::string>();
    rc.size = static_cast<int>(Whole(r, "size", 256, kMinSize, kMaxSize));
    // A power of two has a single bit set: 256 & 255 is 0, while 48 & 47 is 32. Painters use a
    // half, an eighth or a sixteenth of the size as lattice counts, which divide exactly from 16
    // up.
    if ((rc.size & (rc.size - 1)) != 0) throw RecipeError("recipe.size: " + std::to_string(rc.size) + " is not a power of two");
    rc.seed = static_cast<uint32_t>(Whole(r, "seed", 1, 0, 0xFFFFFFFFll));
    rc.repeat = static_cast<int>(Whole(r, "repeat", 4, 1, kMaxRepeat));
    for (const char* c : {"dark", "light"})
        if (!r.contains(c)) throw RecipeError(std::string("recipe.") + c + ": a recipe needs its dark and light colours");
    rc.dark = icons::ParseColour(r.at("dark"), "recipe.dark");
    rc.light = icons::ParseColour(r.at("light"), "recipe.light");
    // Without an accent the result is 0.5 + 0.5 * 0.33 = 0.665 of the dark colour.
    rc.accent = r.contains("accent") ? icons::ParseColour(r.at("accent"), "recipe.accent") : Mix(Scale(rc.dark, 0.5), rc.dark, 0.33);
    rc.noise = Fraction(r, "noise", 0.5);
    rc.stain = Fraction(r, "stain", 0.25);
    return rc;
}

// Distance from a point in [0, 1) to the nearest whole number, i.e. to a cell's edge.
double EdgeDistance(double f) { return std::min(f, 1.0 - f); }

// Each board holds two pieces along v, shifted by its own random offset so that end joints do not
// line up.
Colour Planks(const Recipe& rc, const Hasher& h, double u, double v) {
    const double bu = u * rc.repeat;
    const int board = Wrap(static_cast<int64_t>(std::floor(bu)), rc.repeat);
    const double lx = Frac(bu);
    const double offset = h(board, 0, 1);
    const double sv = v * 2 + offset;
    // With offset 0.7, v = 0.9 gives sv = 2.5, which wraps to piece 0, the piece that starts at v
    // = 0.
    const int piece = Wrap(static_cast<int64_t>(std::floor(sv)), 2);
    const double tone = h(board, piece, 2);
    // Grain runs along the board: noise stretched along v, rings warped by it.
    const double warp = Fbm(h, u, v, rc.repeat * 2, 3, 3, 10 + piece);
    const double rings = 0.5 + 0.5 * std::sin(2 * kPi * (lx * 2.5 + warp * 3.0 + tone * 7.0));
    const double fine = Fbm(h, u, v, rc.repeat * 16, 8, 2, 30);
    Colour c = Mix(rc.dark, rc.light, 0.25 + 0.35 * tone + 0.25 * rings * rings - 0.15 * rc.noise * (fine - 0.5) * 2);
    // Dividing by the cell counts turns both distances into fractions of the picture, so the
    // nearer edge can be compared and then measured in pixels.
    const double gapU = EdgeDistance(lx) / rc.repeat, gapV = EdgeDistance(Frac(sv)) / 2;
    const double gap = std::min(gapU, gapV) * rc.size;  // in pixels
    // Pure accent on the joint, rising to an even blend 1.5 pixels away.
    if (gap < 1.5) c = Mix(rc.accent, c, gap / 1.5 * 0.5);
    return c;
}

// Draws nothing from the hash, so the seed affects wallpaper only through the ageing in Render.
// The parameter stays because all painters share one signature.
Colour Wallpaper(const Recipe& rc, const Hasher& h, double u, double v) {
    const double su = Frac(u * rc.repeat);
    Colour c = Mix(rc.dark, rc.light, 0.55 + 0.25 * std::cos(2 * kPi * su));
    // Thin pinstripes at the stripe borders.
    if (EdgeDistance(su) / rc.repeat * rc.size < 1.0) c = Mix(rc.accent, c, 0.35);
    // Ovals on a lattice, every other row shifted by half a cell.
    const double rows = rc.repeat * 2.0;
    const double cy = v * rows;
    const int row = Wrap(static_cast<int64_t>(std::floor(cy)), static_cast<int>(rows));
    const double cx = u * rc.repeat + (row % 2 ? 0.5 : 0.0);
    // Scaled so that d = 1 is the oval's rim, 0.16 of a cell from the centre sideways and 0.32
    // upright.
    const double dx = (Frac(cx) - 0.5) / 0.16, dy = (Frac(cy) - 0.5) / 0.32;
    const double d = std::sqrt(dx * dx + dy * dy);
    // Accent is strongest at the centre and again at d = 2/3, weakest at d = 1/3 and the rim,
    // which draws a ring around a dot.
    if (d < 1.0) c = Mix(rc.accent, c, 0.2 + 0.6 * std::abs(std::sin(d * kPi * 1.5)));
    (void)h;
    return c;
}

Colour Ashlar(const Recipe& rc, const Hasher& h, double u, double v) {
    // Half as many columns as courses makes blocks twice as wide as tall; the minimum of 1 covers
    // a repeat of 1.
    const int rows = rc.repeat, cols = std::max(1, rc.repeat / 2);
    const double ry = v * rows;
    const int row = Wrap(static_cast<int64_t>(std::floor(ry)), rows);
    const double bx = u * cols + (row % 2 ? 0.5 : 0.0);
    const int block = Wrap(static_cast<int64_t>(std::floor(bx)), cols);
    const double edge = std::min(EdgeDistance(Frac(bx)) / cols, EdgeDistance(Frac(ry)) / rows) * rc.size;
    const double tone = h(block, row, 3);
    const double grit = Fbm(h, u, v, rc.size / 16, rc.size / 16, 3, 40);
    Colour c = Mix(rc.dark, rc.light, 0.3 + 0.4 * tone + rc.noise * 0.5 * (grit - 0.5));
    if (edge < 2.0) return Mix(rc.accent, c, 0.15);
    // Brightness climbs from 0.8 at 2 pixels through 0.9 at 3.5 to full at 5, so the bevel joins
    // the face without a step.
    if (edge < 5.0) c = Scale(c, 0.8 + 0.2 * (edge - 2.0) / 3.0);  // the worn bevel
    return c;
}

Colour Weave(const Recipe& rc, const Hasher& h, double u, double v) {
    // A repeat of 4 gives 32 threads each way. The count is always even, so the over-and-under
    // checker continues across the edges.
    const int n = rc.repeat * 8;
    const double cx = u * n, cy = v * n;
    const bool warpOver = (Wrap(static_cast<int64_t>(std::floor(cx)), n) + Wrap(static_cast<int64_t>(std::floor(cy)), n)) % 2 == 0;
    const double across = warpOver ? Frac(cx) : Frac(cy);
    // Dark at a thread's two sides and brightest along its middle, which makes it look round.
    const double shade = std::sin(kPi * across);
    const double fuzz = Fbm(h, u, v, n, n, 2, 50);
    return Mix(rc.dark, rc.light, 0.2 + 0.6 * shade + rc.noise * 0.4 * (fuzz - 0.5));
}

Colour Plaster(const Recipe& rc, const Hasher& h, double u, double v) {
    const double f = Fbm(h, u, v, rc.repeat, rc.repeat, 5, 60);
    const double fine = Fbm(h, u, v, rc.size / 8, rc.size / 8, 2, 70);
    return Mix(rc.dark, rc.light, 0.2 + 0.8 * f + rc.noise * 0.3 * (fine - 0.5));
}

Colour Tiles(const Recipe& rc, const Hasher& h, double u, double v) {
    const double tx = u * rc.repeat, ty = v * rc.repeat;
    const int ix = Wrap(static_cast<int64_t>(std::floor(tx)), rc.repeat), iy = Wrap(static_cast<int64_t>(std::floor(ty)), rc.repeat);
    const double edge = std::min(EdgeDistance(Frac(tx)), EdgeDistance(Frac(ty))) / rc.repeat * rc.size;
    // Grout returns early and takes no tone or glaze, though Render still ages it.
    if (edge < 1.5) return rc.accent;
    const double tone = h(ix, iy, 4);
    const double glaze = Fbm(h, u, v, rc.repeat * 4, rc.repeat * 4, 2, 80);
    Colour base = (ix + iy) % 2 == 0 ? rc.light : rc.dark;
    return Scale(base, 0.85 + 0.15 * tone + rc.noise * 0.2 * (glaze - 0.5));
}

uint8_t Byte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

Picture Render(const std::string& recipeText, const std::string& label) {
    const json r = icons::ParseRecipe(recipeText, label);
    Recipe rc;
    try {
        rc = Parse(r);
    } catch (const RecipeError& e) {
        // Parse names only the field, so the recipe's label is put in front here.
        throw RecipeError(label + ": " + e.what());
    }
    using Painter = Colour (*)(const Recipe&, const Hasher&, double, double);
    // Tiles is the fallback, so a new pattern needs an entry both here and in Parse's list, or it
    // is painted as tiles.
    const Painter paint = rc.pattern == "planks"      ? Planks
                          : rc.pattern == "wallpaper" ? Wallpaper
                          : rc.pattern == "ashlar"    ? Ashlar
                          : rc.pattern == "weave"     ? Weave
                          : rc.pattern == "plaster"   ? Plaster
                                                      : Tiles;
    const Hasher hash{rc.seed};
    const int n = rc.size;
    Picture p;
    p.width = p.height = n;
    p.rgba.reserve(static_cast<size_t>(n) * static_cast<size_t>(n) * 4);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Sampling at pixel centres keeps u and v strictly between 0 and 1, with even spacing
            // across the seam.
            const double u = (x + 0.5) / n, v = (y + 0.5) / n;
            Colour c = paint(rc, hash, u, v);
            // Age: broad darker patches and a fine mottle over every pattern.
            const double patch = Fbm(hash, u, v, 3, 3, 4, 90);
            // Patches at or below 0.45 stay untouched and those from about 0.78 get the full
            // effect: a stain of 0.25 then leaves 0.85 of the brightness.
            c = Scale(c, 1.0 - rc.stain * 0.6 * Smooth(std::clamp((patch - 0.45) * 3.0, 0.0, 1.0)));
            // One lattice cell spans two pixels; at noise 0.5 the mottle shifts brightness by at
            // most 3 percent.
            const double mottle = ValueNoise(hash, u * n / 2.0, v * n / 2.0, n / 2, n / 2, 95);
            c = Scale(c, 1.0 + rc.noise * 0.12 * (mottle - 0.5));
            p.rgba.insert(p.rgba.end(), {Byte(c[0]), Byte(c[1]), Byte(c[2]), 255});
        }
    }
    return p;
}

Picture RenderFile(const std::filesystem::path& recipe) { return Render(icons::ReadRecipe(recipe), recipe.string()); }

}  // namespace exposure::textures
