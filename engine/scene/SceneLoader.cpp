/*
 * Parses scene and template files and builds their objects into a Scene, in one go or a few roots
 * at a time. Builder creates an object, applies its keys, components and overrides, and then
 * recurses into its children; a template is built by an inner Builder with its own ids and
 * references but the same Expansion. References are resolved after the last root of a file exists.
 * Parsed templates are cached and built anew for each use, and Instantiate builds into a staging
 * scene before WorldScheduler takes the result live. Bad content throws while building;
 * Resources::Load and Instantiate log it and return null.
 */
#include "SceneLoader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>

#include "Layers.h"
#include "SceneManager.h"
#include "World.h"
#include "WorldScheduler.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace exposure {

using json = nlohmann::json;

namespace {

// The cast relies on ParseText, which puts a json behind the untyped pointer. The reference stays
// good as long as this ParsedFile or a copy of it keeps the document alive.
const json& Doc(const ParsedFile& f) { return *static_cast<const json*>(f.document.get()); }

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Has to match the keys BuildObject looks up: one that is handled there but absent here is
// refused, and so is a misspelt one.
const char* const kObjectKeys[] = {"id",       "name",     "tag",   "layer",      "active",    "static",
                                   "position", "rotation", "scale", "template",   "components", "children", "overrides"};

// Objects are built recursively, children and templates alike, so the nesting is bounded
// before it can exhaust the stack. One file's JSON depth limit already keeps a single file
// well below this; templates that use templates are what can add up.
constexpr int kMaxObjectDepth = 256;

// What every builder of one load shares: the templates being expanded, outermost first (a
// template that includes itself, directly or through others, would never end), and how deep
// the objects nest across all of them.
struct Expansion {
    struct Step {
        std::string path;  // resource path, for the message
        std::string file;  // the file it resolved to, which is what identifies it
    };
    // Holds the templates open at this moment, not those already finished, so two sibling objects
    // may use the same template without being taken for a cycle.
    std::vector<Step> templates;
    int depth = 0;
};

class Builder {
public:
    // The outermost builder uses its own Expansion; one made for a template is given that of its
    // user, so that cycles and depth are counted across files. A shared Expansion must outlive the
    // builder.
    Builder(World& world, Scene& scene, std::string file, Expansion* shared = nullptr)
        : _world(world), _scene(scene), _ctx(std::move(file)), _ex(shared ? *shared : _own) {}

    LoadContext& ctx() { return _ctx; }
    Expansion& expansion() { return _ex; }

