/*
 * Turns a JSON recipe of flat shapes into a square RGBA picture and encodes it as PNG. Render
 * parses every shape first, then paints them in recipe order over the background, so later shapes
 * cover or erase earlier ones. A shape reports its distance from a point, and both fill and stroke
 * coverage are derived from that one number. Coordinates stay in view units until Draw scales them
 * to pixels, and the canvas holds premultiplied colour until Render divides the alpha back out.
 */
#include "Icons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stb/stb_image_write.h>

#include "engine/core/JsonReader.h"

namespace exposure::icons {

using nlohmann::json;

namespace {
constexpr double kPi = 3.14159265358979323846;

struct Vec {
    double x = 0, y = 0;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Length(Vec a) { return std::sqrt(Dot(a, a)); }

// Used in two forms: a parsed colour has straight alpha, while a canvas pixel has r, g and b
// already multiplied by a. Paint takes one of each, so the two must not be swapped.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

// Formats a number for error text; %g drops trailing zeros, so 1.50 reads as 1.5.
std::string Text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Rejects a field that is not in the list, so a misspelt optional key stops the build instead of
// silently leaving its default in force.
void CheckKeys(const json& j, std::initializer_list<const char*> known, const std::string& where) {
    for (const auto& item : j.items()) {
        bool ok = false;
        for (const char* k : known) ok = ok || item.key() == k;
        if (!ok) throw RecipeError(where + ": unknown field '" + item.key() + "'");
    }
}

// Every position and length in a recipe passes through here, which bounds the values that the
// later geometry has to work with.
double Coordinate(const json& v, const std::string& where) {
    if (!v.is_number()) throw RecipeError(where + ": must be a number");
    double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > kMaxCoordinate)
        throw RecipeError(where + ": " + Text(d) + " is outside ±" + Text(kMaxCoordinate));
    return d;
}

// A length that must be at least `lo` (a radius may be 0, a stroke may not).
double Length(const json& j, const char* name, double def, double lo, const std::string& where) {
    // A missing field gives `def` without any range check. Callers that need the field to be
    // present must test for it themselves first.
    auto it = j.find(name);
    if (it == j.end()) return def;
    double d = Coordinate(*it, where + "." + name);
    if (d < lo || (lo > 0 && d == 0)) throw RecipeError(where + "." + name + ": must be " + (lo > 0 ? "more than 0" : "0 or more"));
    return d;
}

Vec Point(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 2) throw RecipeError(where + ": must be a point [x, y]");
    return {Coordinate(v[0], where + "[0]"), Coordinate(v[1], where + "[1]")};
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Returns straight alpha in 0..1, with alpha 1 when the text or array leaves it out.
Rgba Colour(const json& v, const std::string& where) {
    double c[4] = {0, 0, 0, 1};
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            throw RecipeError(where + ": '" + s + "' is not a colour (#rrggbb or #rrggbbaa)");
        // Each pair of digits is one channel: "#ff8000" gives 1, 128/255 (about 0.502) and 0. The
        // length check above allows three or four pairs, so k stays within c.
        for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
            int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
            if (hi < 0 || lo < 0) throw RecipeError(where + ": '" + s + "' is not a colour (#rrggbb or #rrggbbaa)");
            c[k] = (hi * 16 + lo) / 255.0;
        }
    } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        for (size_t k = 0; k < v.size(); ++k) {
            const std::string at = where + "[" + std::to_string(k) + "]";
            if (!v[k].is_number()) throw RecipeError(at + ": must be a number");
            double d = v[k].get<double>();
            // Written as a negated range test so that a NaN would fail it too.
            if (!(d >= 0.0 && d <= 1.0)) throw RecipeError(at + ": " + Text(d) + " is outside 0..1");
            c[k] = d;
        }
    } else {
        throw RecipeError(where + ": must be a colour (#rrggbb, #rrggbbaa or [r, g, b, a])");
    }
    return {c[0], c[1], c[2], c[3]};
}

// Projects p onto the line through a and b and clamps the result to the segment, so points past an
// end measure to that end. A segment of zero length takes t = 0 and measures to a, which avoids
// dividing by zero when two neighbouring points are equal.
double SegmentDistance(Vec p, Vec a, Vec b) {
    Vec ab = b - a, ap = p - a;
    double len2 = Dot(ab, ab);
    double t = len2 > 0 ? std::clamp(Dot(ap, ab) / len2, 0.0, 1.0) : 0.0;
    return Length(Vec{ap.x - ab.x * t, ap.y - ab.y * t});
}

