#pragma once
// Run-time type information of components: registered name, which per-frame and pointer hooks
// the type declares, a factory, configured fields and named methods. Built lazily for every
// component type; EXPOSURE_REGISTER (engine/scene/Reflection.h) adds the name and the fields.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "Behaviour.h"

namespace exposure {

class Value;
class LoadContext;
class CloneContext;
class Component;

struct FieldInfo {
    std::string name;
    std::function<void(void* self, const Value& v, LoadContext& ctx)> read;
    std::function<void(void* dst, const void* src, CloneContext& ctx)> copy;
};

struct MethodInfo {
    std::function<void(void* self, const std::any& arg)> call;
    bool takesArgument = false;
};

enum HookFlags : uint32_t {
    kHookFixedUpdate = 1u << 0,
    kHookUpdate = 1u << 1,
    kHookLateUpdate = 1u << 2,
    // Pointer hooks: the UI routes a press or a click to the nearest object that handles it.
    kHookPointerEnter = 1u << 3,
    kHookPointerExit = 1u << 4,
    kHookPointerDown = 1u << 5,
    kHookPointerUp = 1u << 6,
    kHookPointerClick = 1u << 7,
    kHookBeginDrag = 1u << 8,
    kHookDrag = 1u << 9,
    kHookEndDrag = 1u << 10,
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    uint32_t hooks = 0;
    bool registered = false;
    std::function<Component*()> create;     // empty for abstract types
    std::function<void*(Component*)> self;  // the component as its own type
    std::vector<FieldInfo> fields;
    std::map<std::string, MethodInfo, std::less<>> methods;

    const FieldInfo* FindField(std::string_view n) const {
        for (const auto& f : fields)
            if (f.name == n) return &f;
        return nullptr;
    }
    const MethodInfo* FindMethod(std::string_view n) const {
        auto it = methods.find(n);
        return it == methods.end() ? nullptr : &it->second;
    }
};

// A hook counts as declared by T when &T::Hook is not Behaviour's own (or is not one plain
// member: inaccessible, which only happens when T or a base redeclared it non-public, or
// overloaded). Decided at compile time, so it is the same whatever compiler built it.
#define EXPOSURE_DETAIL_HOOK(T, Hook)                                                                  \
    ([] {                                                                                              \
        if constexpr (!std::is_base_of_v<::exposure::Behaviour, T>) return false;                      \
        else if constexpr (requires { &T::Hook; })                                                     \
            return !std::is_same_v<decltype(&T::Hook), decltype(&::exposure::Behaviour::Hook)>;        \
        else return true;                                                                              \
    }())

class Registry {
public:
    template <typename T>
    static TypeInfo& Info() {
        static TypeInfo* info = [] {
            auto* ti = new TypeInfo();  // lives for the process
            ti->type = typeid(T);
            ti->name = typeid(T).name();
            if (EXPOSURE_DETAIL_HOOK(T, FixedUpdate)) ti->hooks |= kHookFixedUpdate;
            if (EXPOSURE_DETAIL_HOOK(T, Update)) ti->hooks |= kHookUpdate;
            if (EXPOSURE_DETAIL_HOOK(T, LateUpdate)) ti->hooks |= kHookLateUpdate;
            if (EXPOSURE_DETAIL_HOOK(T, OnPointerEnter)) ti->hooks |= kHookPointerEnter;
            if (EXPOSURE_DETAIL_HOOK(T, OnPointerExit)) ti->hooks |= kHookPointerExit;
            if (EXPOSURE_DETAIL_HOOK(T, OnPointerDown)) ti->hooks |= kHookPointerDown;
            if (EXPOSURE_DETAIL_HOOK(T, OnPointerUp)) ti->hooks |= kHookPointerUp;
            if (EXPOSURE_DETAIL_HOOK(T, OnPointerClick)) ti->hooks |= kHookPointerClick;
            if (EXPOSURE_DETAIL_HOOK(T, OnBeginDrag)) ti->hooks |= kHookBeginDrag;
            if (EXPOSURE_DETAIL_HOOK(T, OnDrag)) ti->hooks |= kHookDrag;
            if (EXPOSURE_DETAIL_HOOK(T, OnEndDrag)) ti->hooks |= kHookEndDrag;
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
                ti->create = []() -> Component* { return new T(); };
            ti->self = [](Component* c) -> void* { return static_cast<T*>(c); };
            return ti;
        }();
        return *info;
    }

    static void Add(TypeInfo& info);
    static const TypeInfo* Find(std::string_view name);
    static std::vector<const TypeInfo*> All();
};

}  // namespace exposure
