#pragma once
// The phone's online services: the network check, the store's update check (with an immediate
// update when one is out), the game-services sign-in and the rewarded-advertisement flow that
// the start button and the last chance use. One manager lives for the whole run; copies in
// later scenes remove themselves, and on the desktop player it removes itself at once.
#include <functional>
#include <memory>
#include <string>

#include "core/SingletonBehaviour.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class AppUpdateManager;
class Text;
}  // namespace exposure
class GoogleAds;

class GoogleManager : public SingletonBehaviour<GoogleManager, DuplicatePolicy::DestroyNewcomer, ReleasePolicy::ClearOwn,
                                                RegisterAt::Start> {
public:
    static void Reflect(exposure::TypeBuilder<GoogleManager>& t);
    static inline exposure::Ref<GoogleManager>& instance = _instance;

    // Optional: the waiting overlay (shown while an update check or an advertisement is
    // pending) and the notice text; the flow works without them.
    exposure::Ref<exposure::GameObject> go_Delay;
    exposure::Ref<exposure::Text> txt;

    std::shared_ptr<GoogleAds> Admob;
    bool logind = false;
    bool checkedUpdate = false;  // advertisements wait for the update check to finish
    exposure::Coroutine showNoticeCroutine;
    std::shared_ptr<exposure::AppUpdateManager> appUpdateManager;

    void Start() override;

    static bool CheckNetworking();
    static bool Connected() { return CheckNetworking(); }

    // True when the request was taken (the action runs later, with or without an
    // advertisement); false when refused (offline, update check pending): then the action
    // never runs.
    bool ShowAd(std::function<void()> action);
    // Shows `t` and fades it out: fully visible until the last second of `time` (real seconds).
    void ShowNotice(const std::string& t, float time);
    void Login();
    void AppUpdateCheck();
    bool RewardEnd() const;
    bool RewardFailed() const;

private:
    exposure::Sequence CheckForUpdate();
    exposure::Sequence RewardDelay(std::function<void()> action);
    exposure::Sequence CallRewardDelay(std::function<void()> action);
    exposure::Sequence ShowNoticeCroutine(float time);
    void SetDelay(bool shown);
};