// One shape, parsed: a signed distance in view units (negative inside).
struct Shape {
    enum class Kind { Circle, Rect, Polygon, Line, Arc } kind = Kind::Circle;
    Vec center;
    double radius = 0;
    Vec half;  // rect: half width and height
    double from = 0, to = 0;  // arc, radians, to > from
    std::vector<Vec> points;
    bool hasFill = false, hasStroke = false, erase = false;
    Rgba fill, stroke;
    // Stroke thickness in view units, so it grows with the picture. A stroke is centred on the
    // outline, half of it on either side.
    double width = 1;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;  // bounds of the outline, view units

    // Closed shapes have an inside, so their distance can be negative; for lines and arcs it is
    // never below 0. Draw relies on this to choose how to measure a stroke.
    bool Closed() const { return kind == Kind::Circle || kind == Kind::Rect || kind == Kind::Polygon; }

    double Distance(Vec p) const {
        switch (kind) {
            case Kind::Circle: return Length(p - center) - radius;
            case Kind::Rect: {
                // The corner radius is capped at the smaller half side: a 10 by 4 rect with radius
                // 9 has half sides 5 and 2, so r becomes 2 and the short ends turn into half
                // circles.
                double r = std::min({radius, half.x, half.y});
                double qx = std::fabs(p.x - center.x) - (half.x - r), qy = std::fabs(p.y - center.y) - (half.y - r);
                // The first term measures outside the inner box and the second, which is negative,
                // inside it; subtracting r then rounds the corners. With half sides 5 and 2 and r
                // = 0, the centre gives 0 - 2 - 0 = -2, the depth to the nearest side.
                return Length(Vec{std::max(qx, 0.0), std::max(qy, 0.0)}) + std::min(std::max(qx, qy), 0.0) - r;
            }
            case Kind::Polygon: {
                double d = 1e300;
                bool inside = false;
                // j starts at the last point, so the closing edge is included and recipes need not
                // repeat the first point.
                for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                    Vec a = points[j], b = points[i];
                    d = std::min(d, SegmentDistance(p, a, b));
                    // Counts the edges crossed by a ray going right from p; an odd count means
                    // inside, so areas a polygon overlaps twice come out hollow. The first test
                    // holds only if a.y and b.y differ, which keeps the division from hitting
                    // zero.
                    if ((b.y > p.y) != (a.y > p.y) && p.x < (a.x - b.x) * (p.y - b.y) / (a.y - b.y) + b.x) inside = !inside;
                }
                return inside ? -d : d;
            }
            case Kind::Line: {
                double d = 1e300;
                // Taking the nearest segment makes the stroke's ends and joints round.
                for (size_t i = 1; i < points.size(); ++i) d = std::min(d, SegmentDistance(p, points[i - 1], points[i]));
                return d;
            }
            case Kind::Arc: {
                Vec v = p - center;
                double angle = std::atan2(v.y, v.x);
                // Bring the angle into [from, from + 2π) and see whether it lies on the arc.
                angle = from + std::fmod(std::fmod(angle - from, 2 * kPi) + 2 * kPi, 2 * kPi);
                // Example in degrees, with an arc from 350 to 370: a point at 5 gives 5 - 350 =
                // -345, wrapped to 15, so the angle becomes 365 and lies on the arc. Off the arc,
                // the nearer end point counts, which rounds the stroke's ends.
                if (angle <= to) return std::fabs(Length(v) - radius);
                Vec a{center.x + radius * std::cos(from), center.y + radius * std::sin(from)};
                Vec b{center.x + radius * std::cos(to), center.y + radius * std::sin(to)};
                return std::min(Length(p - a), Length(p - b));
            }
        }
        return 1e300;
    }
};

