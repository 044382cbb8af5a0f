#pragma once
// The one way a manager registers itself. A manager is a scene behaviour that keeps its
// registered instance in a static handle (a Ref, so a destroyed manager reads as empty). What
// a second instance does is a policy the manager states where it derives from this base:
//
//   class GameManager : public SingletonBehaviour<GameManager, DuplicatePolicy::KeepFirst,
//                                                 ReleasePolicy::DestroyRegistered> { ... };
//
// A manager that declares its own Awake, Start or OnDestroy calls the base's first
// (`SingletonBehaviour::Awake()`), and in Awake stops there when `isRegistered()` is false
// and its policy destroys newcomers.
#include <type_traits>

#include "engine/scene/Engine.h"

enum class DuplicatePolicy {
    // The first one keeps the job; a later one stays alive and unregistered.
    KeepFirst,
    // A later one destroys its own scene object at once.
    DestroyNewcomer,
    // The newest wins: the registered component is destroyed and the newcomer registered.
    ReplaceOld,
    // The newest is registered; the earlier one stays alive, unregistered.
    TakeOver,
};

enum class ReleasePolicy {
    // Destroying the registered instance clears the registration; a duplicate's end changes nothing.
    ClearOwn,
    // Destroying any instance also destroys the registered one and clears the registration,
    // so the next scene registers its own.
    DestroyRegistered,
};

// When the registration happens: at creation, or on the first frame (for a layer that nobody
// asks for before then).
enum class RegisterAt { Awake, Start };

// `Slot` names an outside registry field to register in (the HUD's `UI` table); without it the
// base keeps its own.
template <typename T, DuplicatePolicy Duplicates = DuplicatePolicy::KeepFirst,
          ReleasePolicy Release = ReleasePolicy::ClearOwn, RegisterAt When = RegisterAt::Awake,
          auto Slot = nullptr>
class SingletonBehaviour : public exposure::Behaviour {
public:
    // The registered instance, or null.
    static T* Instance() { return Registered().get(); }

protected:
    static inline exposure::Ref<T> _instance;

    static exposure::Ref<T>& Registered() {
        // Told apart by type: an address compare is not a constant in every build (UBSan).
        if constexpr (std::is_null_pointer_v<decltype(Slot)>) return _instance;
        else return *Slot;
    }

    void Awake() override {
        if constexpr (When == RegisterAt::Awake) Register();
    }
    void Start() override {
        if constexpr (When == RegisterAt::Start) Register();
    }
    void OnDestroy() override {
        exposure::Ref<T>& slot = Registered();
        T* registered = slot.get();
        if constexpr (Release == ReleasePolicy::DestroyRegistered) {
            if (registered && registered != Self()) Destroy(registered);
            slot = nullptr;
        } else if (registered == Self()) {
            slot = nullptr;
        }
    }

    // True once this one is the registered instance.
    bool isRegistered() const { return Registered().get() == Self(); }

private:
    T* Self() { return static_cast<T*>(this); }
    const T* Self() const { return static_cast<const T*>(this); }

    void Register() {
        exposure::Ref<T>& slot = Registered();
        T* registered = slot.get();
        if (!registered || registered == Self()) {
            slot = Self();
            return;
        }
        if constexpr (Duplicates == DuplicatePolicy::DestroyNewcomer) {
            Destroy(gameObject());
        } else if constexpr (Duplicates == DuplicatePolicy::ReplaceOld) {
            Destroy(registered);
            slot = Self();
        } else if constexpr (Duplicates == DuplicatePolicy::TakeOver) {
            slot = Self();
        }
    }
};
