/*
 * Turns a JSON description of a house into a scene file plus a mesh file for each room and
 * staircase that has something to draw. Build parses the text and gives it to HouseBuilder, which
 * reads defaults, floors, rooms and stairs in that order, because each step uses what the earlier
 * ones stored. It then gathers the rooms' sides into wall lines, and Emit lays floors, walls and
 * steps as boxes through AddStatic, which feeds both the part's mesh and its colliders. Mistakes
 * in the description throw HouseError with their place. Write is a separate last step that puts
 * the finished texts on disk.
 */
#include "House.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/JsonReader.h"

namespace exposure::house {
namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;

// Tolerance in metres for plan and height comparisons. It lets rectangles with a common edge count
// as touching rather than overlapping, and lets a value equal to a limit pass despite float noise.
constexpr double kEps = 1e-6;
// Risers stay below both the character mover's step offset (0.3) and the navmesh climb (0.4).
constexpr double kMaxRiser = 0.2;
constexpr double kMaxStairSlope = 45.0;  // degrees: the mover's and the navmesh's slope limit
constexpr double kRailHeight = 1.0;
constexpr double kRailThickness = 0.06;
constexpr double kEyeHeight = 1.6;
constexpr double kProbe = 0.3;  // how far past either end of a staircase there must be floor
constexpr double kFar = 10000;  // metres: anything beyond is a typing error, not a house

const char* const kFloorTags[] = {"Wood", "Carpet", "Stone", "Tiles"};
// The positions in this list carry meaning, so it must not be reordered: 0 and 1 run along x, 2
// and 3 along z; an odd index is the side with the greater coordinate; and index ^ 1 is the
// opposite side. SideAxis, SideCoord, EndPoint and the stair code rely on this.
const char* const kSides[] = {"south", "north", "west", "east"};

// Rounded to a tenth of a millimetre, so that float noise never reaches the output and the
// same description always prints the same digits.
double Round(double v) {
    double r = std::round(v * 10000.0) / 10000.0;
    // Turns -0.0 into 0.0: -0.00003 would otherwise round to a negative zero and print with a
    // minus sign.
    return r == 0 ? 0.0 : r;
}

ojson Vec(double x, double y, double z) { return ojson::array({Round(x), Round(y), Round(z)}); }

bool IsName(const std::string& s) {
    // Dots and slashes are refused, so a name can be joined into a path such as
    // materials/<name>.json and still mean one file in that folder.
    if (s.empty() || s.size() > 64) return false;
    // The unsigned char parameter matters: bytes above 127 could otherwise reach isalnum as
    // negative values, for which its behaviour is undefined.
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

// A value of the description together with where it is, for error messages.
class Node {
public:
    // Keeps bare pointers to the JSON value and the file name, so the parsed document and that
    // string must outlive every Node, including the copies stored in rooms, openings and stairs.
    Node(const json* j, std::string place, const std::string* file) : _j(j), _place(std::move(place)), _file(file) {}

    const json& value() const { return *_j; }
    const std::string& place() const { return _place; }

    [[noreturn]] void Fail(const std::string& what) const {
        throw HouseError(*_file + ": " + (_place.empty() ? std::string("top level") : _place) + ": " + what);
    }

    // Refuses anything but a record holding only the given keys.
    void Keys(std::initializer_list<const char*> allowed) const {
        // Refusing unknown keys turns a misspelt optional field into an error, where it would
        // otherwise quietly fall back to its default.
        if (!_j->is_object()) Fail("must be a record");
        for (auto& [key, v] : _j->items()) {
            (void)v;
            const std::string& name = key;  // (clang 14 cannot capture a structured binding)
            if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return name == a; }))
                Fail("unknown field '" + key + "'");
        }
    }
    bool Has(const char* key) const { return _j->contains(key); }
    Node At(const char* key) const {
        if (!Has(key)) Fail(std::string("missing field '") + key + "'");
        return Node(&_j->at(key), Join(key), _file);
    }
    double Num(const char* key) const {
        Node n = At(key);
        if (!n._j->is_number()) n.Fail("must be a number");
        double v = n._j->get<double>();
        if (std::fabs(v) > kFar) n.Fail("out of range (a house fits within " + std::to_string(static_cast<int>(kFar)) + " m)");
        return v;
    }
    double Num(const char* key, double fallback) const { return Has(key) ? Num(key) : fallback; }
    double Positive(const char* key, double fallback) const {
        double v = Num(key, fallback);
        // When the key is absent and the fallback is not positive, At fails first with "missing
        // field". ReadFloors uses this: it passes 0 as the fallback to make a floor's height
        // required.
        if (!(v > 0)) At(key).Fail("must be greater than 0");
        return v;
    }
    std::string Text(const char* key) const {
        Node n = At(key);
        if (!n._j->is_string()) n.Fail("must be text");
        return n._j->get<std::string>();
    }
    std::string Text(const char* key, const std::string& fallback) const { return Has(key) ? Text(key) : fallback; }
    std::string Name(const char* key) const {
        std::string s = Text(key);
        if (!IsName(s)) At(key).Fail("'" + s + "' is not a name (letters, digits, '_' and '-', at most 64)");
        return s;
    }
    // The fallback is not tested against IsName, which is what allows a room's area to default to
    // an empty string.
    std::string Name(const char* key, const std::string& fallback) const { return Has(key) ? Name(key) : fallback; }
    bool Bool(const char* key, bool fallback) const {
        if (!Has(key)) return fallback;
        Node n = At(key);
        if (!n._j->is_boolean()) n.Fail("must be true or false");
        return n._j->get<bool>();
    }
    std::vector<double> Nums(const char* key, size_t count) const {
        Node n = At(key);
        const json& a = *n._j;
        if (!a.is_array() || a.size() != count || !std::all_of(a.begin(), a.end(), [](const json& e) { return e.is_number(); }))
            n.Fail("must be a list of " + std::to_string(count) + " numbers");
        std::vector<double> out;
        for (const auto& e : a) {
            double v = e.get<double>();
            if (std::fabs(v) > kFar) n.Fail("out of range (a house fits within " + std::to_string(static_cast<int>(kFar)) + " m)");
            out.push_back(v);
        }
        return out;
    }
    // The elements of an optional list, each placed as `key[i] "name"`.
    std::vector<Node> List(const char* key) const {
        std::vector<Node> out;
        if (!Has(key)) return out;
        Node n = At(key);
        if (!n._j->is_array()) n.Fail("must be a list");
        for (size_t i = 0; i < n._j->size(); ++i) {
            const json& e = (*n._j)[i];
            std::string p = n._place + "[" + std::to_string(i) + "]";
            // The name is quoted when it is there as text, since the element's own fields have not
            // been checked at this point. The third room might be placed as rooms[2] "Hall".
            if (e.is_object() && e.contains("name") && e["name"].is_string()) p += " \"" + e["name"].get<std::string>() + "\"";
            out.emplace_back(&e, p, _file);
        }
        return out;
    }

private:
    std::string Join(const char* key) const { return _place.empty() ? key : _place + "." + key; }
    const json* _j;
    std::string _place;
    const std::string* _file;
};

// --- plan geometry ------------------------------------------------------------------------

struct Rect {
    // A rectangle on the floor plan with x0 below x1 and z0 below z1. Contains counts the edge as
    // inside.
    double x0, z0, x1, z1;
    bool Contains(double x, double z) const { return x > x0 - kEps && x < x1 + kEps && z > z0 - kEps && z < z1 + kEps; }
    bool Contains(const Rect& r) const { return Contains(r.x0, r.z0) && Contains(r.x1, r.z1); }
    bool Overlaps(const Rect& r) const {
        // The shared strip must be wider than the tolerance both ways. Rooms spanning x 0..4 and
        // 4..7 share 4 - 4 = 0 and so do not overlap.
        return std::min(x1, r.x1) - std::max(x0, r.x0) > kEps && std::min(z1, r.z1) - std::max(z0, r.z0) > kEps;
    }
};

