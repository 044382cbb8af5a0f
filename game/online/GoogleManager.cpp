#include "online/GoogleManager.h"

#include "core/GameConfig.h"
#include "core/LocalLanguageSetting.h"
#include "engine/platform/OnlineServices.h"
#include "engine/ui/Text.h"
#include "online/GoogleAds.h"
#include "ui/Fade.h"

using namespace exposure;

EXPOSURE_REGISTER(GoogleManager)

namespace {
constexpr float kRemovedRevealSeconds = 0.2f;  // the desktop player's reveal when the manager goes
constexpr float kAdLoadWaitSeconds = 10.0f;    // real time an attempt waits for its advertisement
constexpr float kUpdateErrorNoticeSeconds = 3.0f;
constexpr float kRefusedNoticeSeconds = 1.0f;
}  // namespace

void GoogleManager::Reflect(TypeBuilder<GoogleManager>& t) {
    t.Field("go_Delay", &GoogleManager::go_Delay).Field("txt", &GoogleManager::txt);
}

void GoogleManager::Start() {
    SingletonBehaviour::Start();
    if (GameConfig::IsPc()) {
        Log::Warning("GoogleManager 구글 매니저를 제거");
        Destroy(gameObject());
        Fade::FadeSetting(false, kRemovedRevealSeconds, Color(0, 0, 0, 1));
        return;
    }
    if (!isRegistered()) {  // the run's manager came with an earlier scene; the base removes this one
        Log::Warning("GoogleManager 구글 매니저를 제거");
        return;
    }
    Log::Warning("GoogleManager 구글 매니저를 생성");
    if (txt) txt->SetEnabled(false);
    Admob = GoogleAds::Create();
    DontDestroyOnLoad(gameObject());
    AppUpdateCheck();
}

bool GoogleManager::CheckNetworking() { return GoogleAds::NetworkReachable(); }

bool GoogleManager::RewardEnd() const { return Admob && Admob->isRewardEnd(); }
bool GoogleManager::RewardFailed() const { return Admob && Admob->isFailed(); }

void GoogleManager::SetDelay(bool shown) {
    if (go_Delay) go_Delay->SetActive(shown);
}

// --- update check and sign-in ---

void GoogleManager::AppUpdateCheck() {
    if (GameConfig::IsPc()) {
        checkedUpdate = true;
        return;
    }
    appUpdateManager = std::make_shared<AppUpdateManager>();
    Log::Info("GoogleManager 앱 업데이트를 확인을 시작합니다.");
    StartCoroutine(CheckForUpdate());
}

Sequence GoogleManager::CheckForUpdate() {
    // This check's own client: a second check started meanwhile replaces the field.
    std::shared_ptr<AppUpdateManager> client = appUpdateManager;
    std::shared_ptr<AppUpdateInfoOperation> info = client->GetAppUpdateInfo();
    SetDelay(true);
    // Polled in a loop: with a WaitUntil lambda holding `info`, GCC 12 built this sequence so
    // that the capture was released once too often (ASan: use after free at teardown).
    while (!info->isDone()) co_await NextFrame();

    if (!info->isSuccessful()) {
        const std::string name = AppUpdateErrorName(info->error());
        Log::Info("GoogleManager 업데이트 오류 {}", name);
        ShowNotice("GoogleManager UpdateError " + name, kUpdateErrorNoticeSeconds);
        SetDelay(false);
        checkedUpdate = true;
        co_return;
    }

    const UpdateAvailability availability = info->result().updateAvailability;
    if (availability == UpdateAvailability::UpdateAvailable) {
        std::shared_ptr<AppUpdateRequest> request =
            client->StartUpdate(info->result(), AppUpdateOptions::ImmediateAppUpdateOptions());
        while (!request->isDone()) {
            if (request->status() == AppUpdateStatus::Downloading) Log::Info("GoogleManager 앱 다운 중");
            else if (request->status() == AppUpdateStatus::Downloaded) Log::Info("GoogleManager 앱 다운 완료");
            co_await NextFrame();
        }
        std::shared_ptr<AppUpdateOperation> complete = client->CompleteUpdate();
        while (!complete->isDone()) co_await WaitForEndOfFrame();
    } else if (availability == UpdateAvailability::UpdateNotAvailable) {
        Log::Info("GoogleManager 업데이트 없음 , 로그인 시도");
        Login();
    } else {  // unknown, or an update already in progress
        Log::Info("GoogleManager 업데이트 가능 여부를 알 수 없음");
    }
    co_await NextFrame();
    SetDelay(false);
    checkedUpdate = true;
}

