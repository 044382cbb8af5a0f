#pragma once
// Broadcast actions: a list of handlers invoked in the order they were added. A handler
// bound to an owner object is dropped automatically once that owner is destroyed.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "Object.h"

namespace exposure {

using ActionHandle = uint64_t;

template <typename... Args>
class Action {
public:
    Action() = default;
    // A copy takes the handlers, never the state of an invoke running on the original.
    Action(const Action& o) : _entries(o._entries), _nextId(o._nextId), _dirty(o._dirty) {}
    Action& operator=(const Action& o) {
        if (this != &o) {
            _entries = o._entries;
            _nextId = o._nextId;
            _dirty = o._dirty;
        }
        return *this;
    }
    // A handler may destroy the object that holds this action (an end event whose handler
    // destroys its player): the invokes running on it stop at once instead of reading it.
    ~Action() {
        for (Invoking* f = _invoking; f; f = f->outer) f->destroyed = true;
    }

    // An unowned handler; remove it with the returned handle.
    ActionHandle Add(std::function<void(Args...)> fn) { return Push(nullptr, std::move(fn), {}); }
    // A handler owned by `owner`: dropped when the owner is destroyed.
    ActionHandle Add(Object* owner, std::function<void(Args...)> fn) { return Push(owner, std::move(fn), {}); }
    // A member function of `owner`; Remove(owner, method) takes it off again.
    template <typename T>
    ActionHandle Add(T* owner, void (T::*method)(Args...)) {
        static_assert(sizeof(method) <= kKeySize);
        Key key{};
        std::memcpy(key.data(), &method, sizeof(method));
        return Push(owner, [owner, method](Args... a) { (owner->*method)(a...); }, key);
    }
    template <typename T>
    bool Remove(T* owner, void (T::*method)(Args...)) {
        Key key{};
        std::memcpy(key.data(), &method, sizeof(method));
        for (Entry& e : _entries) {
            if (e.fn && e.hasKey && e.ownerPtr == static_cast<const Object*>(owner) && e.key == key) {
                Kill(e);
                return true;
            }
        }
        return false;
    }
    bool Remove(ActionHandle h) {
        for (Entry& e : _entries) {
            if (e.fn && e.id == h) {
                Kill(e);
                return true;
            }
        }
        return false;
    }
    // Removes every handler owned by `owner`.
    void RemoveAll(const Object* owner) {
        for (Entry& e : _entries)
            if (e.fn && e.ownerPtr == owner) Mark(e);
        if (_depth == 0) Compact();
    }
    void Clear() {
        for (Entry& e : _entries) Mark(e);
        if (_depth == 0) Compact();
    }

    // Handlers added during an invoke run from the next invoke on; handlers removed during
    // an invoke are not called.
    void Invoke(Args... args) {
        struct Scope {
            Action& action;
            Invoking frame;
            explicit Scope(Action& a) : action(a), frame{a._invoking} {
                action._invoking = &frame;
                ++action._depth;
            }
            ~Scope() {
                if (frame.destroyed) return;
                action._invoking = frame.outer;
                if (--action._depth == 0 && action._dirty) action.Compact();
            }
        } scope(*this);
        size_t n = _entries.size();
        for (size_t i = 0; i < n && i < _entries.size(); ++i) {
            Entry& e = _entries[i];
            if (!e.fn) continue;
            if (e.owned && !e.owner) {
                Kill(e);
                continue;
            }
            auto fn = e.fn;  // the handler may remove itself
            fn(args...);
            if (scope.frame.destroyed) return;
        }
    }
    void operator()(Args... args) { Invoke(args...); }

    size_t Count() const {
        size_t c = 0;
        for (const Entry& e : _entries)
            if (e.fn && (!e.owned || e.owner)) ++c;
        return c;
    }
    bool empty() const { return Count() == 0; }
    explicit operator bool() const { return !empty(); }

private:
    static constexpr size_t kKeySize = 16;
    using Key = std::array<char, kKeySize>;
    struct Entry {
        ActionHandle id = 0;
        Ref<Object> owner;
        const Object* ownerPtr = nullptr;
        bool owned = false;
        bool hasKey = false;
        Key key{};
        std::function<void(Args...)> fn;
    };
    ActionHandle Push(Object* owner, std::function<void(Args...)> fn, Key key) {
        Entry e;
        e.id = ++_nextId;
        e.owner = Ref<Object>(owner);
        e.ownerPtr = owner;
        e.owned = owner != nullptr;
        e.hasKey = key != Key{};
        e.key = key;
        e.fn = std::move(fn);
        if (_depth == 0 && _dirty) Compact();
        _entries.push_back(std::move(e));
        return _nextId;
    }
    // Only while not looping over the entries: compaction may follow at once.
    void Kill(Entry& e) {
        Mark(e);
        if (_depth == 0) Compact();
    }
    void Mark(Entry& e) {
        e.fn = nullptr;
        e.ownerPtr = nullptr;
        _dirty = true;
    }
    void Compact() {
        std::erase_if(_entries, [](const Entry& e) { return !e.fn; });
        _dirty = false;
    }
    struct Invoking {
        Invoking* outer = nullptr;
        bool destroyed = false;
    };
    std::vector<Entry> _entries;
    ActionHandle _nextId = 0;
    int _depth = 0;
    bool _dirty = false;
    Invoking* _invoking = nullptr;  // the innermost invoke running, chained outwards
};

}  // namespace exposure