// What is left of `a` once `hole` is cut out: up to four rectangles.
std::vector<Rect> Subtract(const Rect& a, const Rect& hole) {
    if (!a.Overlaps(hole)) return {a};
    // The hole is first clipped to `a`. Then come two strips over the full x range, before and
    // after the hole in z, and two short ones beside it, so that no two pieces overlap. For a 10
    // by 10 square with a hole at x 4..6, z 3..7, the strips cover 30 + 30 + 16 + 16 = 92, which
    // is 100 less the hole's 8.
    Rect h{std::max(a.x0, hole.x0), std::max(a.z0, hole.z0), std::min(a.x1, hole.x1), std::min(a.z1, hole.z1)};
    std::vector<Rect> out;
    if (h.z0 - a.z0 > kEps) out.push_back({a.x0, a.z0, a.x1, h.z0});
    if (a.z1 - h.z1 > kEps) out.push_back({a.x0, h.z1, a.x1, a.z1});
    if (h.x0 - a.x0 > kEps) out.push_back({a.x0, h.z0, h.x0, h.z1});
    if (a.x1 - h.x1 > kEps) out.push_back({h.x1, h.z0, a.x1, h.z1});
    return out;
}

struct Box {
    double x0, y0, z0, x1, y1, z1;
};

// Faces of a box, in the order the engine's cube lists them.
enum Face : unsigned { kRight = 1, kLeft = 2, kUp = 4, kDown = 8, kForward = 16, kBack = 32, kAll = 63 };

// One renderer's mesh: boxes merged into a sub-mesh per material.
class MeshBuilder {
public:
    void AddBox(const Box& b, unsigned faces, const std::string& material) {
        // The index is shared by _materials and _subs. For a material not seen yet, the search
        // ends at the old size, which is exactly the index the new entry gets.
        size_t s = std::find(_materials.begin(), _materials.end(), material) - _materials.begin();
        if (s == _materials.size()) {
            _materials.push_back(material);
            _subs.emplace_back();
        }
        const double c[3] = {(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, (b.z0 + b.z1) / 2};
        const double h[3] = {(b.x1 - b.x0) / 2, (b.y1 - b.y0) / 2, (b.z1 - b.z0) / 2};
        using V = std::array<double, 3>;
        const V normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (int f = 0; f < 6; ++f) {
            // Bit f of the mask belongs to normals[f], so the Face values and the list of normals
            // must keep the same order.
            if (!(faces & (1u << f))) continue;
            const V& n = normals[f];
            // Same corners and winding as the engine's cube: u and w = n x u span the face.
            V u = std::fabs(n[1]) > 0.5 ? V{1, 0, 0} : V{0, 1, 0};
            // The cross product n x u. For the +x face, n = (1, 0, 0) and u = (0, 1, 0) give w =
            // (0, 0, 1).
            V w = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
            V fc, du, dw;
            for (int k = 0; k < 3; ++k) {
                // The three directions are unit vectors along axes, so multiplying by the half
                // sizes component by component gives the face's centre and its two half edges.
                fc[k] = c[k] + n[k] * h[k];
                du[k] = u[k] * h[k];
                dw[k] = w[k] * h[k];
            }
            // Each face gets four vertices of its own, because neighbouring faces need different
            // normals at the same corner. A box with all six faces adds 24 vertices and 36
            // indices.
            auto base = static_cast<uint32_t>(_vertices.size());
            const double su[4] = {-1, 1, 1, -1}, sw[4] = {-1, -1, 1, 1};
            for (int i = 0; i < 4; ++i) {
                V p;
                for (int k = 0; k < 3; ++k) p[k] = fc[k] + su[i] * du[k] + sw[i] * dw[k];
                _vertices.push_back(p);
                _normals.push_back(n);
                // Texture coordinates in metres across the face, so patterns keep their scale.
                if (f < 2) _uv.push_back({p[2], p[1]});
                else if (f < 4) _uv.push_back({p[0], p[2]});
                else _uv.push_back({p[0], p[1]});
            }
            // Two triangles share the diagonal from corner 0 to corner 2; the order of the indices
            // sets which way the face looks.
            for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) _subs[s].push_back(base + k);
        }
    }
    bool empty() const { return _vertices.empty(); }
    const std::vector<std::string>& materials() const { return _materials; }
    std::string ToText() const {
        // The ordered JSON type keeps the fields in the order written here, while plain json would
        // sort them by name.
        ojson j;
        ojson& v = j["vertices"] = ojson::array();
        for (const auto& p : _vertices) v.push_back(Vec(p[0], p[1], p[2]));
        ojson& n = j["normals"] = ojson::array();
        for (const auto& p : _normals) n.push_back(Vec(p[0], p[1], p[2]));
        ojson& uv = j["uv"] = ojson::array();
        for (const auto& p : _uv) uv.push_back(ojson::array({Round(p[0]), Round(p[1])}));
        // Material names are not in the mesh file. Sub-mesh i pairs with entry i of the list that
        // PartObject writes into the MeshRenderer, so the two orders must stay the same.
        j["subMeshes"] = _subs;
        return j.dump() + "\n";
    }

private:
    std::vector<std::string> _materials;
    std::vector<std::vector<uint32_t>> _subs;
    std::vector<std::array<double, 3>> _vertices, _normals;
    std::vector<std::array<double, 2>> _uv;
};

// --- the description --------------------------------------------------------------------

struct Defaults {
    double wallThickness = 0.2, slab = 0.2, ceilingThickness = 0.1;
    std::string wallMaterial = "Wallpaper", ceilingMaterial = "Ceiling", stairMaterial = "DarkWood";
    std::map<std::string, std::string> floorMaterials = {
        {"Wood", "FloorBoards"}, {"Carpet", "Carpet"}, {"Stone", "Stone"}, {"Tiles", "Tiles"}};
    // Doors wide and high enough for the navmesh agents (radius 0.5, eroded to 0.6 m by the
    // 0.15 m cells; height 2): narrower or lower ones cut the navmesh between rooms.
    double doorWidth = 1.6, doorHeight = 2.3;
    double windowWidth = 1.0, windowHeight = 1.2, windowSill = 0.9;
};

struct Floor {
    std::string name;
    // The elevation is the height of the walking surface, with the slab hanging below it; the
    // height is measured from there to the top of the walls.
    double elevation = 0, height = 0;
};

struct Opening {
    int side = 0;
    double a = 0, b = 0;  // world interval along the wall line
    // Both are heights above the floor's elevation, not world heights.
    double sill = 0, top = 0;
    Node node;
};

struct Room {
    std::string name, tag, floorMaterial, wallMaterial, ceilingMaterial, area;
    int floor = 0;
    // Runs to the centre lines of the walls, not to their faces: a room 4 wide between walls 0.2
    // thick has 3.8 of clear space. Neighbouring rooms therefore share an edge exactly.
    Rect rect{};
    double ceiling = 0;
    std::vector<Opening> openings;
    // Kept because openings, lights and furniture are read from it after all rooms are known, and
    // for naming the room in later errors.
    Node node;
};

struct Stairs {
    std::string name, tag, material;
    int from = 0, to = 0;
    // An index into kSides, like an opening's side.
    int up = 1;  // the side it climbs towards
    bool rails = true;
    Rect rect{};
    Node node;
};

// A wall line: every room side on one floor at one coordinate.
struct Line {
    int floor = 0;
    int axis = 0;  // 0: along x at z = c; 1: along z at x = c
    double c = 0;
    // One room's side on this line: its interval along the line and the room's index in _rooms.
    struct Source {
        double a, b;
        int room;
    };
    std::vector<Source> sources;
    // Pointers into the rooms' own lists, so neither _rooms nor any room's openings may grow once
    // CollectWalls has run.
    std::vector<const Opening*> openings;
};

int SideAxis(int side) { return side < 2 ? 0 : 1; }
double SideCoord(const Rect& r, int side) {
    const double c[4] = {r.z0, r.z1, r.x0, r.x1};
    return c[side];
}
double SideStart(const Rect& r, int side) { return side < 2 ? r.x0 : r.z0; }
double SideEnd(const Rect& r, int side) { return side < 2 ? r.x1 : r.z1; }

std::string Fmt(double v) {
    char buf[32];
    // %g drops trailing zeros, so messages say 2.5 and not 2.500000.
    std::snprintf(buf, sizeof buf, "%g", Round(v));
    return buf;
}

// Builds one house and is then spent, because Emit moves the result out. _root points at this
// object's own _file and into the document passed in, which must stay alive until Run returns.
class HouseBuilder {
public:
    HouseBuilder(const json& doc, const std::string& file, std::string name, const BuildOptions& options)
        : _file(file), _name(std::move(name)), _options(options), _root(&doc, "", &_file) {}

