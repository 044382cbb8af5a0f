#pragma once
// A component belongs to exactly one scene object and dies with it.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace exposure {

class GameObject;
class Transform;
struct TypeInfo;

class Component : public Object {
public:
    ~Component() override = default;

    GameObject* gameObject() const { return _gameObject; }
    Transform* transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;
    const TypeInfo& type() const { return *_type; }

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    bool destroyPending() const { return _destroyPending; }

private:
    friend class GameObject;
    friend class World;
    GameObject* _gameObject = nullptr;
    const TypeInfo* _type = nullptr;
    bool _destroyPending = false;
};

}  // namespace exposure