// Checks one shape completely and works out its bounds. `pointsLeft` is shared by all shapes of a
// recipe and shrinks with each polygon or line, so the point limit applies to the whole recipe.
Shape ParseShape(const json& j, size_t& pointsLeft, const std::string& where) {
    if (!j.is_object()) throw RecipeError(where + ": a shape is an object");
    auto type = j.find("type");
    if (type == j.end() || !type->is_string()) throw RecipeError(where + ".type: must be circle, rect, polygon, line or arc");
    const std::string t = type->get<std::string>();
    Shape s;
    if (t == "circle") {
        s.kind = Shape::Kind::Circle;
        CheckKeys(j, {"type", "center", "radius", "fill", "stroke", "width", "erase"}, where);
    } else if (t == "rect") {
        s.kind = Shape::Kind::Rect;
        CheckKeys(j, {"type", "rect", "radius", "fill", "stroke", "width", "erase"}, where);
    } else if (t == "polygon" || t == "line") {
        s.kind = t == "line" ? Shape::Kind::Line : Shape::Kind::Polygon;
        if (s.kind == Shape::Kind::Line) CheckKeys(j, {"type", "points", "stroke", "width", "erase"}, where);
        else CheckKeys(j, {"type", "points", "fill", "stroke", "width", "erase"}, where);
    } else if (t == "arc") {
        s.kind = Shape::Kind::Arc;
        CheckKeys(j, {"type", "center", "radius", "from", "to", "stroke", "width", "erase"}, where);
    } else {
        throw RecipeError(where + ".type: unknown shape '" + t + "' (circle, rect, polygon, line or arc)");
    }
    auto require = [&](const char* name) -> const json& {
        auto it = j.find(name);
        if (it == j.end()) throw RecipeError(where + "." + name + ": missing");
        return *it;
    };
    switch (s.kind) {
        case Shape::Kind::Circle:
        case Shape::Kind::Arc:
            s.center = Point(require("center"), where + ".center");
            // Needed before Length, which would otherwise accept a missing radius as 0.
            require("radius");
            s.radius = Length(j, "radius", 0, 0, where);
            // An arc takes the bounds of its full circle, which may be larger than the arc but
            // always contain it.
            s.minX = s.center.x - s.radius, s.maxX = s.center.x + s.radius;
            s.minY = s.center.y - s.radius, s.maxY = s.center.y + s.radius;
            if (s.kind == Shape::Kind::Arc) {
                double from = Coordinate(require("from"), where + ".from"), to = Coordinate(require("to"), where + ".to");
                // Compared in degrees, before the conversion. A sweep of exactly 360 is allowed
                // and draws a whole ring.
                if (to <= from || to - from > 360) throw RecipeError(where + ".to: must be more than \"from\" and at most 360 degrees past it");
                s.from = from * kPi / 180, s.to = to * kPi / 180;
            }
            break;
        case Shape::Kind::Rect: {
            const json& r = require("rect");
            if (!r.is_array() || r.size() != 4) throw RecipeError(where + ".rect: must be [x, y, width, height]");
            double x = Coordinate(r[0], where + ".rect[0]"), y = Coordinate(r[1], where + ".rect[1]");
            double w = Coordinate(r[2], where + ".rect[2]"), h = Coordinate(r[3], where + ".rect[3]");
            if (w <= 0 || h <= 0) throw RecipeError(where + ".rect: width and height must be more than 0");
            s.half = {w / 2, h / 2};
            s.center = {x + w / 2, y + h / 2};
            s.radius = Length(j, "radius", 0, 0, where);
            s.minX = x, s.minY = y, s.maxX = x + w, s.maxY = y + h;
            break;
        }
        case Shape::Kind::Polygon:
        case Shape::Kind::Line: {
            const json& pts = require("points");
            const size_t least = s.kind == Shape::Kind::Line ? 2 : 3;
            if (!pts.is_array() || pts.size() < least)
                throw RecipeError(where + ".points: needs at least " + std::to_string(least) + " points");
            // Must come before the subtraction, since pointsLeft is unsigned and would wrap
            // around.
            if (pts.size() > pointsLeft)
                throw RecipeError(where + ".points: more than " + std::to_string(kMaxPoints) + " points in one recipe");
            pointsLeft -= pts.size();
            for (size_t i = 0; i < pts.size(); ++i) s.points.push_back(Point(pts[i], where + ".points[" + std::to_string(i) + "]"));
            s.minX = s.maxX = s.points[0].x;
            s.minY = s.maxY = s.points[0].y;
            for (Vec p : s.points) {
                s.minX = std::min(s.minX, p.x), s.maxX = std::max(s.maxX, p.x);
                s.minY = std::min(s.minY, p.y), s.maxY = std::max(s.maxY, p.y);
            }
            break;
        }
    }
    if (auto f = j.find("fill"); f != j.end()) {
        s.fill = Colour(*f, where + ".fill");
        s.hasFill = true;
    }
    if (auto st = j.find("stroke"); st != j.end()) {
        s.stroke = Colour(*st, where + ".stroke");
        s.hasStroke = true;
    }
    // The tiny lower limit makes 0 an error; a missing width means 1 view unit.
    s.width = Length(j, "width", 1, 1e-9, where);
    if (auto e = j.find("erase"); e != j.end()) {
        if (!e->is_boolean()) throw RecipeError(where + ".erase: must be true or false");
        s.erase = e->get<bool>();
    }
    // Applies to erasers as well: the alpha of their fill or stroke sets how much is removed,
    // while its red, green and blue have no effect.
    if (!s.hasFill && !s.hasStroke)
        throw RecipeError(where + ": paints nothing (give it a " + (s.Closed() ? "\"fill\" or a " : "") + "\"stroke\")");
    return s;
}

