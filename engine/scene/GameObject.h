#pragma once
// Scene objects: name, tag, layer, active flag, a Transform and components.
#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Behaviour.h"
#include "Component.h"
#include "Transform.h"
#include "TypeInfo.h"
#include "engine/core/LiveCounts.h"

namespace exposure {

class Scene;

class GameObject final : public Object {
public:
    // A new, active object in the active scene.
    static GameObject* Create(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& name() const { return _name; }
    void SetName(std::string n) { _name = std::move(n); }
    const std::string& tag() const { return _tag; }
    void SetTag(std::string t) { _tag = std::move(t); }
    bool CompareTag(std::string_view t) const { return _tag == t; }
    int layer() const { return _layer; }
    void SetLayer(int layer);
    // Static objects take part in the navigation mesh build.
    bool isStatic() const { return _isStatic; }
    void SetStatic(bool s) { _isStatic = s; }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool value);

    Transform* transform() const { return _transform; }
    Scene* scene() const { return _scene; }
    // Marked by Destroy, removed at the end of the frame.
    bool destroyPending() const { return _destroyPending; }

    template <typename T>
    T* AddComponent() {
        T* c = new T();
        AttachComponent(c, Registry::Info<T>());
        return c;
    }
    // By registered type; nullptr (with an error in the log) for an unknown or abstract type.
    Component* AddComponent(const TypeInfo& type);

    template <typename T>
    T* GetComponent() const {
        if constexpr (std::is_same_v<T, Transform>) {
            return _transform;
        } else {
            for (const auto& c : _components)
                if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyPending) return t;
            return nullptr;
        }
    }
    template <typename T>
    bool TryGetComponent(T*& out) const {
        out = GetComponent<T>();
        return out != nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : _transform->children())
            if (T* t = child->gameObject()->template GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const GameObject* go = this; go; go = go->parentObject())
            if (T* t = go->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    // Calls the named method on every component of this (active) object whose type
    // registered it. Returns how many received it.
    int SendMessage(std::string_view method, const std::any& arg = {});
    // The same on this object and all its descendants that are active.
    int BroadcastMessage(std::string_view method, const std::any& arg = {});

    GameObject* parentObject() const;

    // Finding across the loaded scenes (active objects only unless said).
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class WorldScheduler;
    friend class Scene;
    friend class Transform;
    friend class SceneLoader;
    GameObject();
    void AttachComponent(Component* c, const TypeInfo& type);
    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !_activeInHierarchy) return;
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (Transform* child : _transform->children())
            child->gameObject()->template CollectInChildren<T>(out, includeInactive);
    }

    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _isStatic = false;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _live = false;  // belongs to a loaded scene (not a scene still being built)
    bool _destroyPending = false;
    bool _dying = false;
    Transform* _transform = nullptr;
    Scene* _scene = nullptr;
    size_t _sceneIndex = 0;
    std::vector<std::unique_ptr<Component>> _components;
    [[no_unique_address]] LiveCounted<LiveKind::GameObject> _counted;
};

// Component's finding helpers forward to its object.
template <typename T>
T* Component::GetComponent() const {
    return _gameObject->GetComponent<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return _gameObject->GetComponentInChildren<T>(includeInactive);
}
template <typename T>
T* Component::GetComponentInParent() const {
    return _gameObject->GetComponentInParent<T>();
}
template <typename T>
std::vector<T*> Component::GetComponents() const {
    return _gameObject->GetComponents<T>();
}
template <typename T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return _gameObject->GetComponentsInChildren<T>(includeInactive);
}

// Marks an object or component for removal at the end of the frame (or after `delay`
// seconds of game time).
void Destroy(Object* obj, float delay = 0.0f);
// Removes at once: OnDisable and OnDestroy run now. Never call it on the object whose hook
// is running.
void DestroyImmediate(Object* obj);
// Keeps a root object (and its children) across scene changes.
void DontDestroyOnLoad(GameObject* go);

// Clones an object with its children and components (configured fields are copied;
// references inside the clone point into the clone).
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);

// Finds the first live component of type T in the loaded scenes.
template <typename T>
T* FindObjectOfType(bool includeInactive = false);
template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

}  // namespace exposure
