#pragma once
// Stand-ins for the phone's online services: rewarded ads, game-services sign-in and the
// store's in-app update. The real services exist only on the phone; off the phone these
// stand-ins answer with the same operations, callbacks and events, behaving as configured in
// content/online.json or by options (online or offline, fill after a delay or no fill,
// failures to show, update available or not). They never talk to a network.
//
// Every delay is in real (unscaled) seconds and answers arrive on the main thread, at the
// start of a frame, as the real services' callbacks do.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Action.h"
#include "engine/core/Options.h"
#include "engine/scene/Subsystem.h"

namespace exposure {

enum class UpdateAvailability { Unknown, UpdateNotAvailable, UpdateAvailable, DeveloperTriggeredUpdateInProgress };
enum class AppUpdateStatus { Unknown, Pending, Downloading, Downloaded, Installing, Installed, Failed, Canceled };
enum class AppUpdateErrorCode {
    NoError, NoErrorPartiallyAllowed, ErrorUnknown, ErrorApiNotAvailable, ErrorInvalidRequest,
    ErrorUpdateUnavailable, ErrorUpdateNotAllowed, ErrorDownloadNotPresent, ErrorUpdateInProgress,
    ErrorInternalError, ErrorUserCanceled, ErrorUpdateFailed, ErrorPlayStoreNotFound, ErrorAppNotOwned
};
const char* AppUpdateErrorName(AppUpdateErrorCode c);
enum class SignInStatus { Success, InternalError, Canceled };

struct OnlineConfig {
    bool reachable = true;
    struct Ads {
        // The unit ids are configuration only: without a configured one every load fails.
        std::string unitId;
        std::string testUnitId;
        bool fill = true;          // a load delivers an ad (after loadDelay) or answers "no fill"
        float loadDelay = 1.0f;
        int failShows = 0;         // shows that fail before one succeeds; -1: every show fails
        float showDuration = 3.0f; // seconds on screen before the reward and the close
        double rewardAmount = 1.0;
        std::string rewardType = "Reward";
    } ads;
    struct SignIn {
        bool succeed = true;
        float delay = 0.5f;
    } signIn;
    struct Update {
        UpdateAvailability availability = UpdateAvailability::UpdateNotAvailable;
        AppUpdateErrorCode error = AppUpdateErrorCode::NoError;  // the info request fails with it
        float checkDelay = 0.5f;
        float downloadTime = 2.0f;
        float installDelay = 0.5f;  // Downloaded until the request is done
        float completeDelay = 0.5f;
    } update;

    // Reads a config file; errors ("file:line: message") leave the defaults of bad fields.
    static OnlineConfig Load(const std::string& path, std::vector<std::string>& errors);
    static OnlineConfig Parse(const std::string& text, const std::string& label, std::vector<std::string>& errors);
    // --offline, --ads, --ads-delay, --sign-in, --update.
    void ApplyOptions(const Options& options);
};

class OnlineServices : public Subsystem {
public:
    // Reads content/online.json (or --online-config) and the options.
    explicit OnlineServices(World& world);
    ~OnlineServices() override;
    static OnlineServices& Get();

    OnlineConfig& config() { return _config; }
    bool reachable() const { return _config.reachable; }
    void SetReachable(bool r) { _config.reachable = r; }

    // Runs `fn` after `seconds` of real time, at the start of a frame.
    void After(float seconds, std::function<void()> fn);
    void OnInput() override;
    float clock() const { return _clock; }
    int failedShowsLeft = 0;  // counts down config().ads.failShows

private:
    struct Pending {
        float due;
        uint64_t order;
        std::function<void()> fn;
    };
    OnlineConfig _config;
    std::vector<Pending> _pending;
    float _clock = 0.0f;
    uint64_t _order = 0;
};

// --- rewarded ads -------------------------------------------------------------------------

struct AdRequest {};  // a default request: no targeting
struct AdError {
    int code = 0;
    std::string message;
};
struct Reward {
    std::string type;
    double amount = 0.0;
};

// One loaded rewarded ad. It can be shown once.
class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
public:
    using LoadCallback = std::function<void(std::shared_ptr<RewardedAd> ad, const AdError* error)>;
    // Loads an ad for a unit; the callback gets the ad, or null and an error (offline, no fill).
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);

    bool CanShowAd() const { return !_shown && !_destroyed; }
    // Opens the ad (or fails to show it, as configured); the reward callback runs when it
    // has been watched, just before it closes.
    void Show(std::function<void(const Reward&)> onReward);
    void Destroy() { _destroyed = true; }
    const std::string& adUnitId() const { return _unitId; }

    Action<> OnAdFullScreenContentOpened;
    Action<> OnAdFullScreenContentClosed;
    Action<const AdError&> OnAdFullScreenContentFailed;

private:
    std::string _unitId;
    bool _shown = false;
    bool _destroyed = false;
};

// --- game-services sign-in ----------------------------------------------------------------

struct GameServices {
    // Signs the local player in; the callback reports the result after the configured delay
    // (InternalError when offline or configured to fail).
    static void Authenticate(std::function<void(SignInStatus)> callback);
};

// --- in-app update ------------------------------------------------------------------------

struct AppUpdateInfo {
    UpdateAvailability updateAvailability = UpdateAvailability::Unknown;
    int availableVersionCode = 0;
};

class AppUpdateInfoOperation {
public:
    bool isDone() const { return _done; }
    bool isSuccessful() const { return _done && _error == AppUpdateErrorCode::NoError; }
    AppUpdateErrorCode error() const { return _error; }
    const AppUpdateInfo& result() const { return _info; }

private:
    friend class AppUpdateManager;
    bool _done = false;
    AppUpdateErrorCode _error = AppUpdateErrorCode::NoError;
    AppUpdateInfo _info;
};

class AppUpdateRequest {
public:
    bool isDone() const { return _done; }
    AppUpdateStatus status() const { return _status; }
    AppUpdateErrorCode error() const { return _error; }

private:
    friend class AppUpdateManager;
    bool _done = false;
    AppUpdateStatus _status = AppUpdateStatus::Pending;
    AppUpdateErrorCode _error = AppUpdateErrorCode::NoError;
};

class AppUpdateOperation {
public:
    bool isDone() const { return _done; }
    AppUpdateErrorCode error() const { return _error; }

private:
    friend class AppUpdateManager;
    bool _done = false;
    AppUpdateErrorCode _error = AppUpdateErrorCode::NoError;
};

enum class AppUpdateType { Immediate, Flexible };
struct AppUpdateOptions {
    AppUpdateType type = AppUpdateType::Immediate;
    static AppUpdateOptions ImmediateAppUpdateOptions() { return {AppUpdateType::Immediate}; }
};

// The in-app update client (one per check is fine).
class AppUpdateManager {
public:
    std::shared_ptr<AppUpdateInfoOperation> GetAppUpdateInfo();
    std::shared_ptr<AppUpdateRequest> StartUpdate(const AppUpdateInfo& info, const AppUpdateOptions& options);
    // Installs a downloaded update; on the phone this restarts the game, here it only logs.
    std::shared_ptr<AppUpdateOperation> CompleteUpdate();
};

}  // namespace exposure
