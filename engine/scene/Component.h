#pragma once
// A component belongs to exactly one scene object and dies with it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/LiveCounts.h"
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

    // Components come from per-size pools, so behaviours of one type sit close together in
    // memory and the per-frame hook loops stay in cache.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

private:
    friend class GameObject;
    friend class WorldScheduler;
    GameObject* _gameObject = nullptr;
    const TypeInfo* _type = nullptr;
    bool _destroyPending = false;
    [[no_unique_address]] LiveCounted<LiveKind::Component> _counted;
};

}  // namespace exposure
