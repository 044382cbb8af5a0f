#pragma once
// Widget events (a button's onClick, a slider's onValueChanged): run-time listeners added in
// code, and calls configured in scene files, which send a message to an object:
//
//   "onClick": { "calls": [ { "target": "menu", "method": "OnOff" },
//                           { "target": "menu", "method": "SetLevel", "argument": "int", "intValue": 2 } ] }
//
// "argument" is "none" (default), "event" (the event's own value), "bool", "int", "float" or
// "string". RemoveAllListeners removes the run-time listeners; configured calls stay.
#include <any>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Action.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Reflection.h"

namespace exposure {

struct PersistentCall {
    Ref<GameObject> target;
    std::string method;
    std::string argument = "none";
    bool boolValue = false;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;

    static void Reflect(TypeBuilder<PersistentCall>& t) {
        t.Field("target", &PersistentCall::target)
            .Field("method", &PersistentCall::method)
            .Field("argument", &PersistentCall::argument)
            .Field("boolValue", &PersistentCall::boolValue)
            .Field("intValue", &PersistentCall::intValue)
            .Field("floatValue", &PersistentCall::floatValue)
            .Field("stringValue", &PersistentCall::stringValue);
    }
    void Call(const std::any& eventValue) const;
};

template <typename... Args>
class UIEvent {
public:
    UIEvent() = default;
    // A copy (a cloned widget) keeps the configured calls, not the run-time listeners.
    UIEvent(const UIEvent& o) : calls(o.calls) {}
    UIEvent& operator=(const UIEvent& o) {
        calls = o.calls;
        return *this;
    }

    ActionHandle AddListener(std::function<void(Args...)> fn) { return _listeners.Add(std::move(fn)); }
    // Dropped automatically once `owner` is destroyed.
    ActionHandle AddListener(Object* owner, std::function<void(Args...)> fn) { return _listeners.Add(owner, std::move(fn)); }
    template <typename T>
    ActionHandle AddListener(T* owner, void (T::*method)(Args...)) {
        return _listeners.Add(owner, method);
    }
    template <typename T>
    bool RemoveListener(T* owner, void (T::*method)(Args...)) {
        return _listeners.Remove(owner, method);
    }
    bool RemoveListener(ActionHandle h) { return _listeners.Remove(h); }
    void RemoveAllListeners() {
        // Action::Clear may stop early when it compacts while it walks; repeat until empty.
        for (size_t guard = _listeners.Count() + 1; _listeners.Count() > 0 && guard > 0; --guard) _listeners.Clear();
    }
    size_t GetListenerCount() const { return _listeners.Count(); }

    void Invoke(Args... args) {
        if (!calls.empty()) {
            std::any value;
            if constexpr (sizeof...(Args) == 1) value = std::any(args...);
            for (const PersistentCall& c : std::vector<PersistentCall>(calls)) c.Call(value);
        }
        _listeners.Invoke(args...);
    }

    std::vector<PersistentCall> calls;

    static void Reflect(TypeBuilder<UIEvent>& t) { t.Field("calls", &UIEvent::calls); }

private:
    Action<Args...> _listeners;
};

}  // namespace exposure
