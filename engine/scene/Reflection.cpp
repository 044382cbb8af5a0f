/*
 * Holds the component type registry, a read-only view of JSON values, the error and reference
 * handling of scene loading, the typed value readers and the asset cache. A reader checks the kind
 * of a Value, converts it, and otherwise fails through LoadContext, which puts the file, object
 * and field in front of the message. References to objects are queued while loading and resolved
 * by ResolveReferences, which needs the ids and roots to be known by then. Registry, loader table
 * and cache are function-local statics shared by the whole program.
 */
#include "Reflection.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <mutex>

#include "engine/core/Log.h"

namespace exposure {

using json = nlohmann::json;

namespace {
// A Value only points into the parsed document, so the document must outlive every Value taken
// from it.
const json& J(const void* p) { return *static_cast<const json*>(p); }

// A function-local static exists from the first call, so types can register during static
// initialisation in any order. std::less<> allows lookup by string_view without building a string.
std::map<std::string, TypeInfo*, std::less<>>& Types() {
    static std::map<std::string, TypeInfo*, std::less<>> t;
    return t;
}
}  // namespace

// --- registry ----------------------------------------------------------------------------

void Registry::Add(TypeInfo& info) {
    auto& t = Types();
    auto it = t.find(info.name);
    // Registering the same TypeInfo again is harmless. For two different ones the clash is logged
    // and the later one replaces the earlier.
    if (it != t.end() && it->second != &info)
        Log::Error("two component types register the name '{}'", info.name);
    info.registered = true;
    t[info.name] = &info;
}

const TypeInfo* Registry::Find(std::string_view name) {
    auto& t = Types();
    auto it = t.find(name);
    return it == t.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::All() {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : Types()) out.push_back(t);
    return out;
}

// --- JSON view ---------------------------------------------------------------------------

Value::Kind Value::kind() const {
    const json& j = J(_j);
    switch (j.type()) {
        case json::value_t::null: return Kind::Null;
        case json::value_t::boolean: return Kind::Bool;
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return Kind::Number;
        case json::value_t::string: return Kind::String;
        case json::value_t::array: return Kind::Array;
        case json::value_t::object: return Kind::Object;
        // Kinds that JSON text cannot produce, such as binary, count as null.
        default: return Kind::Null;
    }
}
// Goes by how the number is stored: 3 is an integer, 3.0 is not, although ReadInt accepts both.
bool Value::isInteger() const { return J(_j).is_number_integer(); }
bool Value::AsBool() const { return J(_j).get<bool>(); }
double Value::AsNumber() const { return J(_j).get<double>(); }
int64_t Value::AsInteger() const { return J(_j).get<int64_t>(); }
std::string Value::AsString() const { return J(_j).get<std::string>(); }
size_t Value::size() const { return J(_j).size(); }
// Needs an array and i below size(), as the const access does no range check.
Value Value::operator[](size_t i) const { return Value(&J(_j)[i]); }
bool Value::Has(std::string_view key) const {
    const json& j = J(_j);
    return j.is_object() && j.find(key) != j.end();
}
// The key must be present, which Has can tell beforehand; a failed find has no element to point
// at.
Value Value::operator[](std::string_view key) const { return Value(&*J(_j).find(key)); }
// Names come in the sorted order nlohmann::json keeps, not in the order of the file.
std::vector<std::string> Value::Keys() const {
    std::vector<std::string> k;
    for (auto& [name, v] : J(_j).items()) k.push_back(name);
    return k;
}
std::string Value::Dump() const { return J(_j).dump(); }

// --- load context ------------------------------------------------------------------------

std::string LoadContext::Where() const {
    std::string w = _file;
    std::string objectPath, rest;
    // Entries starting with '/' are object names, the rest are fields. "/Room", "/Door", "Hinge",
    // "points", "[2]" give "object 'Room/Door': Hinge.points[2]": an index joins without a dot.
    for (const auto& p : _path) {
        if (!p.empty() && p[0] == '/') {
            objectPath += (objectPath.empty() ? "" : "/") + p.substr(1);
        } else {
            rest += (rest.empty() || p[0] == '[' ? "" : ".") + p;
        }
    }
    if (!objectPath.empty()) w += ": object '" + objectPath + "'";
    if (!rest.empty()) w += ": " + rest;
    return w;
}

void LoadContext::Fail(const std::string& what) const { throw SceneLoadError(Where() + ": " + what); }

void LoadContext::DeferReference(std::string key, Fixup fixup) {
    // Where() is taken now because the current path will have moved on by the time the reference
    // is resolved.
    _pending.push_back({std::move(key), Where(), std::move(fixup)});
}

void LoadContext::RegisterId(const std::string& id, GameObject* go) {
    // emplace does not overwrite, so a second use of an id is detected instead of redirecting
    // earlier references.
    if (!_ids.emplace(id, go).second) Fail("the id '" + id + "' is used twice");
}

// Ids are tried first, so an id wins over a path spelled the same. Returns null when neither
// matches.
GameObject* LoadContext::Resolve(const std::string& key) const {
    if (auto it = _ids.find(key); it != _ids.end()) return it->second;
    // A path of names from one of the roots.
    std::string_view k = key;
    if (!k.empty() && k.front() == '/') k.remove_prefix(1);
    auto slash = k.find('/');
    std::string_view first = k.substr(0, slash);
    // For "/Room/Door" the root must be named Room and "Door" is looked up below it. If that fails
    // the loop goes on, since several roots may share a name.
    for (GameObject* r : _roots) {
        if (r->name() != first) continue;
        if (slash == std::string_view::npos) return r;
        if (Transform* t = r->transform()->Find(k.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
}

void LoadContext::ResolveReferences() {
    // A fixup must not defer further references, as that would grow _pending while it is being
    // walked.
    for (auto& p : _pending) {
        GameObject* go = Resolve(p.key);
        if (!go) throw SceneLoadError(p.where + ": dangling reference '" + p.key + "' (no object with that id or path)");
        try {
            p.fixup(go);
        } catch (const SceneLoadError& e) {
            // Rethrown with the place where the reference was written, which the fixup's own
            // message does not include.
            throw SceneLoadError(p.where + ": reference '" + p.key + "': " + e.what());
        }
    }
    _pending.clear();
}

// --- value readers -----------------------------------------------------------------------

namespace detail {

namespace {
const char* KindName(Value::Kind k) {
    switch (k) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Bool: return "a boolean";
        case Value::Kind::Number: return "a number";
        case Value::Kind::String: return "text";
        case Value::Kind::Array: return "a list";
        case Value::Kind::Object: return "a record";
    }
    return "?";
}
[[noreturn]] void Expected(const Value& v, LoadContext& ctx, const std::string& what) {
    ctx.Fail("expected " + what + ", found " + KindName(v.kind()));
}
float Num(const Value& v, LoadContext& ctx) {
    if (!v.isNumber()) Expected(v, ctx, "a number");
    return static_cast<float>(v.AsNumber());
}
// Requires exactly n numbers, so out needs room for n and is completely filled on return. what is
// the wording used when the shape is wrong.
void Components(const Value& v, LoadContext& ctx, float* out, size_t n, const char* what) {
    if (!v.isArray() || v.size() != n) Expected(v, ctx, what);
    for (size_t i = 0; i < n; ++i) out[i] = Num(v[i], ctx);
}
}  // namespace

float ReadFloat(const Value& v, LoadContext& ctx) { return Num(v, ctx); }

// Accepts any number with a whole value, so 3.0 reads as 3 and 3.5 fails. Each stored form is
// checked against int64_t before the cast, since a value too large would otherwise change
// silently; then lo and hi are applied, both inclusive.
int64_t ReadInt(const Value& v, LoadContext& ctx, int64_t lo, int64_t hi) {
    if (!v.isNumber()) Expected(v, ctx, "a whole number");
    const json& j = J(v.raw());
    bool inRange = true;
    int64_t n = 0;
    if (j.is_number_unsigned()) {
        uint64_t u = j.get<uint64_t>();
        inRange = u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        if (inRange) n = static_cast<int64_t>(u);
    } else if (j.is_number_integer()) {
        n = j.get<int64_t>();
    } else {
        double d = j.get<double>();
        if (d != std::floor(d)) ctx.Fail("expected a whole number, found " + v.Dump());
        // 2^63 is exact in a double; anything at or past it cannot be an int64_t.
        inRange = d >= -9223372036854775808.0 && d < 9223372036854775808.0;
        if (inRange) n = static_cast<int64_t>(d);
    }
    if (!inRange || n < lo || n > hi)
        ctx.Fail("expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", found " +
                 v.Dump());
    return n;
}

bool ReadBool(const Value& v, LoadContext& ctx) {
    if (!v.isBool()) Expected(v, ctx, "true or false");
    return v.AsBool();
}

std::string ReadString(const Value& v, LoadContext& ctx) {
    if (!v.isString()) Expected(v, ctx, "text");
    return v.AsString();
}

Vector2 ReadVector2(const Value& v, LoadContext& ctx) {
    float c[2];
    Components(v, ctx, c, 2, "a list of 2 numbers");
    return {c[0], c[1]};
}

Vector3 ReadVector3(const Value& v, LoadContext& ctx) {
    float c[3];
    Components(v, ctx, c, 3, "a list of 3 numbers");
    return {c[0], c[1], c[2]};
}

Vector4 ReadVector4(const Value& v, LoadContext& ctx) {
    float c[4];
    Components(v, ctx, c, 4, "a list of 4 numbers");
    return {c[0], c[1], c[2], c[3]};
}

// The length decides the meaning: four numbers are a quaternion, normalised so that rounded values
// in the file still give a unit rotation, and three are Euler angles.
Quaternion ReadQuaternion(const Value& v, LoadContext& ctx) {
    if (v.isArray() && v.size() == 4) {
        float c[4];
        Components(v, ctx, c, 4, "");
        return Quaternion(c[0], c[1], c[2], c[3]).normalized();
    }
    if (!v.isArray() || v.size() != 3) Expected(v, ctx, "Euler angles [x, y, z] or a quaternion [x, y, z, w]");
    return Quaternion::Euler(ReadVector3(v, ctx));
}

Color ReadColor(const Value& v, LoadContext& ctx) {
    if (v.isString()) {
        auto c = Color::FromHex(v.AsString());
        if (!c) ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", found \"" + v.AsString() + "\"");
        return *c;
    }
    if (v.isArray() && v.size() == 3) {
        float c[3];
        Components(v, ctx, c, 3, "");
        // Three components leave out alpha, which then means opaque.
        return {c[0], c[1], c[2], 1.0f};
    }
    float c[4];
    Components(v, ctx, c, 4, "a colour [r, g, b, a] or \"#rrggbb\"");
    return {c[0], c[1], c[2], c[3]};
}

LayerMask ReadLayerMask(const Value& v, LoadContext& ctx) {
    // A mask is 32 bits; "every layer" may be written -1 or 4294967295.
    if (v.isNumber())
        return LayerMask(static_cast<int>(static_cast<uint32_t>(
            ReadInt(v, ctx, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max()))));
    // Turns one layer name into its bit. An unknown name fails the load here, whereas
    // LayerMask::GetMask ignores it.
    auto one = [&](const Value& n) {
        std::string name = ReadString(n, ctx);
        int l = LayerMask::NameToLayer(name);
        if (l < 0) ctx.Fail("unknown layer '" + name + "'");
        return 1 << l;
    };
    if (v.isString()) return LayerMask(one(v));
    if (!v.isArray()) Expected(v, ctx, "a layer mask (a number or a list of layer names)");
    int mask = 0;
    // With the default names, ["Water", "UI"] gives 16 | 32 = 48. An empty list gives 0, a mask
    // without layers.
    for (size_t i = 0; i < v.size(); ++i) mask |= one(v[i]);
    return LayerMask(mask);
}

// Takes an index or an exact name and returns the position in names, so that list must follow the
// enum's values from 0 without gaps.
int ReadEnum(const Value& v, LoadContext& ctx, const std::vector<std::string_view>& names) {
    if (v.isNumber()) {
        int64_t n = ReadInt(v, ctx);
        if (n < 0 || n >= static_cast<int64_t>(names.size()))
            ctx.Fail("enum value " + std::to_string(n) + " is out of range 0.." + std::to_string(names.size() - 1));
        return static_cast<int>(n);
    }
    std::string s = ReadString(v, ctx);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == s) return static_cast<int>(i);
    std::string list;
    for (auto n : names) list += (list.empty() ? "" : ", ") + std::string(n);
    ctx.Fail("unknown value '" + s + "' (one of: " + list + ")");
}

void RequireArray(const Value& v, LoadContext& ctx) {
    if (!v.isArray()) Expected(v, ctx, "a list");
}

void RequireObject(const Value& v, LoadContext& ctx) {
    if (!v.isObject()) Expected(v, ctx, "a record");
}

}  // namespace detail

// --- assets ------------------------------------------------------------------------------

namespace {
// Keyed by type and path, so one file loaded as two types has two entries. The cache shares
// ownership, which keeps an asset loaded until ClearCache.
struct AssetCache {
    std::mutex mutex;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> items;
};
AssetCache& Cache() {
    static AssetCache c;
    return c;
}
}  // namespace

std::unordered_map<std::type_index, Assets::RawLoader>& Assets::RawLoaders() {
    static std::unordered_map<std::type_index, RawLoader> l;
    return l;
}

std::shared_ptr<void> Assets::LoadRaw(std::type_index t, const std::string& path, std::string& error) {
    auto& cache = Cache();
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.items.find({t, path}); it != cache.items.end()) return it->second;
    }
    auto& loaders = RawLoaders();
    auto it = loaders.find(t);
    if (it == loaders.end()) {
        error = std::string("no loader for assets of type ") + t.name();
        return nullptr;
    }
    // The loader runs with the mutex released, so it can load further assets through this cache;
    // std::mutex cannot be locked twice by one thread.
    auto p = it->second(path, error);
    // Failures are not stored, so the next request for the same path tries again.
    if (p) {
        std::lock_guard lock(cache.mutex);
        cache.items[{t, path}] = p;
    }
    return p;
}

// Drops only the cache's share: assets still held elsewhere live on, and the next request loads a
// new copy.
void Assets::ClearCache() {
    auto& cache = Cache();
    std::lock_guard lock(cache.mutex);
    cache.items.clear();
}

}  // namespace exposure