    GameObject* BuildObject(const json& j, Transform* parent) {
        // Tested before the level is counted: 256 nested objects are accepted and the 257th fails.
        // Level gives the count back when the call ends, by return or by exception.
        if (_ex.depth >= kMaxObjectDepth)
            _ctx.Fail("objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        struct Level {
            int& depth;
            explicit Level(int& d) : depth(++d) {}
            ~Level() { --depth; }
        } level(_ex.depth);
        if (!j.is_object()) _ctx.Fail("an object must be a record");
        for (auto& [key, v] : j.items()) {
            (void)v;
            if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), key) == std::end(kObjectKeys))
                _ctx.Fail("unknown key '" + key + "' in an object");
        }
        std::string name = "GameObject";
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string()) _ctx.Fail("\"name\" must be text");
            name = it->get<std::string>();
        }
        GameObject* go = nullptr;
        if (auto it = j.find("template"); it != j.end()) {
            if (!it->is_string()) _ctx.Fail("\"template\" must be a resource path");
            // The template's whole tree is built before the keys of this record are applied, so
            // tag, layer, transform and the like given here replace the values of the template's
            // root.
            go = BuildFromTemplate(it->get<std::string>());
            // Without a "name" key the template's own name stays; `name` then still holds the
            // default "GameObject", which must not overwrite it.
            if (j.contains("name")) go->SetName(name);
        } else {
            go = WorldScheduler::Of(_world).NewObject(_scene, name);
        }
        _ctx.PushPath("/" + go->name());
        if (parent) go->transform()->SetParent(parent, false);

        if (auto it = j.find("tag"); it != j.end()) {
            if (!it->is_string()) _ctx.Fail("\"tag\" must be text");
            std::string tag = it->get<std::string>();
            if (!LayerTable::Get().HasTag(tag)) _ctx.Fail("unknown tag '" + tag + "' (tags are listed in content/layers.json)");
            go->SetTag(tag);
        }
        if (auto it = j.find("layer"); it != j.end()) {
            // -1 stands for an invalid layer, so that numbers and names meet in one range check
            // below. 31 passes; 32, -3 and 2.5 all fail. Numbers too large for int64_t are caught
            // by the unsigned comparison before the range test.
            int layer = -1;
            if (it->is_number_integer()) {
                // Read wide: a narrowing read would turn 4294967296 into layer 0.
                int64_t n = it->get<int64_t>();
                if (it->is_number_unsigned() && it->get<uint64_t>() > 31) n = -1;
                if (n >= 0 && n <= 31) layer = static_cast<int>(n);
            }
            else if (it->is_string()) layer = LayerMask::NameToLayer(it->get<std::string>());
            if (layer < 0 || layer > 31) _ctx.Fail("unknown layer " + it->dump());
            go->SetLayer(layer);
        }
        if (auto it = j.find("active"); it != j.end()) {
            if (!it->is_boolean()) _ctx.Fail("\"active\" must be true or false");
            go->SetActive(it->get<bool>());
        }
        if (auto it = j.find("static"); it != j.end()) {
            if (!it->is_boolean()) _ctx.Fail("\"static\" must be true or false");
            go->SetStatic(it->get<bool>());
        }
        Transform* t = go->transform();
        if (auto it = j.find("position"); it != j.end()) {
            _ctx.PushPath("position");
            t->SetLocalPosition(detail::ReadVector3(Value(&*it), _ctx));
            _ctx.PopPath();
        }
        if (auto it = j.find("rotation"); it != j.end()) {
            _ctx.PushPath("rotation");
            t->SetLocalRotation(detail::ReadQuaternion(Value(&*it), _ctx));
            _ctx.PopPath();
        }
        if (auto it = j.find("scale"); it != j.end()) {
            _ctx.PushPath("scale");
            t->SetLocalScale(detail::ReadVector3(Value(&*it), _ctx));
            _ctx.PopPath();
        }
        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array()) _ctx.Fail("\"components\" must be a list");
            for (const json& c : *it) BuildComponent(go, c);
        }
        // Handled before "children", so an override can reach the objects the template made but
        // not the children this record adds.
        if (auto it = j.find("overrides"); it != j.end()) {
            if (!j.contains("template")) _ctx.Fail("\"overrides\" belong to an object made from a template");
            if (!it->is_array()) _ctx.Fail("\"overrides\" must be a list");
            for (const json& o : *it) Override(go, o);
        }
        // The id goes to the context of the file being built. A template has its own, so using it
        // twice does not register its ids twice in the scene, and the scene cannot refer to them
        // directly.
        if (auto it = j.find("id"); it != j.end()) {
            if (!it->is_string()) _ctx.Fail("\"id\" must be text");
            _ctx.RegisterId(it->get<std::string>(), go);
        }
        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array()) _ctx.Fail("\"children\" must be a list");
            for (const json& c : *it) BuildObject(c, go->transform());
        }
        _ctx.PopPath();
        return go;
    }

