#include "Scene.h"

#include "GameObject.h"

namespace exposure {

Scene::Scene(World& world, std::string name, std::string path)
    : _world(world), _name(std::move(name)), _path(std::move(path)) {}

Scene::~Scene() {
    // Live scenes are emptied by the world (with their callbacks) before this; what is left
    // here was never live: children before parents, without callbacks.
    while (!_objects.empty()) _objects.pop_back();
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> roots;
    for (const auto& o : _objects)
        if (!o->transform()->parent() && !o->destroyPending()) roots.push_back(o.get());
    return roots;
}

void Scene::Adopt(std::unique_ptr<GameObject> go) {
    go->_scene = this;
    go->_sceneIndex = _objects.size();
    _objects.push_back(std::move(go));
}

std::unique_ptr<GameObject> Scene::Release(GameObject* go) {
    size_t i = go->_sceneIndex;
    std::unique_ptr<GameObject> owned = std::move(_objects[i]);
    if (i + 1 != _objects.size()) {
        _objects[i] = std::move(_objects.back());
        _objects[i]->_sceneIndex = i;
    }
    _objects.pop_back();
    owned->_scene = nullptr;
    return owned;
}

}  // namespace exposure
