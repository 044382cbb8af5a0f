#include "online/GoogleManager.h"

#include "engine/platform/Application.h"

using namespace exposure;

EXPOSURE_REGISTER(GoogleManager)

void GoogleManager::Reflect(TypeBuilder<GoogleManager>&) {}

bool GoogleManager::Connected() const {
    return Application::internetReachability() != NetworkReachability::NotReachable;
}

bool GoogleManager::ShowAd(std::function<void()> action) {
    Log::Warning("GoogleManager 광고를 보여줍니다.");
    if (!Connected()) {
        Log::Warning("GoogleAds 네트워크가 없습니다.");
        return false;
    }
    Log::Warning("GoogleManager 광고가 없습니다.");
    // No advertisement to wait for: the player is not kept from the game.
    if (action) action();
    return true;
}