private:
    void BuildComponent(GameObject* go, const json& c) {
        if (!c.is_object()) _ctx.Fail("a component must be a record with a \"type\"");
        auto typeIt = c.find("type");
        if (typeIt == c.end() || !typeIt->is_string()) _ctx.Fail("a component needs a \"type\"");
        std::string typeName = typeIt->get<std::string>();
        _ctx.PushPath(typeName);
        const TypeInfo* type = Registry::Find(typeName);
        if (!type) _ctx.Fail("unknown component type '" + typeName + "'");
        if (!type->create) _ctx.Fail("component type '" + typeName + "' cannot be created");
        Component* comp = go->AddComponent(*type);
        ReadFields(comp, c, {});
        _ctx.PopPath();
    }

    // Sets fields of a component the template already made: `type` names it (the first of that
    // type), `child` the path of names below the object that holds it (the object itself when
    // absent). References resolve in the file that holds the override, not in the template.
    void Override(GameObject* go, const json& o) {
        if (!o.is_object()) _ctx.Fail("an override must be a record with a \"type\"");
        auto typeIt = o.find("type");
        if (typeIt == o.end() || !typeIt->is_string()) _ctx.Fail("an override needs a \"type\"");
        std::string typeName = typeIt->get<std::string>();
        GameObject* target = go;
        std::string where;
        if (auto it = o.find("child"); it != o.end()) {
            if (!it->is_string()) _ctx.Fail("\"child\" must be a path of names");
            where = it->get<std::string>();
            Transform* t = go->transform()->Find(where);
            if (!t) _ctx.Fail("override: no child '" + where + "' in the template");
            target = t->gameObject();
        }
        _ctx.PushPath("overrides/" + (where.empty() ? "" : where + "/") + typeName);
        Component* comp = nullptr;
        // Compares the registered name of the component's own type, so naming a base class does
        // not find a derived component.
        for (const auto& c : target->components())
            if (c->type().name == typeName) {
                comp = c.get();
                break;
            }
        if (!comp) _ctx.Fail("the template made no component '" + typeName + "' here");
        ReadFields(comp, o, {"child"});
        _ctx.PopPath();
    }

    void ReadFields(Component* comp, const json& c, std::initializer_list<const char*> skip) {
        const TypeInfo* type = &comp->type();
        // The field functions cast this void* to the registered type, so the address has to come
        // from the type itself and not straight from the Component pointer.
        void* self = type->self(comp);
        for (auto& [key, v] : c.items()) {
            const std::string& name = key;  // clang 14 cannot capture a structured binding
            if (name == "type" || std::any_of(skip.begin(), skip.end(), [&](const char* k) { return name == k; })) continue;
            _ctx.PushPath(key);
            if (key == "enabled") {
                if (!v.is_boolean()) _ctx.Fail("expected true or false");
                if (auto* b = dynamic_cast<Behaviour*>(comp)) b->SetEnabled(v.get<bool>());
                else _ctx.Fail("this component cannot be enabled or disabled");
            } else {
                const FieldInfo* f = type->FindField(key);
                if (!f) _ctx.Fail("unknown field");
                f->read(self, Value(&v), _ctx);
            }
            _ctx.PopPath();
        }
    }

    GameObject* BuildFromTemplate(const std::string& path) {
        // The shared pointer keeps the parsed document alive for the whole build, even if the
        // cache is cleared meanwhile.
        auto t = Resources::LoadOrThrow(path);
        const std::string& file = t->file().label;
        auto& chain = _ex.templates;
        // Compared by file because two spellings of a path can lead to the same one. If A uses B
        // and B uses A again, the chain holds A and B, and the message reads "A -> B -> A".
        auto seen = std::find_if(chain.begin(), chain.end(), [&](const Expansion::Step& s) { return s.file == file; });
        if (seen != chain.end()) {
            std::string cycle;
            for (auto it = seen; it != chain.end(); ++it) cycle += it->path + " -> ";
            _ctx.Fail("template cycle: " + cycle + path);
        }
        chain.push_back({path, file});
        const json& doc = Doc(t->file());
        // The template's own references resolve inside the template.
        Builder inner(_world, _scene, file, &_ex);
        GameObject* root = inner.BuildObject(doc.at("object"), nullptr);
        inner.ctx().AddRoot(root);
        // Resolved before the user of the template goes on. Its overrides are read later and their
        // references resolved later still, so they win over the template's.
        inner.ctx().ResolveReferences();
        chain.pop_back();
        return root;
    }

    World& _world;
    Scene& _scene;
    LoadContext _ctx;
    Expansion _own;
    // May refer to this builder's own _own, so a copied or moved Builder would still point into
    // the one it came from.
    Expansion& _ex;
};

void ValidateTop(const json& doc, const std::string& label) {
    if (!doc.is_object()) throw SceneLoadError(label + ": a scene file must be a record with \"objects\"");
    for (auto& [key, v] : doc.items()) {
        if (key != "objects" && key != "settings" && key != "name")
            throw SceneLoadError(label + ": unknown key '" + key + "' at the top of a scene file");
        (void)v;
    }
    auto it = doc.find("objects");
    if (it == doc.end() || !it->is_array()) throw SceneLoadError(label + ": \"objects\" must be a list");
    if (auto s = doc.find("settings"); s != doc.end() && !s->is_object())
        throw SceneLoadError(label + ": \"settings\" must be a record");
}

}  // namespace

// --- parsing -----------------------------------------------------------------------------

ParsedFile SceneLoader::ParseText(const std::string& text, const std::string& label) {
    try {
        auto doc = std::make_shared<json>(JsonReader::Parse(text, label));
        // Shares ownership with `doc` while exposing an untyped pointer, so the json is destroyed
        // correctly without the users of ParsedFile knowing its type.
        return ParsedFile{label, std::shared_ptr<const void>(doc, doc.get())};
    } catch (const JsonError& e) {
        throw SceneLoadError(e.what());
    }
}