// Source-over (or, for an eraser, destination-out) with premultiplied colour.
void Paint(Rgba& dst, const Rgba& c, double coverage, bool erase) {
    double a = c.a * coverage;
    if (a <= 0) return;
    if (erase) {
        dst.r *= 1 - a, dst.g *= 1 - a, dst.b *= 1 - a, dst.a *= 1 - a;
        return;
    }
    // Half-covering white over an empty pixel gives r = 0.5 and a = 0.5, which Render later
    // divides back to full white at half alpha. Without premultiplying, soft edges would pick up
    // the dark colour of empty pixels.
    dst.r = c.r * a + dst.r * (1 - a);
    dst.g = c.g * a + dst.g * (1 - a);
    dst.b = c.b * a + dst.b * (1 - a);
    dst.a = a + dst.a * (1 - a);
}

void Draw(const Shape& s, double scale, int size, std::vector<Rgba>& canvas) {
    // Only the pixels near the shape: its bounds grown by the stroke and a pixel of edge.
    const double grow = (s.hasStroke ? s.width / 2 : 0) + 1.5 / scale;
    // Clamped to the canvas, with x1 and y1 exclusive. A shape wholly off the canvas leaves an
    // empty range and paints nothing.
    const int x0 = std::max(0, static_cast<int>(std::floor((s.minX - grow) * scale)));
    const int y0 = std::max(0, static_cast<int>(std::floor((s.minY - grow) * scale)));
    const int x1 = std::min(size, static_cast<int>(std::ceil((s.maxX + grow) * scale)) + 1);
    const int y1 = std::min(size, static_cast<int>(std::ceil((s.maxY + grow) * scale)) + 1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Samples at the pixel's centre and scales the distance back to pixels, so edges are
            // one pixel soft at any output size.
            const double d = s.Distance({(x + 0.5) / scale, (y + 0.5) / scale}) * scale;  // in pixels
            Rgba& dst = canvas[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
            // Coverage falls from 1 at half a pixel inside the outline to 0 at half a pixel
            // outside, and is 0.5 on the outline itself. The fill goes first so that the stroke
            // lies over it.
            if (s.hasFill && s.Closed()) Paint(dst, s.fill, std::clamp(0.5 - d, 0.0, 1.0), s.erase);
            if (s.hasStroke) {
                // Distance to the stroke's own border. With width 2 and scale 4 the stroke reaches
                // 4 pixels each way, so a pixel centre 4 pixels from the outline has edge 0 and is
                // half covered.
                const double edge = (s.Closed() ? std::fabs(d) : d) - s.width * scale / 2;
                Paint(dst, s.stroke, std::clamp(0.5 - edge, 0.0, 1.0), s.erase);
            }
        }
    }
}

uint8_t Byte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

json ParseRecipe(const std::string& recipeText, const std::string& label) {
    try {
        return JsonReader::Parse(recipeText, label);
    } catch (const JsonError& e) {
        if (e.line() == 0) throw RecipeError(label + ": " + e.reason());
        throw RecipeError(label + ":" + std::to_string(e.line()) + ": not valid JSON: " + e.reason());
    }
}