    BuildResult Run() {
        _root.Keys({"settings", "defaults", "floors", "rooms", "stairs", "spawn", "respawn", "templates"});
        ReadDefaults();
        ReadFloors();
        ReadRooms();
        ReadStairs();
        CollectWalls();
        return Emit();
    }

private:
    // --- reading ---

    std::string Material(const Node& n, const char* key, const std::string& fallback) {
        std::string m = n.Name(key, fallback);
        // When the field is absent, the material came from the defaults, so the error points at
        // the room or staircase using it.
        CheckAsset(n.Has(key) ? n.At(key) : n, "materials", m, "material");
        return m;
    }
    void CheckAsset(const Node& where, const char* folder, const std::string& name, const char* what) {
        // Without a content root there is nothing to look names up in, so the checks for existing
        // assets are skipped.
        if (_options.contentRoot.empty()) return;
        // With an error code, a failed lookup does not throw and counts as an unknown asset.
        std::error_code ec;
        if (!std::filesystem::exists(_options.contentRoot / folder / (name + ".json"), ec))
            where.Fail(std::string("unknown ") + what + " '" + name + "' (no content/" + folder + "/" + name + ".json)");
    }

    // Must run before ReadFloors, which stacks the floors by slab and ceiling thickness. Materials
    // are checked here only as names; whether they exist is checked by Material when a room or
    // staircase uses one.
    void ReadDefaults() {
        if (!_root.Has("defaults")) return;
        Node d = _root.At("defaults");
        d.Keys({"wallThickness", "slab", "ceilingThickness", "wallMaterial", "ceilingMaterial", "stairMaterial",
                "floorMaterials", "door", "window"});
        _d.wallThickness = d.Positive("wallThickness", _d.wallThickness);
        _d.slab = d.Positive("slab", _d.slab);
        _d.ceilingThickness = d.Positive("ceilingThickness", _d.ceilingThickness);
        _d.wallMaterial = d.Name("wallMaterial", _d.wallMaterial);
        _d.ceilingMaterial = d.Name("ceilingMaterial", _d.ceilingMaterial);
        _d.stairMaterial = d.Name("stairMaterial", _d.stairMaterial);
        if (d.Has("floorMaterials")) {
            Node fm = d.At("floorMaterials");
            fm.Keys({"Wood", "Carpet", "Stone", "Tiles"});
            // The present value serves as the fallback, so a tag left out of the record keeps its
            // built-in material.
            for (const char* tag : kFloorTags) _d.floorMaterials[tag] = fm.Name(tag, _d.floorMaterials[tag]);
        }
        if (d.Has("door")) {
            Node n = d.At("door");
            n.Keys({"width", "height"});
            _d.doorWidth = n.Positive("width", _d.doorWidth);
            _d.doorHeight = n.Positive("height", _d.doorHeight);
        }
        if (d.Has("window")) {
            Node n = d.At("window");
            n.Keys({"width", "height", "sill"});
            _d.windowWidth = n.Positive("width", _d.windowWidth);
            _d.windowHeight = n.Positive("height", _d.windowHeight);
            _d.windowSill = n.Num("sill", _d.windowSill);
        }
    }

    void ReadFloors() {
        auto floors = _root.List("floors");
        if (floors.empty()) _root.Fail("a house needs at least one floor in \"floors\"");
        for (const Node& n : floors) {
            n.Keys({"name", "height", "elevation"});
            Floor f;
            f.name = n.Name("name");
            f.height = n.Positive("height", 0);
            if (FindFloor(f.name) >= 0) n.At("name").Fail("a second floor called '" + f.name + "'");
            // Floors are listed from the bottom up. The first may lie at any elevation, and each
            // later one is measured against the one before it.
            if (_floors.empty()) {
                f.elevation = n.Num("elevation", 0);
            } else {
                const Floor& below = _floors.back();
                // The ceiling board of the floor below and the slab of this one must fit between
                // them. A floor at 0 with height 2.6 and the default thicknesses puts the next at
                // 0 + 2.6 + 0.1 + 0.2 = 2.9 at the least, which is also where it goes when no
                // elevation is given.
                double least = below.elevation + below.height + _d.ceilingThickness + _d.slab;
                f.elevation = n.Num("elevation", least);
                if (f.elevation < least - kEps)
                    n.At("elevation").Fail("at " + Fmt(f.elevation) + " it cuts into floor '" + below.name + "' (" + Fmt(least) +
                                           " at the least)");
            }
            _floors.push_back(f);
        }
    }
    int FindFloor(const std::string& name) const {
        for (size_t i = 0; i < _floors.size(); ++i)
            if (_floors[i].name == name) return static_cast<int>(i);
        return -1;
    }
    int FloorIndex(const Node& n, const char* key) const {
        std::string name = n.Text(key);
        int f = FindFloor(name);
        if (f < 0) n.At(key).Fail("unknown floor '" + name + "'");
        return f;
    }
    Rect ReadRect(const Node& n) const {
        auto r = n.Nums("rect", 4);
        if (!(r[2] > 0) || !(r[3] > 0)) n.At("rect").Fail("width and depth must be greater than 0");
        // The description gives [x, z, width, depth]: [2, 1, 4, 3] becomes x 2..6 and z 1..4.
        return {r[0], r[1], r[0] + r[2], r[1] + r[3]};
    }
    void CheckUniquePart(const Node& n, const std::string& name) {
        // Rooms and staircases share one set of names, because the name is the key in _parts as
        // well as the mesh's file name; two alike would merge into one part.
        if (!_partNames.insert(name).second) n.At("name").Fail("a second room or staircase called '" + name + "'");
    }

    void ReadRooms() {
        auto rooms = _root.List("rooms");
        if (rooms.empty()) _root.Fail("a house needs at least one room in \"rooms\"");
        for (const Node& n : rooms) {
            n.Keys({"name", "floor", "rect", "tag", "floorMaterial", "wallMaterial", "ceilingMaterial", "ceiling", "area",
                    "openings", "lights", "furniture"});
            // Node has no default constructor, so a Room has to start out with its node.
            Room r{.node = n};
            r.name = n.Name("name");
            CheckUniquePart(n, r.name);
            r.floor = FloorIndex(n, "floor");
            r.rect = ReadRect(n);
            // Half a wall lies inside the rectangle on either side, so a room must be wider than
            // one full thickness to have any space left.
            if (std::min(r.rect.x1 - r.rect.x0, r.rect.z1 - r.rect.z0) <= _d.wallThickness + kEps)
                n.At("rect").Fail("no wider than its walls (" + Fmt(_d.wallThickness) + ")");
            r.tag = n.Text("tag", "Wood");
            if (std::none_of(std::begin(kFloorTags), std::end(kFloorTags), [&](const char* t) { return r.tag == t; }))
                n.At("tag").Fail("unknown floor tag '" + r.tag + "' (Wood, Carpet, Stone or Tiles)");
            r.floorMaterial = Material(n, "floorMaterial", _d.floorMaterials[r.tag]);
            r.wallMaterial = Material(n, "wallMaterial", _d.wallMaterial);
            r.ceilingMaterial = Material(n, "ceilingMaterial", _d.ceilingMaterial);
            const double height = _floors[static_cast<size_t>(r.floor)].height;
            // Without a ceiling of its own, a room is as high as its floor. A lower one makes
            // BuildRoom add a ceiling volume.
            r.ceiling = n.Positive("ceiling", height);
            if (r.ceiling > height + kEps)
                n.At("ceiling").Fail("higher than floor '" + _floors[static_cast<size_t>(r.floor)].name + "' (" + Fmt(height) + ")");
            r.area = n.Name("area", "");
            // Comparing with the rooms read so far is enough, since every pair is met when its
            // later room is read. Rooms on different floors may lie above each other.
            for (const Room& other : _rooms)
                if (other.floor == r.floor && other.rect.Overlaps(r.rect))
                    n.At("rect").Fail("overlaps room '" + other.name + "' (" + other.node.place() + ")");
            _rooms.push_back(std::move(r));
        }
        // Openings once every room is known, since a door must also fit the room across.
        for (size_t i = 0; i < _rooms.size(); ++i) ReadOpenings(static_cast<int>(i));
        for (const Room& r : _rooms) {
            for (const Node& n : r.node.List("lights")) ReadLight(r, n);
            for (const Node& n : r.node.List("furniture")) ReadFurniture(r, n);
        }
    }

