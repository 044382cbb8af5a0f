/*
 * Keeps one rewarded advertisement and turns the SDK's callbacks into state that GoogleManager
 * polls. A load ends in OnLoaded, which stores the advertisement and attaches its handlers;
 * showing it clears both flags, and closing or failing sets them again. Callbacks hold only weak
 * references, so a late one does nothing once the wrapper is gone.
 */
#include "online/GoogleAds.h"

#include "engine/core/Log.h"
#include "engine/platform/Application.h"

using namespace exposure;

std::shared_ptr<GoogleAds> GoogleAds::Create() {
    std::shared_ptr<GoogleAds> ads(new GoogleAds());
    const OnlineConfig::Ads& config = OnlineServices::Get().config().ads;
    ads->adUnitId = config.unitId;
    ads->adTestId = config.testUnitId;
    return ads;
}

bool GoogleAds::NetworkReachable() {
    return Application::internetReachability() != NetworkReachability::NotReachable;
}

void GoogleAds::PrintStatus(const std::string& s) { Log::Warning("{}", s); }

void GoogleAds::RequestAndLoadRewardedAd() {
    Log::Info("광고 로드 시작");
    // Cleared before the network check, so GetIsADLoaded stays false offline and a polling caller
    // can't take the old advertisement for the new one.
    if (rewardedAd) rewardedAd->Destroy();
    rewardedAd = nullptr;
    // Assets are reference-counted: dropping the old advertisement releases what it held.

    if (!NetworkReachable()) {
        PrintStatus("GoogleAds 광고 생성 :: 네트워크가 연결되어 있지 않습니다.");
        return;
    }
    // The answer may come after the manager (and this wrapper) are gone.
    std::weak_ptr<GoogleAds> weak = weak_from_this();
    RewardedAd::Load(adUnitId, CreateAdRequest(), [weak](std::shared_ptr<RewardedAd> ad, const AdError* error) {
        if (auto self = weak.lock()) self->OnLoaded(std::move(ad), error);
    });
}

void GoogleAds::OnLoaded(std::shared_ptr<RewardedAd> ad, const AdError* error) {
    // Either failure leaves rewardedAd null; callers learn of it only because GetIsADLoaded never
    // turns true.
    if (error) {
        PrintStatus("Google Rewarded ad failed to load with error: " + error->message);
        return;
    }
    if (!ad) {
        PrintStatus("Google Rewarded ad failed to load.");
        return;
    }
    PrintStatus("Google Rewarded loaded");
    rewardedAd = ad;
    std::weak_ptr<GoogleAds> weak = weak_from_this();
    ad->OnAdFullScreenContentOpened.Add([weak] {
        if (auto self = weak.lock()) {
            PrintStatus("Google 광고 오픈");
            self->_isRewardEnd = false;
        }
    });
    ad->OnAdFullScreenContentClosed.Add([weak] {
        if (auto self = weak.lock()) {
            PrintStatus("Google 광고 닫음");
            self->_isRewardEnd = true;
        }
    });
    ad->OnAdFullScreenContentFailed.Add([weak](const AdError& e) {
        auto self = weak.lock();
        if (!self) return;
        PrintStatus("Google 광고 노출 실패와 이유 : " + e.message + " // 다시 광고 호출");
        self->rewardedAd = nullptr;
        // Failure also counts as the end: RewardDelay waits on this flag and only then reads
        // _isFailed to choose a reload over the reward.
        self->_isRewardEnd = true;
        self->_isFailed = true;
    });
}

bool GoogleAds::ShowRewardedAd() {
    _isFailed = false;
    if (!rewardedAd || !rewardedAd->CanShowAd()) {
        PrintStatus("Google Rewarded ad is not ready yet.");
        return false;
    }
    // Reset before Show, or the true left by the previous advertisement would end the manager's
    // wait at once.
    _isRewardEnd = false;
    PrintStatus("GoogleAds 광고 표시.");
    std::weak_ptr<GoogleAds> weak = weak_from_this();
    rewardedAd->Show([weak](const Reward& reward) {
        if (auto self = weak.lock()) {
            PrintStatus(fmt::format("GoogleAds 리워드 광고 보상 제공 : {}", reward.amount));
            // The advertisement is spent once rewarded; the wait itself ends with the closed
            // callback, not here.
            self->rewardedAd = nullptr;
        }
    });
    return true;
}
