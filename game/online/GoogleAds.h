#pragma once
// The thin wrapper around the rewarded-ads SDK: loads and shows one advertisement at a time.
// When to load, wait and retry is the online manager's business; it owns the one instance.
#include <memory>
#include <string>

#include "engine/platform/OnlineServices.h"

class GoogleAds : public std::enable_shared_from_this<GoogleAds> {
public:
    // The unit ids come from the online configuration; every load uses the release one.
    static std::shared_ptr<GoogleAds> Create();

    std::string adUnitId;
    std::string adTestId;  // the SDK's test unit, kept beside the release one
    std::shared_ptr<exposure::RewardedAd> rewardedAd;  // used at most once

    // The device's network check (the manager's Connected is this one).
    static bool NetworkReachable();

    // Drops the current advertisement and starts loading a new one (nothing offline).
    void RequestAndLoadRewardedAd();
    // True when an advertisement was loaded and is now on screen.
    bool ShowRewardedAd();
    bool GetIsADLoaded() const { return rewardedAd != nullptr; }
    static exposure::AdRequest CreateAdRequest() { return {}; }
    static void PrintStatus(const std::string& s);

    // True once the full-screen content has closed or failed to show.
    bool isRewardEnd() const { return _isRewardEnd; }
    // True when the last advertisement failed to show.
    bool isFailed() const { return _isFailed; }

private:
    GoogleAds() = default;
    void OnLoaded(std::shared_ptr<exposure::RewardedAd> ad, const exposure::AdError* error);
    bool _isRewardEnd = false;
    bool _isFailed = false;
};