    // Rooms with a side on the wall line through `side` of `room` that covers `at`.
    std::vector<int> RoomsOnLine(const Room& room, int side, double at) const {
        // The result includes `room` itself when `at` lies on its side. A room beyond the wall
        // matches with its opposite side: a south side at z = 4 lies on the same line as a north
        // side at z = 4. Where two rooms meet at `at`, both are returned.
        std::vector<int> out;
        double c = SideCoord(room.rect, side);
        for (size_t i = 0; i < _rooms.size(); ++i) {
            const Room& o = _rooms[i];
            if (o.floor != room.floor) continue;
            for (int s = 0; s < 4; ++s)
                if (SideAxis(s) == SideAxis(side) && std::fabs(SideCoord(o.rect, s) - c) < kEps &&
                    at > SideStart(o.rect, s) - kEps && at < SideEnd(o.rect, s) + kEps)
                    out.push_back(static_cast<int>(i));
        }
        return out;
    }

    void ReadOpenings(int index) {
        Room& r = _rooms[static_cast<size_t>(index)];
        const double t = _d.wallThickness;
        for (const Node& n : r.node.List("openings")) {
            n.Keys({"kind", "side", "at", "width", "height", "sill"});
            Opening o{.node = n};
            std::string side = n.Text("side");
            auto it = std::find(std::begin(kSides), std::end(kSides), side);
            if (it == std::end(kSides)) n.At("side").Fail("unknown side '" + side + "' (north, south, east or west)");
            o.side = static_cast<int>(it - std::begin(kSides));
            std::string kind = n.Text("kind", "door");
            double width, height = 0, sill = 0;
            if (kind == "door") {
                width = n.Positive("width", _d.doorWidth);
                height = n.Positive("height", _d.doorHeight);
            } else if (kind == "window") {
                width = n.Positive("width", _d.windowWidth);
                height = n.Positive("height", _d.windowHeight);
                sill = n.Num("sill", _d.windowSill);
                if (sill < 0) n.At("sill").Fail("must not be below 0");
            } else if (kind == "passage") {
                width = n.Positive("width", _d.doorWidth);
                if (n.Has("height") || n.Has("sill")) n.Fail("a passage is as high as the ceilings beside it: no height or sill");
            } else {
                n.At("kind").Fail("unknown kind '" + kind + "' (door, window or passage)");
            }
            const double length = SideEnd(r.rect, o.side) - SideStart(r.rect, o.side);
            // `at` is the middle of the opening, measured from the end of the side with the lower
            // coordinate. The limits keep half a wall clear at each corner: on a side 4 long with
            // walls 0.2 thick, a door 1.6 wide may have its middle from 0.9 to 3.1.
            double at = n.Num("at");
            double a = at - width / 2, b = at + width / 2;
            if (a < t / 2 - kEps || b > length - t / 2 + kEps)
                n.Fail("door outside a wall: it spans " + Fmt(a) + " to " + Fmt(b) + " along the " + side + " side, whose wall runs " +
                       Fmt(t / 2) + " to " + Fmt(length - t / 2));
            // From here on the interval is in world coordinates, so openings written by the rooms
            // on either side of a wall can be sorted and compared together in BuildLine.
            o.a = SideStart(r.rect, o.side) + a;
            o.b = SideStart(r.rect, o.side) + b;
            // It must fit under the ceilings on both sides of the wall.
            double lowest = r.ceiling;
            std::string lowestRoom = r.name;
            for (int other : RoomsOnLine(r, o.side, (o.a + o.b) / 2)) {
                const Room& q = _rooms[static_cast<size_t>(other)];
                if (q.ceiling < lowest) {
                    lowest = q.ceiling;
                    lowestRoom = q.name;
                }
            }
            o.sill = sill;
            // A passage takes the lower ceiling as its top and so passes the next check. A default
            // window ends at 0.9 + 1.2 = 2.1.
            o.top = kind == "passage" ? lowest : sill + height;
            if (o.top > lowest + kEps)
                n.Fail("taller than the ceiling of room '" + lowestRoom + "' (" + Fmt(o.top) + " above the floor, the ceiling at " +
                       Fmt(lowest) + ")");
            r.openings.push_back(o);
        }
    }

    // Room-relative [x, y, z] → world, refused outside the room's plan.
    std::array<double, 3> Local(const Room& r, const Node& n, const char* key) const {
        auto p = n.Nums(key, 3);
        // Positions count from the room's corner with the lowest x and z. Only these two are held
        // against the plan; the height is added to the floor's elevation as given.
        double x = r.rect.x0 + p[0], z = r.rect.z0 + p[2];
        if (!r.rect.Contains(x, z))
            n.At(key).Fail("outside its room (the room is " + Fmt(r.rect.x1 - r.rect.x0) + " by " + Fmt(r.rect.z1 - r.rect.z0) + ")");
        return {x, _floors[static_cast<size_t>(r.floor)].elevation + p[1], z};
    }

    void ReadLight(const Room& r, const Node& n) {
        n.Keys({"name", "at", "color", "intensity", "range", "flicker"});
        ojson light = {{"type", "Light"}, {"lightType", "Point"}};
        if (n.Has("color")) {
            const json& c = n.At("color").value();
            bool ok = c.is_string() || (c.is_array() && (c.size() == 3 || c.size() == 4) &&
                                        std::all_of(c.begin(), c.end(), [](const json& e) { return e.is_number(); }));
            if (!ok) n.At("color").Fail("must be \"#rrggbb\" or a list of 3 or 4 numbers");
            // Printing and parsing again converts from plain json to the ordered type used for
            // output. Wiring and Emit do the same for what they pass through.
            light["color"] = ojson::parse(c.dump());
        }
        light["intensity"] = Round(n.Positive("intensity", 1));
        light["range"] = Round(n.Positive("range", 5));
        ojson components = ojson::array({light});
        if (n.Has("flicker")) {
            Node f = n.At("flicker");
            f.Keys({"minIntensity", "maxIntensity", "speed", "dropoutChance", "seed"});
            ojson fl = {{"type", "LightFlicker"}};
            // Fields left out of the description are left out of the component too; no defaults
            // are filled in here.
            for (const char* k : {"minIntensity", "maxIntensity", "speed", "dropoutChance", "seed"})
                if (f.Has(k)) fl[k] = Round(f.Num(k));
            components.push_back(fl);
        }
        auto p = Local(r, n, "at");
        Placed(r).push_back({{"name", n.Name("name", "Light")}, {"position", Vec(p[0], p[1], p[2])}, {"components", components}});
    }

    void ReadFurniture(const Room& r, const Node& n) {
        n.Keys({"template", "name", "at", "yaw", "id", "active", "components", "overrides"});
        std::string t = n.Name("template");
        CheckAsset(n.At("template"), "prefabs", t, "template");
        auto p = Local(r, n, "at");
        ojson o = {{"template", "Prefabs/" + t}};
        if (n.Has("name")) o["name"] = n.Name("name");
        o["position"] = Vec(p[0], p[1], p[2]);
        if (n.Has("yaw")) o["rotation"] = Vec(0, n.Num("yaw"), 0);
        Wiring(n, o);
        Placed(r).push_back(o);
    }

    // How a placed template is wired into the scene, passed to the scene as written (the
    // scene loader checks it): an `id` other objects refer to, whether it starts `active`,
    // extra `components` and `overrides` of the template's own components' fields.
    void Wiring(const Node& n, ojson& o) {
        if (n.Has("id")) o["id"] = n.Name("id");
        if (n.Has("active")) {
            if (!n.At("active").value().is_boolean()) n.At("active").Fail("must be true or false");
            o["active"] = n.At("active").value().get<bool>();
        }
        for (const char* key : {"components", "overrides"}) {
            if (!n.Has(key)) continue;
            const json& v = n.At(key).value();
            if (!v.is_array()) n.At(key).Fail("must be a list of records with a \"type\"");
            for (const json& c : v)
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    n.At(key).Fail("must be a list of records with a \"type\"");
            o[key] = ojson::parse(v.dump());
        }
    }
    // Room names are unique, so the name alone is the key. The first use creates the list, and
    // Emit appends it to the room's children after the walls and floors.
    std::vector<ojson>& Placed(const Room& r) { return _placed[r.name]; }

