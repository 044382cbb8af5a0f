#pragma once
// Base of everything that can be referred to weakly: scene objects and components.
// A Ref<T> reads as empty once its target has been destroyed, so no game code ever
// touches a soul or a music box through a stale pointer.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace exposure {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique for the life of the process.
    int64_t GetInstanceID() const { return _instanceId; }

private:
    template <typename T>
    friend class Ref;
    friend class ObjectTable;
    uint32_t _slot = 0;
    uint32_t _generation = 0;
    int64_t _instanceId = 0;
};

// Slot table behind Ref<T>. Main thread only.
class ObjectTable {
public:
    static Object* Lookup(uint32_t slot, uint32_t generation) {
        auto& s = Slots();
        if (slot >= s.size()) return nullptr;
        const Slot& e = s[slot];
        return e.generation == generation ? e.object : nullptr;
    }
    static size_t LiveCount();

private:
    friend class Object;
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    static std::vector<Slot>& Slots();
    static void Acquire(Object* o);
    static void Release(Object* o);
};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {  // NOLINT: implicit by design, a pointer to a live object becomes a handle
        if (p) {
            const Object* o = p;
            _slot = o->_slot;
            _generation = o->_generation;
        }
    }
    template <typename U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        if (_slot == 0) return nullptr;
        return static_cast<T*>(ObjectTable::Lookup(_slot, _generation));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }  // NOLINT

    template <typename U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }
    void Reset() { _slot = _generation = 0; }
    // Same target (both empty counts as the same).
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator!=(const Ref& o) const { return !(*this == o); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator!=(const T* p) const { return get() != p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator!=(std::nullptr_t) const { return get() != nullptr; }

private:
    uint32_t _slot = 0;
    uint32_t _generation = 0;
};

}  // namespace exposure