void GoogleManager::Login() {
    Log::Warning("GoogleManager 플레이어 로그인 시도");
    Ref<GoogleManager> self(this);
    GameServices::Authenticate([self](SignInStatus status) {
        if (status == SignInStatus::Success) {
            if (self) self->logind = true;
            Log::Warning("GoogleManager 플레이어 로그인 성공 업데이트 확인");
        } else {
            Log::Warning("GoogleManager 플레이어 로그인 실패");
        }
    });
}

// --- rewarded advertisements ---

bool GoogleManager::ShowAd(std::function<void()> action) {
    Log::Warning("GoogleManager 광고를 보여줍니다.");
    if (!Connected()) {
        Log::Warning("GoogleAds 네트워크가 없습니다.");
        ShowNotice(LocalLanguageSetting::Instance().GetLocalText("Tip", "Connecting"), kRefusedNoticeSeconds);
        return false;
    }
    if (!checkedUpdate) {
        AppUpdateCheck();
        ShowNotice("Update Checking...", kRefusedNoticeSeconds);
        return false;
    }
    SetDelay(true);
    if (Admob && Admob->ShowRewardedAd()) {
        Log::Warning("GoogleManager 광고가 존재합니다.");
        StartCoroutine(RewardDelay(std::move(action)));
    } else {
        Log::Warning("GoogleManager 광고가 없습니다.");
        StartCoroutine(CallRewardDelay(std::move(action)));
    }
    return true;
}

Sequence GoogleManager::RewardDelay(std::function<void()> action) {
    Log::Warning("GoogleManager 광고가 종료 대기 시작-------------");
    co_await WaitUntil([this] { return RewardEnd(); });
    Log::Warning("GoogleManager 광고가 종료 대기 종료-------------");
    if (RewardFailed()) {
        Log::Warning("GoogleManager 광고 실패.--------------");
        StartCoroutine(CallRewardDelay(std::move(action)));
        co_return;
    }
    Log::Warning("GoogleManager 광고가 끝나 지정된 이벤트를 실행합니다.--------------");
    if (action) action();
    Admob->RequestAndLoadRewardedAd();
    SetDelay(false);
}

Sequence GoogleManager::CallRewardDelay(std::function<void()> action) {
    Admob->RequestAndLoadRewardedAd();
    float waited = 0.0f;
    while (waited < kAdLoadWaitSeconds) {
        waited += Time::unscaledDeltaTime;  // real time: the game may be frozen behind the overlay
        if (Admob->GetIsADLoaded()) {
            Log::Warning("GoogleManager 광고 로드 성공.--------------");
            break;
        }
        co_await NextFrame();
    }
    // The caller was promised its action: if the new attempt is refused after all (the
    // network went away since the load), it runs without an advertisement.
    if (Admob->GetIsADLoaded() && ShowAd(action)) co_return;
    if (action) action();
    SetDelay(false);
}

// --- notices ---

void GoogleManager::ShowNotice(const std::string& t, float time) {
    if (txt) {
        txt->SetEnabled(true);
        txt->text = t;
    }
    if (showNoticeCroutine.IsRunning()) StopCoroutine(showNoticeCroutine);
    showNoticeCroutine = StartCoroutine(ShowNoticeCroutine(time));
}

Sequence GoogleManager::ShowNoticeCroutine(float time) {
    // Opaque until the last second, then fading over it (real time: shown while frozen).
    float alpha = time;
    while (alpha > 0.0f) {
        if (txt) {
            Color c = txt->color;
            c.a = Mathf::Clamp01(alpha);
            txt->color = c;
        }
        co_await NextFrame();
        alpha -= Time::unscaledDeltaTime;
    }
    if (txt) txt->SetEnabled(false);
    showNoticeCroutine = {};
}