    // Objects of the whole scene that stand nowhere in particular (the audio manager, the HUD,
    // the game's managers): templates at the root, in the order listed.
    void SceneTemplates() {
        for (const Node& n : _root.List("templates")) {
            n.Keys({"template", "name", "id", "active", "components", "overrides"});
            std::string t = n.Name("template");
            CheckAsset(n.At("template"), "prefabs", t, "template");
            ojson o = {{"template", "Prefabs/" + t}};
            if (n.Has("name")) o["name"] = n.Name("name");
            Wiring(n, o);
            _points.push_back(o);
        }
    }

    void ReadStairs() {
        for (const Node& n : _root.List("stairs")) {
            n.Keys({"name", "from", "to", "rect", "up", "tag", "material", "rails"});
            Stairs s{.node = n};
            s.name = n.Name("name");
            CheckUniquePart(n, s.name);
            s.from = FloorIndex(n, "from");
            std::string to = n.Text("to");
            // Looked up with FindFloor rather than FloorIndex so that the message can speak of the
            // stairs.
            s.to = FindFloor(to);
            if (s.to < 0) n.At("to").Fail("stairs reach no floor: there is no floor '" + to + "'");
            const Floor& lo = _floors[static_cast<size_t>(s.from)];
            const Floor& hi = _floors[static_cast<size_t>(s.to)];
            if (hi.elevation <= lo.elevation + kEps) n.At("to").Fail("stairs reach no floor: '" + to + "' is not above '" + lo.name + "'");
            s.rect = ReadRect(n);
            std::string up = n.Text("up");
            auto it = std::find(std::begin(kSides), std::end(kSides), up);
            if (it == std::end(kSides)) n.At("up").Fail("unknown side '" + up + "' (north, south, east or west)");
            s.up = static_cast<int>(it - std::begin(kSides));
            s.tag = n.Text("tag", "Wood");
            if (std::none_of(std::begin(kFloorTags), std::end(kFloorTags), [&](const char* t) { return s.tag == t; }))
                n.At("tag").Fail("unknown floor tag '" + s.tag + "' (Wood, Carpet, Stone or Tiles)");
            s.material = Material(n, "material", _d.stairMaterial);
            s.rails = n.Bool("rails", true);

            const double rise = hi.elevation - lo.elevation;
            // The length counts along the climb: the x extent for west and east, the z extent for
            // south and north.
            const double length = SideAxis(s.up) == 1 ? s.rect.x1 - s.rect.x0 : s.rect.z1 - s.rect.z0;
            // At 45 degrees the length equals the rise, so stairs must be at least as long as they
            // are high. A rise of 2.9 over 4 gives about 36 degrees.
            const double slope = std::atan2(rise, length) * 180.0 / 3.14159265358979323846;
            if (slope > kMaxStairSlope + kEps)
                n.At("rect").Fail("too steep: " + Fmt(rise) + " up over " + Fmt(length) + " (" + Fmt(slope) + " degrees, " +
                                  Fmt(kMaxStairSlope) + " at most)");
            // The whole footprint must lie in one room, because VisibilityOf later looks up a
            // single room below the stairs by the footprint's centre.
            if (std::none_of(_rooms.begin(), _rooms.end(), [&](const Room& r) { return r.floor == s.from && r.rect.Contains(s.rect); }))
                n.At("rect").Fail("the stairs do not stand inside one room of floor '" + lo.name + "'");
            auto [bx, bz] = EndPoint(s, false);
            if (RoomAt(s.from, bx, bz) < 0)
                n.Fail("nothing to step from at the foot of the stairs (" + Fmt(bx) + ", " + Fmt(bz) + ") on floor '" + lo.name + "'");
            _stairs.push_back(s);
        }
        // The tops are checked once every staircase has cut its hole.
        for (const Stairs& s : _stairs) {
            auto [tx, tz] = EndPoint(s, true);
            const auto x = tx, z = tz;  // (clang 14 cannot capture a structured binding)
            // A top that lies in a room's plan may still hang over the hole of another staircase
            // arriving on the same floor, where there is nothing to stand on.
            bool inHole = std::any_of(_stairs.begin(), _stairs.end(),
                                      [&](const Stairs& o) { return o.to == s.to && o.rect.Contains(x, z); });
            if (RoomAt(s.to, tx, tz) < 0 || inHole)
                s.node.Fail("stairs reach no floor: no room of floor '" + _floors[static_cast<size_t>(s.to)].name + "' at the top (" +
                            Fmt(tx) + ", " + Fmt(tz) + ")");
        }
    }
    // The middle of the bottom (or top) edge, a short step beyond it.
    std::pair<double, double> EndPoint(const Stairs& s, bool top) const {
        // The foot is on the side opposite the climb. For stairs up to the north with z 2..6, the
        // top point lies at z = 6 + 0.3 = 6.3 and the foot point at 2 - 0.3 = 1.7, both at the
        // middle in x.
        int side = top ? s.up : (s.up ^ 1);
        double mid = (SideStart(s.rect, side) + SideEnd(s.rect, side)) / 2;
        double edge = SideCoord(s.rect, side) + ((side & 1) ? kProbe : -kProbe);
        return SideAxis(side) == 0 ? std::pair{mid, edge} : std::pair{edge, mid};
    }
    int RoomAt(int floor, double x, double z) const {
        // A point on the edge between two rooms lies in both; the one listed first is returned.
        for (size_t i = 0; i < _rooms.size(); ++i)
            if (_rooms[i].floor == floor && _rooms[i].rect.Contains(x, z)) return static_cast<int>(i);
        return -1;
    }

    // --- walls ---

    void CollectWalls() {
        // The coordinate enters the key in whole tenths of a millimetre, so two rooms whose sides
        // differ by float noise still meet on one line: 4 and 4.0000001 both give 40000. The map's
        // order also fixes the order of the walls in the output.
        std::map<std::tuple<int, int, long long>, Line> lines;
        for (size_t i = 0; i < _rooms.size(); ++i) {
            const Room& r = _rooms[i];
            for (int side = 0; side < 4; ++side) {
                double c = SideCoord(r.rect, side);
                Line& l = lines[{r.floor, SideAxis(side), std::llround(c * 10000.0)}];
                l.floor = r.floor;
                l.axis = SideAxis(side);
                l.c = c;
                l.sources.push_back({SideStart(r.rect, side), SideEnd(r.rect, side), static_cast<int>(i)});
                for (const Opening& o : r.openings)
                    if (o.side == side) l.openings.push_back(&o);
            }
        }
        for (auto& [key, line] : lines) {
            (void)key;
            _lines.push_back(std::move(line));
        }
    }

