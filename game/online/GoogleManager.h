#pragma once
// The phone's online services. For now only the rewarded-advertisement request the death
// chain makes: refused while offline, otherwise taken; no advertisement can be shown yet, so
// the reward follows at once.
#include <functional>

#include "core/SingletonBehaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class GoogleManager : public SingletonBehaviour<GoogleManager, DuplicatePolicy::DestroyNewcomer> {
public:
    static void Reflect(exposure::TypeBuilder<GoogleManager>& t);
    static inline exposure::Ref<GoogleManager>& instance = _instance;

    // True when the request was taken (the action runs later); false when refused (offline),
    // and then the action never runs.
    bool ShowAd(std::function<void()> action);
    bool Connected() const;
};