std::string ReadRecipe(const std::filesystem::path& recipe) {
    std::ifstream in(recipe, std::ios::binary);
    if (!in) throw RecipeError(recipe.string() + ": cannot open");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Picture Render(const std::string& recipeText, const std::string& label, int pixels) {
    // Stays outside the try block because ParseRecipe already puts the label in its errors;
    // inside, the label would appear twice.
    const json r = ParseRecipe(recipeText, label);
    try {
        if (!r.is_object()) throw RecipeError("recipe: a recipe is one object");
        CheckKeys(r, {"size", "view", "background", "shapes", "comment"}, "recipe");
        auto sizeIt = r.find("size");
        if (sizeIt == r.end() || !sizeIt->is_number_integer())
            throw RecipeError("recipe.size: must be a whole number of pixels");
        const int64_t size = sizeIt->get<int64_t>();
        if (size < kMinSize || size > kMaxSize)
            throw RecipeError("recipe.size: " + std::to_string(size) + " is outside " + std::to_string(kMinSize) + ".." + std::to_string(kMaxSize));
        // Without a view, one unit is one pixel at the recipe's own size. The `pixels` argument
        // changes n but not the view: size 32 rendered at 64 gives scale 2, so x = 16 lands at
        // pixel 32.
        const double view = Length(r, "view", static_cast<double>(size), 1e-9, "recipe");
        if (pixels != 0 && (pixels < kMinSize || pixels > kMaxSize))
            throw RecipeError("size " + std::to_string(pixels) + " is outside " + std::to_string(kMinSize) + ".." + std::to_string(kMaxSize));
        const int n = pixels != 0 ? pixels : static_cast<int>(size);
        const double scale = static_cast<double>(n) / view;

        auto shapes = r.find("shapes");
        if (shapes == r.end() || !shapes->is_array() || shapes->empty())
            throw RecipeError("recipe.shapes: a recipe needs at least one shape");
        if (shapes->size() > kMaxShapes)
            throw RecipeError("recipe.shapes: " + std::to_string(shapes->size()) + " shapes, more than " + std::to_string(kMaxShapes));
        // Every shape is checked before a pixel is painted.
        std::vector<Shape> list;
        size_t pointsLeft = kMaxPoints;
        for (size_t i = 0; i < shapes->size(); ++i) list.push_back(ParseShape((*shapes)[i], pointsLeft, "shapes[" + std::to_string(i) + "]"));

        Rgba background;
        if (auto bg = r.find("background"); bg != r.end()) {
            Rgba c = Colour(*bg, "recipe.background");
            // Premultiplied to match what Paint expects of the canvas. With no background given,
            // the canvas starts fully transparent.
            background = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
        }
        std::vector<Rgba> canvas(static_cast<size_t>(n) * static_cast<size_t>(n), background);
        for (const Shape& s : list) Draw(s, scale, n, canvas);

        Picture p;
        p.width = p.height = n;
        p.rgba.reserve(canvas.size() * 4);
        for (const Rgba& c : canvas) {
            // Undoes the premultiplying, since PNG stores straight alpha. A pixel with alpha 0 has
            // no colour to recover and becomes all zeros.
            const double inv = c.a > 0 ? 1.0 / c.a : 0.0;
            p.rgba.insert(p.rgba.end(), {Byte(c.r * inv), Byte(c.g * inv), Byte(c.b * inv), Byte(c.a)});
        }
        return p;
    } catch (const RecipeError& e) {
        throw RecipeError(label + ": " + e.what());
    }
}

Picture RenderFile(const std::filesystem::path& recipe, int pixels) {
    return Render(ReadRecipe(recipe), recipe.string(), pixels);
}

// Gives code outside this namespace the same colour rules as the recipes, with straight alpha.
// Errors carry `where` alone, so the caller adds any file name.
std::array<double, 4> ParseColour(const json& v, const std::string& where) {
    const Rgba c = Colour(v, where);
    return {c.r, c.g, c.b, c.a};
}

std::vector<uint8_t> EncodePng(const Picture& p) {
    std::vector<uint8_t> png;
    // The encoder may hand over its output in pieces, so each call appends. It has no captures
    // because the library takes a plain function pointer; the vector travels through `context`.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        auto* bytes = static_cast<uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, p.width, p.height, 4, p.rgba.data(), p.width * 4))
        throw RecipeError("the PNG could not be encoded");
    return png;
}

// Writes to a sibling ".part" file and renames it at the end, so a failed write throws before
// `out` is touched.
void WriteFile(const std::filesystem::path& out, const std::vector<uint8_t>& bytes) {
    if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path());
    const std::filesystem::path tmp = out.string() + ".part";
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so the check below also catches errors that show up only
        // then, such as a full disk. A failed open is caught there as well.
        o.close();
        if (!o) throw RecipeError(tmp.string() + ": cannot write");
    }
    std::filesystem::rename(tmp, out);
}

}  // namespace exposure::icons