    // Lays the wall pieces of one line into the rooms' meshes and colliders.
    void BuildLine(const Line& line) {
        const double t = _d.wallThickness;
        const Floor& f = _floors[static_cast<size_t>(line.floor)];
        // Copied, because the line is const and both lists have to be sorted by their start for
        // the sweep below.
        auto sources = line.sources;
        std::sort(sources.begin(), sources.end(), [](const Line::Source& x, const Line::Source& y) { return x.a < y.a; });
        auto openings = line.openings;
        std::sort(openings.begin(), openings.end(), [](const Opening* x, const Opening* y) { return x->a < y->a; });
        // After sorting, comparing neighbours finds any overlap. This also catches a door written
        // by both rooms of a wall: an opening belongs in the description of one of them only.
        for (size_t i = 1; i < openings.size(); ++i)
            if (openings[i]->a < openings[i - 1]->b - kEps)
                openings[i]->node.Fail("overlaps opening " + openings[i - 1]->node.place() + " in the same wall");

        // Walls along x reach over the corners; walls along z stop at them.
        const double ext = line.axis == 0 ? t / 2 : 0;
        auto piece = [&](double p, double q, double y0, double y1, unsigned faces) {
            // Drops pieces without size, so the callers need no special cases: the part under a
            // door, whose sill is 0, or the lintel of a passage as high as the floor.
            if (q - p < kEps || y1 - y0 < kEps) return;
            Box b = line.axis == 0 ? Box{p, f.elevation + y0, line.c - t / 2, q, f.elevation + y1, line.c + t / 2}
                                   : Box{line.c - t / 2, f.elevation + y0, p, line.c + t / 2, f.elevation + y1, q};
            // The first room along the line that covers the piece's middle owns it.
            double mid = std::clamp((p + q) / 2, sources.front().a, sources.back().b);
            int owner = -1;
            // Rooms on both sides may cover the piece. The one with the lowest index, that is the
            // one listed first in the description, gets it, so a shared wall is built once, with
            // that room's wall material on both faces.
            for (const auto& s : sources)
                if (mid > s.a - kEps && mid < s.b + kEps && (owner < 0 || s.room < owner)) owner = s.room;
            if (owner < 0) owner = sources.front().room;
            const Room& r = _rooms[static_cast<size_t>(owner)];
            AddStatic(r.name, "Wall", b, faces, r.wallMaterial, "Untagged");
        };
        // Not reset for each run of wall: runs and openings are both sorted, so openings used up
        // by one run lie before the next.
        size_t next = 0;
        for (size_t i = 0; i < sources.size();) {
            double a = sources[i].a, b = sources[i].b;
            size_t j = i + 1;
            // Joins sides that touch or overlap into one run of wall. Sides 0..4 and 4..7 with a
            // room across at 0..5 make a single run 0..7, while a side starting at 9 begins a new
            // one.
            for (; j < sources.size() && sources[j].a < b + kEps; ++j) b = std::max(b, sources[j].b);
            double cursor = a - ext;
            const unsigned sides = kAll & ~(kUp | kDown);
            // Walks the run from opening to opening. For a run 0..7 along x with walls 0.2 thick,
            // a floor 2.6 high and a door at 1..2.6 that is 2.3 high, the pieces are -0.1..1 at
            // full height, the lintel over 1..2.6 from 2.3 to 2.6, and after the loop 2.6..7.1.
            for (; next < openings.size() && openings[next]->a < b; ++next) {
                const Opening& o = *openings[next];
                piece(cursor, o.a, 0, f.height, sides);
                piece(o.a, o.b, o.top, f.height, kAll & ~kUp);  // the lintel's underside shows
                piece(o.a, o.b, 0, o.sill, kAll & ~kDown);      // and a window sill's top
                cursor = o.b;
            }
            piece(cursor, b + ext, 0, f.height, sides);
            i = j;
        }
    }

    // --- output ---

    struct Part {
        MeshBuilder mesh;
        std::vector<ojson> children;
        std::map<std::string, int> counts;
    };