ParsedFile SceneLoader::ParseFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SceneLoadError(path.string() + ": the file cannot be read");
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseText(ss.str(), path.string());
}

// --- building ----------------------------------------------------------------------------

std::unique_ptr<Scene> SceneLoader::Build(World& world, const std::string& name, const ParsedFile& file) {
    Incremental inc(world, name, file);
    // -1 converts to the largest size_t, so the first Step builds every root and the loop body
    // stays empty. A failure leaves by exception and the unfinished scene is freed with `inc`.
    while (!inc.Step(static_cast<size_t>(-1))) {
    }
    return inc.Take();
}

// Members are destroyed in reverse order, which ends the builder before the scene it refers to.
// Keep `scene` above `builder`.
struct SceneLoader::Incremental::State {
    ParsedFile file;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Builder> builder;
    size_t next = 0;
    size_t total = 0;
    bool done = false;
};

SceneLoader::Incremental::Incremental(World& world, std::string name, ParsedFile file) : _s(std::make_unique<State>()) {
    // `doc` points into the shared document, which stays where it is when `file` is moved, so it
    // remains usable below. ValidateTop comes first so that the later lookups can rely on
    // "objects" being a list.
    const json& doc = Doc(file);
    ValidateTop(doc, file.label);
    _s->file = std::move(file);
    _s->scene = std::make_unique<Scene>(world, std::move(name), _s->file.label);
    if (auto it = doc.find("settings"); it != doc.end()) _s->scene->SetSettingsJson(it->dump());
    _s->builder = std::make_unique<Builder>(world, *_s->scene, _s->file.label);
    _s->total = doc.at("objects").size();
}

SceneLoader::Incremental::~Incremental() = default;

bool SceneLoader::Incremental::Step(size_t maxRoots) {
    if (_s->done) return true;
    const json& objects = Doc(_s->file).at("objects");
    // With 10 roots and a limit of 4, three calls build 4, 4 and 2 and return false, false and
    // true. A limit of 0 makes no progress while roots remain.
    for (size_t n = 0; n < maxRoots && _s->next < _s->total; ++n, ++_s->next) {
        GameObject* root = _s->builder->BuildObject(objects[_s->next], nullptr);
        _s->builder->ctx().AddRoot(root);
    }
    if (_s->next < _s->total) return false;
    // Waits for the last root because an earlier one may refer to it. `done` makes further calls
    // return at once instead of resolving again.
    _s->builder->ctx().ResolveReferences();
    _s->done = true;
    return true;
}

float SceneLoader::Incremental::progress() const {
    // A scene without objects counts as complete, which also avoids dividing by zero. With 3 of 4
    // roots built the result is 0.75.
    return _s->total == 0 ? 1.0f : static_cast<float>(_s->next) / static_cast<float>(_s->total);
}

// Gives up ownership, so a second call returns null. Call it after Step has returned true; before
// that, roots may be absent and references unresolved.
std::unique_ptr<Scene> SceneLoader::Incremental::Take() { return std::move(_s->scene); }

GameObject* SceneLoader::Instantiate(const Template& t, Transform* parent) {
    World& world = World::Get();
    // Lives until this function returns, so after a failed build it destroys the objects still in
    // it, and none of them has gone live.
    Scene staging(world, "<template>", t.file().label);
    GameObject* root = nullptr;
    try {
        Builder b(world, staging, t.file().label);
        // The outermost template does not pass through BuildFromTemplate, so it is entered here by
        // hand; otherwise a template that includes itself would be expanded once more before the
        // cycle was noticed.
        b.expansion().templates.push_back({t.path(), t.file().label});
        root = b.BuildObject(Doc(t.file()).at("object"), nullptr);
        b.ctx().AddRoot(root);
        b.ctx().ResolveReferences();
    } catch (const std::exception& e) {
        Log::Error("Instantiate '{}': {}", t.path(), e.what());
        return nullptr;
    }
    // Runs once the build has succeeded and outside the try block, so an exception thrown from
    // here reaches the caller instead of being logged as a bad template.
    WorldScheduler::Of(world).GoLive(staging, root, parent);
    return root;
}

// --- resources ---------------------------------------------------------------------------

