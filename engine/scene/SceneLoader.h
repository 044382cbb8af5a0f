#pragma once
// Scenes and object templates are JSON files under content/:
//
//   { "settings": { ... },                       // optional, read by the services
//     "objects": [ {
//         "id": "door1",                          // optional, unique in the file
//         "name": "Door", "tag": "Untagged", "layer": "Default", "active": true, "static": false,
//         "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//         "template": "Prefabs/Door",             // optional: start from a template
//         "components": [ { "type": "Door", "enabled": true, "m_Speed": 2 } ],
//         "children": [ ... ] } ] }
//
// A template file holds one object ("object": {...}). A reference names an object by id, or
// by its path of names from a root ("House/Hall/Door"). Every error names the file, the
// object path and the field; a scene that fails to load loads nothing.
#include <filesystem>
#include <memory>
#include <string>

#include "Reflection.h"
#include "Scene.h"

namespace exposure {

class World;

// A parsed file, safe to share between threads (it holds no objects).
struct ParsedFile {
    std::string label;  // the file name used in messages
    std::shared_ptr<const void> document;
};

// An object template loaded by resource path ("Prefabs/CanvasFade").
class Template {
public:
    const std::string& path() const { return _path; }
    const ParsedFile& file() const { return _file; }

private:
    friend class SceneLoader;
    friend class Resources;
    std::string _path;
    ParsedFile _file;
};

class SceneLoader {
public:
    // Reads and parses a file; throws SceneLoadError with line and column for bad JSON.
    static ParsedFile ParseFile(const std::filesystem::path& path);
    static ParsedFile ParseText(const std::string& text, const std::string& label);

    // Builds a whole scene (not yet live: no Awake until the world activates it).
    static std::unique_ptr<Scene> Build(World& world, const std::string& name, const ParsedFile& file);

    // Builds a scene a few root objects at a time (for background loading).
    class Incremental {
    public:
        Incremental(World& world, std::string name, ParsedFile file);
        ~Incremental();
        // Builds up to `maxRoots` more root objects; true when every object exists and all
        // references are resolved. Throws SceneLoadError.
        bool Step(size_t maxRoots);
        float progress() const;
        std::unique_ptr<Scene> Take();

    private:
        struct State;
        std::unique_ptr<State> _s;
    };

    // Instantiates a template under `parent` (or at the root of the active scene), live.
    static GameObject* Instantiate(const Template& t, Transform* parent);

    // "Scene 'X' couldn't be loaded: there is no scenes/X.json (content folder ...)": names
    // where the content was looked for, since a wrong folder is the usual cause.
    static std::string MissingSceneMessage(const std::string& name);
};

// Templates and assets by resource path. The first path segment matches the content
// folder without regard to case ("Prefabs/X" -> content/prefabs/X.json).
class Resources {
public:
    // nullptr (with an error in the log) when missing or damaged.
    static std::shared_ptr<Template> Load(const std::string& path);
    // Throws SceneLoadError instead of logging.
    static std::shared_ptr<Template> LoadOrThrow(const std::string& path);
    template <typename T>
    static std::shared_ptr<T> Load(const std::string& path, std::string* error = nullptr) {
        return Assets::Load<T>(path, error);
    }
    // content/<path> with the first segment's case folded as above, or empty when missing.
    static std::filesystem::path Locate(const std::string& path, const std::string& extension);
    static void ClearCache();
};

GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
GameObject* Instantiate(const Template& t, Vector3 position, Quaternion rotation, Transform* parent = nullptr);

}  // namespace exposure