    void AddStatic(const std::string& part, const std::string& name, const Box& b, unsigned faces, const std::string& material,
                   const std::string& tag) {
        Part& p = _parts[part];
        p.mesh.AddBox(b, faces, material);
        // Numbers repeated names from the second on: Wall, Wall2, Wall3.
        int n = p.counts[name]++;
        ojson o = {{"name", n == 0 ? name : name + std::to_string(n + 1)}};
        if (tag != "Untagged") o["tag"] = tag;
        o["static"] = true;
        // The object sits at the box's middle, so the collider needs no offset. It is the full box
        // whatever `faces` says, since the mask affects drawing only. The object has no renderer
        // of its own; its faces are in the part's mesh.
        o["position"] = Vec((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, (b.z0 + b.z1) / 2);
        o["components"] = ojson::array({{{"type", "BoxCollider"}, {"size", Vec(b.x1 - b.x0, b.y1 - b.y0, b.z1 - b.z0)}}});
        p.children.push_back(o);
    }

    ojson PartObject(const std::string& part) {
        Part& p = _parts[part];
        ojson o = {{"name", part}};
        // The vertices are in world coordinates, so the part's object gets no position. Besides
        // returning the object, this adds the mesh to the result's files, so it must be called
        // once per part, after all of the part's boxes are in.
        if (!p.mesh.empty()) {
            ojson mats = ojson::array();
            for (const auto& m : p.mesh.materials()) mats.push_back("Materials/" + m);
            o["components"] = ojson::array({{{"type", "MeshFilter"}, {"mesh", "Meshes/" + _name + "/" + part}},
                                            {{"type", "MeshRenderer"}, {"materials", mats}}});
            _result.files.push_back({"meshes/" + _name + "/" + part + ".json", p.mesh.ToText()});
        }
        o["children"] = p.children;
        return o;
    }

    void BuildRoom(const Room& r) {
        const Floor& f = _floors[static_cast<size_t>(r.floor)];
        std::vector<Rect> floor{r.rect}, ceiling{r.rect};
        for (const Stairs& s : _stairs) {
            // Cuts this staircase out of what earlier ones have left, so several holes in one room
            // add up. Subtract returns a rectangle the stairs do not touch unchanged.
            auto cut = [&](std::vector<Rect>& rects) {
                std::vector<Rect> out;
                for (const Rect& x : rects)
                    for (const Rect& y : Subtract(x, s.rect)) out.push_back(y);
                rects = out;
            };
            // Stairs pierce the floor of the storey where they arrive and the ceiling of the one
            // where they start.
            if (s.to == r.floor) cut(floor);
            if (s.from == r.floor) cut(ceiling);
        }
        // The slab hangs below the elevation, so its top is the walking surface; its underside is
        // not drawn.
        for (const Rect& x : floor)
            AddStatic(r.name, "Floor", {x.x0, f.elevation - _d.slab, x.z0, x.x1, f.elevation, x.z1}, kAll & ~kDown, r.floorMaterial, r.tag);
        const double c = f.elevation + r.ceiling;
        for (const Rect& x : ceiling)
            AddStatic(r.name, "Ceiling", {x.x0, c, x.z0, x.x1, c + _d.ceilingThickness, x.z1}, kAll & ~kUp, r.ceilingMaterial,
                      "Untagged");
        // Under a lowered ceiling, a volume the player's head sensor finds.
        if (r.ceiling < f.height - kEps) {
            // Half a thickness here, as in VisibilityOf and Emit, while in ReadOpenings and
            // BuildLine `t` is the whole. Taking off 2 * t leaves the space between the wall
            // faces.
            const double t = _d.wallThickness / 2;
            Part& p = _parts[r.name];
            p.children.push_back({{"name", "CeilingVolume"},
                                  {"tag", "Ceiling"},
                                  {"layer", "Ignore Raycast"},
                                  {"position", Vec((r.rect.x0 + r.rect.x1) / 2, f.elevation + r.ceiling / 2, (r.rect.z0 + r.rect.z1) / 2)},
                                  {"components", ojson::array({{{"type", "BoxCollider"},
                                                                {"isTrigger", true},
                                                                {"size", Vec(r.rect.x1 - r.rect.x0 - 2 * t, r.ceiling,
                                                                             r.rect.z1 - r.rect.z0 - 2 * t)}}})}});
        }
    }

    void BuildStairs(const Stairs& s) {
        const Floor& lo = _floors[static_cast<size_t>(s.from)];
        const Floor& hi = _floors[static_cast<size_t>(s.to)];
        const double rise = hi.elevation - lo.elevation;
        // The least number of steps that keeps each riser within the limit: a rise of 2.9 gives
        // 14.5, so 15 steps of about 0.193. The tolerance keeps a quotient a hair above a whole
        // number from adding a step.
        const int count = static_cast<int>(std::ceil(rise / kMaxRiser - kEps));
        const bool alongX = SideAxis(s.up) == 1;
        const double start = alongX ? s.rect.x0 : s.rect.z0, end = alongX ? s.rect.x1 : s.rect.z1;
        const bool rising = (s.up & 1) != 0;  // towards +x / +z
        const double run = (end - start) / count;
        // Each step is a solid box from the floor up (its collider), but the faces drawn are only
        // the ones that can be seen: the part of a riser above the step below it, and no back
        // face where the next step stands against it. Drawn whole, the risers stacked up to the
        // step count deep behind each other, and the software rasteriser shades every one of
        // them when it multisamples.
        const unsigned riser = alongX ? (rising ? kLeft : kRight) : (rising ? kBack : kForward);
        const unsigned back = alongX ? (rising ? kRight : kLeft) : (rising ? kForward : kBack);
        for (int k = 0; k < count; ++k) {
            // Step 0 is the lowest. Climbing towards the lower coordinate, it lies at the far end:
            // with x 0..3 and 15 steps, each 0.2 deep, the first covers 2.8..3.
            double p = rising ? start + k * run : end - (k + 1) * run;
            double q = p + run;
            double below = lo.elevation + rise * k / count, top = lo.elevation + rise * (k + 1) / count;
            Box b = alongX ? Box{p, lo.elevation, s.rect.z0, q, top, s.rect.z1} : Box{s.rect.x0, lo.elevation, p, s.rect.x1, top, q};
            unsigned faces = kAll & ~kDown;
            // The top step has no step standing against it, so it keeps its back face.
            if (k + 1 < count) faces &= ~back;
            // The first step's riser starts at the floor and is visible whole. Later ones are
            // drawn as a strip from the top of the step below to their own top.
            if (k > 0) {
                faces &= ~riser;
                Box face = b;
                face.y0 = below;
                // Goes straight to the mesh and not through AddStatic, because the whole step gets
                // its collider below; a second object for the strip would only repeat part of it.
                _parts[s.name].mesh.AddBox(face, riser, s.material);
            }
            AddStatic(s.name, "Step", b, faces, s.material, s.tag);
        }
        if (!s.rails) return;
        // Rails round the hole on the upper floor, except at the top where one walks off.
        for (int side = 0; side < 4; ++side) {
            // The side above the foot gets a rail as well, because on the upper floor that edge is
            // open to the drop.
            if (side == s.up || WallAlong(s.to, side, s.rect)) continue;
            double c = SideCoord(s.rect, side);
            double o0 = (side & 1) ? c : c - kRailThickness, o1 = o0 + kRailThickness;  // on the floor, not over the steps
            double a = SideStart(s.rect, side), b = SideEnd(s.rect, side);
            Box box = SideAxis(side) == 0 ? Box{a, hi.elevation, o0, b, hi.elevation + kRailHeight, o1}
                                          : Box{o0, hi.elevation, a, o1, hi.elevation + kRailHeight, b};
            AddStatic(s.name, "Rail", box, kAll, s.material, "Untagged");
        }
    }
    // True when a wall of `floor` runs along that side of the rectangle (a rail there is not needed).
    bool WallAlong(int floor, int side, const Rect& r) const {
        // A wall counts when its centre line is within half a thickness of the side, so the side
        // lies in the wall or on its face, and when it runs past the side's middle.
        double c = SideCoord(r, side);
        double mid = (SideStart(r, side) + SideEnd(r, side)) / 2;
        for (const Line& l : _lines)
            if (l.floor == floor && l.axis == SideAxis(side) && std::fabs(l.c - c) < _d.wallThickness / 2 + kEps)
                for (const auto& src : l.sources)
                    if (mid > src.a - kEps && mid < src.b + kEps) return true;
        return false;
    }

    void Point(const char* key, const char* name, bool respawn) {
        Node n = _root.At(key);
        // The respawn is a bare marker, so it takes fewer fields than the spawn.
        if (respawn) n.Keys({"room", "at", "yaw"});
        else n.Keys({"room", "at", "yaw", "pitch", "camera", "template"});
        std::string roomName = n.Text("room");
        auto it = std::find_if(_rooms.begin(), _rooms.end(), [&](const Room& r) { return r.name == roomName; });
        if (it == _rooms.end()) n.At("room").Fail("unknown room '" + roomName + "'");
        auto p = Local(*it, n, "at");
        double yaw = n.Num("yaw", 0);
        ojson o = {{"name", name}};
        if (respawn) o["tag"] = "Respawn";
        o["position"] = Vec(p[0], p[1], p[2]);
        o["rotation"] = Vec(0, yaw, 0);
        _points.push_back(o);
        if (!respawn && n.Has("template")) {
            // Whoever walks the house (the player rig) stands at the spawn point.
            if (n.Bool("camera", false)) n.At("camera").Fail("a spawn with a template brings its own view");
            std::string t = n.Name("template");
            CheckAsset(n.At("template"), "prefabs", t, "template");
            _points.push_back({{"template", "Prefabs/" + t}, {"position", Vec(p[0], p[1], p[2])}, {"rotation", Vec(0, yaw, 0)}});
        }
        // A template together with `camera` has already failed above, so the scene gets one or the
        // other. The pitch is used here alone; the spawn point itself turns only by its yaw.
        if (!respawn && n.Bool("camera", false)) {
            // A stand-in view from the spawn point until the scene has a player.
            _points.push_back({{"name", "PlayerCamera"},
                               {"tag", "MainCamera"},
                               {"position", Vec(p[0], p[1] + kEyeHeight, p[2])},
                               {"rotation", Vec(n.Num("pitch", 0), yaw, 0)},
                               {"components", ojson::array({{{"type", "Camera"},
                                                             {"fieldOfView", 60},
                                                             {"nearClipPlane", 0.05},
                                                             {"farClipPlane", 60},
                                                             {"backgroundColor", ojson::array({0, 0, 0, 1})}}})}});
        }
    }

    // --- drawing by rooms: each room's box, its portals and the rooms it shares a wall with ---

    std::string RoomPath(const Room& r) const { return _floors[static_cast<size_t>(r.floor)].name + "/" + r.name; }

    ojson VisibilityOf(const Room& r) const {
        const Floor& f = _floors[static_cast<size_t>(r.floor)];
        const double t = _d.wallThickness / 2;
        // The box takes in the slab below and the ceiling board above, and its size below adds
        // half a wall on each side.
        const double y0 = f.elevation - _d.slab, y1 = f.elevation + r.ceiling + _d.ceilingThickness;
        ojson portals = ojson::array(), neighbours = ojson::array();
        auto portal = [&](const Room& to, double x0, double y0p, double z0, double x1, double y1p, double z1) {
            portals.push_back({{"to", RoomPath(to)},
                               {"center", Vec((x0 + x1) / 2, (y0p + y1p) / 2, (z0 + z1) / 2)},
                               {"size", Vec(x1 - x0, y1p - y0p, z1 - z0)}});
        };
        // Openings written on either room of a wall.
        for (size_t i = 0; i < _rooms.size(); ++i) {
            const Room& q = _rooms[i];
            if (q.floor != r.floor) continue;
            for (const Opening& o : q.openings) {
                const double mid = (o.a + o.b) / 2;
                std::vector<const Room*> across;
                // For this room's own opening, the portal leads to the other rooms at that point
                // of the wall. For another room's opening it leads back to that room, provided
                // this one lies on the line there. An outside door or window finds nobody across
                // and gets no portal.
                if (&q == &r) {
                    for (int k : RoomsOnLine(q, o.side, mid))
                        if (&_rooms[static_cast<size_t>(k)] != &r) across.push_back(&_rooms[static_cast<size_t>(k)]);
                } else {
                    for (int k : RoomsOnLine(q, o.side, mid))
                        if (&_rooms[static_cast<size_t>(k)] == &r) across.push_back(&q);
                }
                // The portal sticks out 5 cm past each face of the wall: with a wall 0.2 thick it
                // is 0.3 deep.
                const double c = SideCoord(q.rect, o.side), d = t + 0.05;
                for (const Room* to : across) {
                    if (SideAxis(o.side) == 0) portal(*to, o.a, f.elevation + o.sill, c - d, o.b, f.elevation + o.top, c + d);
                    else portal(*to, c - d, f.elevation + o.sill, o.a, c + d, f.elevation + o.top, o.b);
                }
            }
        }
        // Stair holes join the room below and the room above.
        for (const Stairs& s : _stairs) {
            const Floor& lo = _floors[static_cast<size_t>(s.from)];
            const Floor& hi = _floors[static_cast<size_t>(s.to)];
            const double cx = (s.rect.x0 + s.rect.x1) / 2, cz = (s.rect.z0 + s.rect.z1) / 2;
            // The centre of the footprint picks the rooms on both floors. With no room over it
            // above, the stairs give no portal.
            const int below = RoomAt(s.from, cx, cz), above = RoomAt(s.to, cx, cz);
            if (below < 0 || above < 0) continue;
            const Room& b = _rooms[static_cast<size_t>(below)];
            const Room& a = _rooms[static_cast<size_t>(above)];
            // Leads to the upper room when this is the lower one and the other way round; for
            // rooms the stairs do not join it stays null.
            const Room* to = &b == &r ? &a : &a == &r ? &b : nullptr;
            // Spans the gap between the storeys with 5 cm to spare at each end: a ceiling at 2.6
            // and an upper floor at 2.9 give 2.55 to 2.95.
            if (to) portal(*to, s.rect.x0, lo.elevation + b.ceiling - 0.05, s.rect.z0, s.rect.x1, hi.elevation + 0.05, s.rect.z1);
        }
        // Rooms whose walls touch this room's: one of the two owns the wall between them.
        for (const Room& q : _rooms) {
            if (&q == &r || q.floor != r.floor) continue;
            // Two rooms must share a stretch of edge. Those that meet only at a corner have a
            // common length of 0 and are left out.
            const bool touchX = (std::fabs(q.rect.x0 - r.rect.x1) < kEps || std::fabs(q.rect.x1 - r.rect.x0) < kEps) &&
                                std::min(q.rect.z1, r.rect.z1) - std::max(q.rect.z0, r.rect.z0) > kEps;
            const bool touchZ = (std::fabs(q.rect.z0 - r.rect.z1) < kEps || std::fabs(q.rect.z1 - r.rect.z0) < kEps) &&
                                std::min(q.rect.x1, r.rect.x1) - std::max(q.rect.x0, r.rect.x0) > kEps;
            if (touchX || touchZ) neighbours.push_back(RoomPath(q));
        }
        return {{"type", "VisibilityRoom"},
                {"center", Vec((r.rect.x0 + r.rect.x1) / 2, (y0 + y1) / 2, (r.rect.z0 + r.rect.z1) / 2)},
                {"size", Vec(r.rect.x1 - r.rect.x0 + 2 * t, y1 - y0, r.rect.z1 - r.rect.z0 + 2 * t)},
                {"portals", portals},
                {"neighbours", neighbours}};
    }

    BuildResult Emit() {
        _result.sceneName = _name;
        // Holds the first place for the scene, whose text is filled in at the end; PartObject
        // appends the mesh files behind it in the meantime.
        _result.files.push_back({"scenes/" + _name + ".json", ""});
        // All boxes must be laid before the first PartObject call below, which turns a part into
        // finished text. The order of the three loops also decides the order of children and
        // sub-meshes in a part.
        for (const Room& r : _rooms) BuildRoom(r);
        for (const Line& l : _lines) BuildLine(l);
        for (const Stairs& s : _stairs) BuildStairs(s);
        if (_root.Has("spawn")) Point("spawn", "PlayerSpawn", false);
        if (_root.Has("respawn")) Point("respawn", "Respawn", true);
        SceneTemplates();

        ojson scene;
        if (_root.Has("settings")) {
            Node s = _root.At("settings");
            if (!s.value().is_object()) s.Fail("must be a record");
            scene["settings"] = ojson::parse(s.value().dump());
        }
        ojson objects = ojson::array();
        for (size_t fi = 0; fi < _floors.size(); ++fi) {
            ojson floor = {{"name", _floors[fi].name}, {"children", ojson::array()}};
            for (const Room& r : _rooms) {
                if (r.floor != static_cast<int>(fi)) continue;
                // Lights and furniture come after the room's own floors, ceilings and walls.
                for (auto& o : _placed[r.name]) _parts[r.name].children.push_back(o);
                ojson room = PartObject(r.name);
                // PartObject leaves out the component list when a part has no mesh, but every room
                // needs one for its visibility data.
                if (!room.contains("components")) room["components"] = ojson::array();
                room["components"].push_back(VisibilityOf(r));
                floor["children"].push_back(room);
            }
            // Stairs are filed under the floor they start from.
            for (const Stairs& s : _stairs)
                if (s.from == static_cast<int>(fi)) floor["children"].push_back(PartObject(s.name));
            objects.push_back(floor);
        }
        // Named areas: one trigger box per room of the area, read by the game's map code.
        std::vector<std::string> areaOrder;
        // The map would sort the areas by name; areaOrder keeps them in the order the rooms first
        // mention them.
        std::map<std::string, ojson> areas;
        for (const Room& r : _rooms) {
            if (r.area.empty()) continue;
            if (!areas.count(r.area)) {
                areaOrder.push_back(r.area);
                areas[r.area] = {{"name", r.area}, {"layer", "Ignore Raycast"}, {"components", ojson::array()}};
            }
            const Floor& f = _floors[static_cast<size_t>(r.floor)];
            const double t = _d.wallThickness / 2;
            // The area object has no position, so the box centres are world coordinates and one
            // area may span several rooms and floors. The boxes have the floor's full height, even
            // in a room with a lowered ceiling.
            areas[r.area]["components"].push_back(
                {{"type", "BoxCollider"},
                 {"isTrigger", true},
                 {"center", Vec((r.rect.x0 + r.rect.x1) / 2, f.elevation + f.height / 2, (r.rect.z0 + r.rect.z1) / 2)},
                 {"size", Vec(r.rect.x1 - r.rect.x0 - 2 * t, f.height, r.rect.z1 - r.rect.z0 - 2 * t)}});
        }
        if (!areaOrder.empty()) {
            ojson parent = {{"name", "Areas"}, {"children", ojson::array()}};
            for (const auto& a : areaOrder) parent["children"].push_back(areas[a]);
            objects.push_back(parent);
        }
        for (auto& p : _points) objects.push_back(p);
        scene["objects"] = objects;
        // The scene is the entry reserved at the start, hence front().
        _result.files.front().text = scene.dump(1) + "\n";
        // A member is not moved by a plain return, so the move is spelt out to avoid copying all
        // the texts. It leaves _result emptied.
        return std::move(_result);
    }

    std::string _file, _name;
    BuildOptions _options;
    Node _root;
    Defaults _d;
    std::vector<Floor> _floors;
    std::vector<Room> _rooms;
    std::vector<Stairs> _stairs;
    std::vector<Line> _lines;
    std::map<std::string, Part> _parts;
    std::map<std::string, std::vector<ojson>> _placed;
    std::set<std::string> _partNames;
    std::vector<ojson> _points;
    BuildResult _result;
};

}  // namespace