namespace {
struct TemplateCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Template>> items;
};
TemplateCache& Templates() {
    static TemplateCache c;
    return c;
}
}  // namespace

std::filesystem::path Resources::Locate(const std::string& path, const std::string& extension) {
    if (path.empty() || path.find("..") != std::string::npos || path.front() == '/') return {};
    std::error_code ec;
    auto exact = Paths::Content(path + extension);
    if (std::filesystem::exists(exact, ec)) return exact;
    auto slash = path.find('/');
    // The second attempt lowers just the first folder: "Audio/Heartbeat" is tried as
    // "audio/Heartbeat", and the rest must match as written. A path without a slash is tried again
    // unchanged.
    std::string folded = slash == std::string::npos ? path : Lower(path.substr(0, slash)) + path.substr(slash);
    auto f = Paths::Content(folded + extension);
    if (std::filesystem::exists(f, ec)) return f;
    return {};
}

std::shared_ptr<Template> Resources::LoadOrThrow(const std::string& path) {
    auto& cache = Templates();
    {
        // The lock covers the lookup but not the parsing, so a slow file does not hold up other
        // loads. Two threads may parse the same template at once; the later one replaces the cache
        // entry and both results remain usable.
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.items.find(path); it != cache.items.end()) return it->second;
    }
    auto file = Locate(path, ".json");
    if (file.empty()) throw SceneLoadError("template '" + path + "' not found (" + Paths::DescribeContent() + ")");
    auto t = std::make_shared<Template>();
    t->_path = path;
    t->_file = SceneLoader::ParseFile(file);
    const json& doc = Doc(t->_file);
    if (!doc.is_object() || !doc.contains("object") || !doc.at("object").is_object())
        throw SceneLoadError(t->_file.label + ": a template file must be a record with one \"object\"");
    std::lock_guard lock(cache.mutex);
    // Stored under the path as requested, so two spellings of one file get separate entries.
    // Failures throw before this point and are not remembered, so a later call tries the file
    // again.
    cache.items[path] = t;
    return t;
}

std::shared_ptr<Template> Resources::Load(const std::string& path) {
    try {
        return LoadOrThrow(path);
    } catch (const std::exception& e) {
        Log::Error("{}", e.what());
        return nullptr;
    }
}

void Resources::ClearCache() {
    auto& cache = Templates();
    std::lock_guard lock(cache.mutex);
    // Templates still held elsewhere live on; the next load by path reads the file again.
    cache.items.clear();
    Assets::ClearCache();
}

GameObject* Instantiate(const Template& t, Transform* parent) { return SceneLoader::Instantiate(t, parent); }

GameObject* Instantiate(const Template& t, Vector3 position, Quaternion rotation, Transform* parent) {
    GameObject* go = SceneLoader::Instantiate(t, parent);
    if (go) go->transform()->SetPositionAndRotation(position, rotation);
    return go;
}

// --- scene manager -----------------------------------------------------------------------

// Authored scenes first, then the ones the build generates (houses).
std::string SceneManager::ScenePath(const std::string& name) {
    std::string want = Lower(name);
    for (const auto& root : {Paths::ContentRoot(), Paths::GeneratedRoot()}) {
        std::error_code ec;
        // With the error code, a missing scenes folder yields no entries instead of throwing, so
        // the search moves on to the next root. The first match wins, and letter case is ignored.
        for (auto& entry : std::filesystem::directory_iterator(root / "scenes", ec)) {
            if (entry.path().extension() != ".json") continue;
            if (Lower(entry.path().stem().string()) == want) return entry.path().string();
        }
    }
    return {};
}

std::string SceneLoader::MissingSceneMessage(const std::string& name) {
    return "Scene '" + name + "' couldn't be loaded: there is no scenes/" + name + ".json (" + Paths::DescribeContent() + ")";
}

void SceneManager::LoadScene(const std::string& name) {
    // Checked before anything is requested, so a wrong name leaves the active scene alone.
    // Subsystems get the same message as the log.
    if (ScenePath(name).empty()) {
        const std::string message = SceneLoader::MissingSceneMessage(name);
        Log::Error("{}", message);
        World::Get().ForEachSubsystem([&](Subsystem& s) { s.OnSceneLoadFailed(name, message); });
        return;
    }
    World::Get().RequestSceneLoad(name);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    return World::Get().LoadSceneAsync(name);
}

Scene& SceneManager::GetActiveScene() { return World::Get().activeScene(); }

}  // namespace exposure
