#pragma once
// A scene owns its objects. The world holds the active scene and the persistent scene of
// objects that survive scene changes.
#include <memory>
#include <string>
#include <vector>

namespace exposure {

class GameObject;
class World;
class Value;

class Scene {
public:
    Scene(World& world, std::string name, std::string path);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return _name; }
    const std::string& path() const { return _path; }
    bool isLoaded() const { return _loaded; }
    World& world() const { return _world; }
    std::vector<GameObject*> GetRootGameObjects() const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return _objects; }
    size_t objectCount() const { return _objects.size(); }

    // The scene file's "settings" record (ambient light, fog, ...) as JSON text; services
    // read what they need when the scene loads. Empty object when the file had none.
    const std::string& settingsJson() const { return _settingsJson; }
    void SetSettingsJson(std::string s) { _settingsJson = std::move(s); }

private:
    friend class World;
    friend class WorldScheduler;
    friend class GameObject;
    friend class SceneLoader;
    void Adopt(std::unique_ptr<GameObject> go);
    std::unique_ptr<GameObject> Release(GameObject* go);

    World& _world;
    std::string _name;
    std::string _path;
    bool _loaded = false;
    std::string _settingsJson = "{}";
    std::vector<std::unique_ptr<GameObject>> _objects;
};

}  // namespace exposure