BuildResult Build(std::string_view text, const std::string& file, const BuildOptions& options) {
    // The scene is named after the description: Manor.json gives scenes/Manor.json and the folder
    // meshes/Manor. The name also goes into the mesh references inside the scene.
    std::string name = std::filesystem::path(file).stem().string();
    if (!IsName(name)) throw HouseError(file + ": the file name must be a scene name (letters, digits, '_' and '-')");
    json doc;
    try {
        // The engine's reader: it refuses nesting deep enough to overflow the stack of code
        // that walks the document (dump() of the settings), and names line and column.
        doc = JsonReader::Parse(text, file);
    } catch (const JsonError& e) {  // "file:line:column: reason"
        // Passed on as HouseError, so callers handle syntax errors and mistakes in the content
        // alike.
        throw HouseError(e.what());
    }
    HouseBuilder builder(doc, file, name, options);
    return builder.Run();
}

void Write(const BuildResult& result, const std::filesystem::path& outRoot) {
    // The scene name was checked to be a plain name, so these folders stay under outRoot.
    std::filesystem::path meshes = outRoot / "meshes" / result.sceneName;
    std::filesystem::create_directories(meshes);
    std::filesystem::create_directories(outRoot / "scenes");
    std::set<std::filesystem::path> written;
    for (const auto& f : result.files) {
        std::filesystem::path out = outRoot / f.path;
        // Written under a temporary name and then renamed, so a write that fails leaves the
        // earlier file in place rather than a half-written one.
        std::filesystem::path tmp = out.string() + ".part";
        {
            // The braces close the stream before the rename, which Windows may refuse while the
            // file is open.
            std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
            o.write(f.text.data(), static_cast<std::streamsize>(f.text.size()));
            o.flush();
            if (!o) throw std::runtime_error(tmp.string() + ": cannot write");
        }
        std::filesystem::rename(tmp, out);
        // Paths compare element by element, so this one equals the entry the directory loop yields
        // even where the separators differ. That match is what keeps the new meshes from being
        // removed below.
        written.insert(out);
    }
    // Meshes of rooms that no longer exist would only mislead.
    for (const auto& e : std::filesystem::directory_iterator(meshes))
        if (e.path().extension() == ".json" && !written.count(e.path())) std::filesystem::remove(e.path());
}

}  // namespace exposure::house
