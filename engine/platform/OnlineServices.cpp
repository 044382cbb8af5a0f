/*
 * Plays the part of the ad, sign-in and update services locally, with outcomes and delays taken
 * from a configuration. Defaults are overlaid by a JSON file and then by command-line options.
 * Each request queues its outcome through After, and OnInput advances a clock and runs the
 * callbacks that have come due. So no result, not even a failure, arrives inside the call that
 * asked for it, and none arrives unless frames keep running.
 */
#include "OnlineServices.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"

namespace exposure {

using nlohmann::json;

// The enum's value is the index, so the table must keep the enum's order. A negative value turns
// into a huge size_t and gets "ErrorUnknown", as does one past the end. OnlineConfig::Parse
// matches the file's text against these same names.
const char* AppUpdateErrorName(AppUpdateErrorCode c) {
    static const char* names[] = {"NoError", "NoErrorPartiallyAllowed", "ErrorUnknown", "ErrorApiNotAvailable",
                                  "ErrorInvalidRequest", "ErrorUpdateUnavailable", "ErrorUpdateNotAllowed",
                                  "ErrorDownloadNotPresent", "ErrorUpdateInProgress", "ErrorInternalError",
                                  "ErrorUserCanceled", "ErrorUpdateFailed", "ErrorPlayStoreNotFound",
                                  "ErrorAppNotOwned"};
    auto i = static_cast<size_t>(c);
    return i < std::size(names) ? names[i] : "ErrorUnknown";
}

namespace {
// Turns a byte offset into a line number counted from 1: in "a\nb", offset 2 has one newline
// before it and gives 2. The clamp keeps the iterator inside the text.
int LineAt(const std::string& text, size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Reads the known fields of a section; a field of the wrong type is reported and skipped.
struct Fields {
    // Held by reference, as is `errors`, so both must outlive this object. `where` is the prefix
    // of each message, for example "online.json: ads.", to which the field name is added.
    const json& obj;
    std::string where;
    std::vector<std::string>& errors;

    template <typename T>
    void Read(const char* name, T& out) {
        // A missing field is no error: `out` keeps the default it came with, as it does after a
        // reported error.
        auto it = obj.find(name);
        if (it == obj.end()) return;
        bool ok;
        // bool is tested first because std::is_arithmetic_v is true for it as well; otherwise a
        // flag would have to be a number.
        if constexpr (std::is_same_v<T, bool>) ok = it->is_boolean();
        else if constexpr (std::is_arithmetic_v<T>) ok = it->is_number();
        else ok = it->is_string();
        if (!ok) {
            errors.push_back(where + name + ": wrong type");
            return;
        }
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
            // A number the field cannot hold would not convert to a value at all.
            const double v = it->get<double>();
            // lowest() is used because min() of a floating-point type is its smallest positive
            // value. A 1e39 meant for a float is reported, since a float ends near 3.4e38. A
            // fraction passes the test for an integer field and is cut: 2.7 is stored as 2.
            if (!(v >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
                  v <= static_cast<double>(std::numeric_limits<T>::max()))) {
                errors.push_back(where + name + ": out of range");
                return;
            }
        }
        out = it->get<T>();
    }
    // Stores the position of the matching word, not the word. A value that is not a string ends in
    // the same error as an unknown word, and `out` is left alone.
    void ReadChoice(const char* name, int& out, std::initializer_list<const char*> choices) {
        auto it = obj.find(name);
        if (it == obj.end()) return;
        if (it->is_string()) {
            int i = 0;
            for (const char* c : choices) {
                if (*it == c) {
                    out = i;
                    return;
                }
                ++i;
            }
        }
        errors.push_back(where + name + ": not one of the known values");
    }
};

// Parse casts the position of a word to UpdateAvailability, so this order must match the enum's
// values: "available" becomes 2.
constexpr std::initializer_list<const char*> kAvailability = {"unknown", "notAvailable", "available", "inProgress"};
}  // namespace

OnlineConfig OnlineConfig::Parse(const std::string& text, const std::string& label, std::vector<std::string>& errors) {
    OnlineConfig c;
    json doc;
    try {
        doc = JsonReader::Parse(text, label);
    } catch (const JsonError& e) {  // bad syntax, too deep, or a number too large to hold
        errors.push_back(label + ":" + std::to_string(LineAt(text, e.offset())) + ": " + e.reason());
        // Text that does not parse yields the plain defaults; past this point errors are per
        // field, and the good fields still count.
        return c;
    }
    if (!doc.is_object()) {
        errors.push_back(label + ":1: the online configuration is one object");
        return c;
    }
    Fields top{doc, label + ": ", errors};
    top.Read("reachable", c.reachable);
    if (auto a = doc.find("ads"); a != doc.end() && a->is_object()) {
        Fields f{*a, label + ": ads.", errors};
        f.Read("unitId", c.ads.unitId);
        f.Read("testUnitId", c.ads.testUnitId);
        f.Read("fill", c.ads.fill);
        f.Read("loadDelay", c.ads.loadDelay);
        f.Read("failShows", c.ads.failShows);
        f.Read("showDuration", c.ads.showDuration);
        f.Read("rewardAmount", c.ads.rewardAmount);
        f.Read("rewardType", c.ads.rewardType);
    }
    if (auto s = doc.find("signIn"); s != doc.end() && s->is_object()) {
        Fields f{*s, label + ": signIn.", errors};
        f.Read("succeed", c.signIn.succeed);
        f.Read("delay", c.signIn.delay);
    }
    if (auto u = doc.find("update"); u != doc.end() && u->is_object()) {
        Fields f{*u, label + ": update.", errors};
        // Starts from the default, so that a missing or unknown word casts back to the same
        // availability.
        int availability = static_cast<int>(c.update.availability);
        f.ReadChoice("availability", availability, kAvailability);
        c.update.availability = static_cast<UpdateAvailability>(availability);
        if (auto e = u->find("error"); e != u->end()) {
            bool found = false;
            // The loop ends at the last enumerator it names; a code added after that one would not
            // be recognised until this bound moves.
            for (int i = 0; i <= static_cast<int>(AppUpdateErrorCode::ErrorAppNotOwned); ++i)
                if (e->is_string() && *e == AppUpdateErrorName(static_cast<AppUpdateErrorCode>(i))) {
                    c.update.error = static_cast<AppUpdateErrorCode>(i);
                    found = true;
                }
            if (!found) errors.push_back(label + ": update.error: not an update error name");
        }
        f.Read("checkDelay", c.update.checkDelay);
        f.Read("downloadTime", c.update.downloadTime);
        f.Read("installDelay", c.update.installDelay);
        f.Read("completeDelay", c.update.completeDelay);
    }
    return c;
}

OnlineConfig OnlineConfig::Load(const std::string& path, std::vector<std::string>& errors) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errors.push_back(path + ": cannot open the online configuration; using the defaults");
        return {};
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), path, errors);
}

// Runs after the file is read, so an option given on the command line wins; one that is absent
// leaves the file's value.
void OnlineConfig::ApplyOptions(const Options& options) {
    if (options.Has("offline")) reachable = false;
    if (auto a = options.Get("ads")) {
        // Any word but "nofill" turns fill on. Then "failshow" makes every show fail (-1 never
        // counts down) and "fill" makes none fail. A file with failShows 2 and --ads=failshow ends
        // with fill true and failShows -1.
        ads.fill = *a != "nofill";
        if (*a == "failshow") ads.failShows = -1;
        else if (*a == "fill") ads.failShows = 0;
    }
    if (auto d = options.Get("ads-delay")) {
        try {
            ads.loadDelay = std::stof(*d);
        } catch (const std::exception&) {
            Log::Error("online: --ads-delay needs seconds, not '{}'", *d);
        }
    }
    if (auto s = options.Get("sign-in")) signIn.succeed = *s == "success";
    if (auto u = options.Get("update")) {
        // Cleared first because GetAppUpdateInfo reports availability only when there is no error;
        // an error from the file would otherwise hide the availability chosen here.
        update.error = AppUpdateErrorCode::NoError;
        if (*u == "none") update.availability = UpdateAvailability::UpdateNotAvailable;
        else if (*u == "available") update.availability = UpdateAvailability::UpdateAvailable;
        else if (*u == "unknown") update.availability = UpdateAvailability::Unknown;
        else if (*u == "inprogress") update.availability = UpdateAvailability::DeveloperTriggeredUpdateInProgress;
        else if (*u == "error") update.error = AppUpdateErrorCode::ErrorApiNotAvailable;
    }
}

OnlineServices::OnlineServices(World& world) : Subsystem(world) {
    const Options& o = world.options().options;
    std::string path = o.GetOr("online-config", Paths::Content("online.json").string());
    std::vector<std::string> errors;
    _config = OnlineConfig::Load(path, errors);
    for (const auto& e : errors) Log::Error("online: {}", e);
    _config.ApplyOptions(o);
    // Taken after the options, which may have changed failShows. Show counts this copy down and
    // leaves the configuration as it is.
    failedShowsLeft = _config.ads.failShows;
}

OnlineServices::~OnlineServices() = default;

OnlineServices& OnlineServices::Get() { return World::Get().GetSubsystem<OnlineServices>(); }

// A negative delay counts as 0, and even 0 waits for the next OnInput. `_order` separates
// callbacks due at the same moment, so they run in the order they were queued.
void OnlineServices::After(float seconds, std::function<void()> fn) {
    _pending.push_back({_clock + std::max(0.0f, seconds), _order++, std::move(fn)});
}

void OnlineServices::OnInput() {
    // Unscaled time, so answers still arrive while the game's time scale is 0.
    _clock += Time::unscaledDeltaTime;
    // Callbacks may schedule more; run only what is due now, in the order it was scheduled.
    std::vector<Pending> due;
    // Splits off what is due before anything runs, because a callback that calls After changes
    // _pending. With the clock at 1.5, entries due at 1.2 (order 4), 1.2 (order 3) and 2.0 leave
    // the last one waiting and run order 3, then order 4. What a callback adds waits for the next
    // OnInput, even with no delay.
    auto split = std::stable_partition(_pending.begin(), _pending.end(), [&](const Pending& p) { return p.due > _clock; });
    due.assign(std::make_move_iterator(split), std::make_move_iterator(_pending.end()));
    _pending.erase(split, _pending.end());
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& p : due) p.fn();
}

// --- rewarded ads -------------------------------------------------------------------------

void RewardedAd::Load(const std::string& adUnitId, const AdRequest&, LoadCallback callback) {
    OnlineServices& s = OnlineServices::Get();
    const auto& cfg = s.config().ads;
    // Copied because the callback runs after this call has returned, when the caller's string may
    // be gone.
    std::string unit = adUnitId;
    // The delay is fixed now, but reachability and fill are read when it ends. Offline is reported
    // ahead of an empty unit id, and that ahead of no fill. The callback gets either an ad or an
    // error, never both; the error is a local, so its pointer is good only during the call.
    s.After(cfg.loadDelay, [&s, unit, callback = std::move(callback)] {
        if (!s.reachable()) {
            AdError e{2, "Network error (stand-in: offline)"};
            callback(nullptr, &e);
        } else if (unit.empty()) {
            AdError e{1, "Invalid request: empty ad unit id"};
            callback(nullptr, &e);
        } else if (!s.config().ads.fill) {
            AdError e{3, "No fill (stand-in configured without ads)"};
            callback(nullptr, &e);
        } else {
            auto ad = std::make_shared<RewardedAd>();
            ad->_unitId = unit;
            callback(ad, nullptr);
        }
    });
}

void RewardedAd::Show(std::function<void(const Reward&)> onReward) {
    OnlineServices& s = OnlineServices::Get();
    // Queued events hold the ad weakly and do not keep it alive. The caller must hold its
    // shared_ptr until the ad closes; if it lets go earlier, the remaining events and the reward
    // are dropped.
    std::weak_ptr<RewardedAd> weak = weak_from_this();
    if (!CanShowAd()) {
        s.After(0.0f, [weak] {
            if (auto ad = weak.lock()) ad->OnAdFullScreenContentFailed.Invoke(AdError{4, "The ad was already shown"});
        });
        return;
    }
    // Set before the failure test, so a show that fails marks the ad as shown too.
    _shown = true;
    if (s.failedShowsLeft != 0) {
        // A positive count is used up, so 2 fails two shows and lets the third through; a negative
        // one stays and fails every show.
        if (s.failedShowsLeft > 0) --s.failedShowsLeft;
        s.After(0.0f, [weak] {
            if (auto ad = weak.lock(); ad && !ad->_destroyed)
                ad->OnAdFullScreenContentFailed.Invoke(AdError{5, "Failed to show (stand-in configured to fail)"});
        });
        return;
    }
    // Copied at the start of the show, so later changes to the configuration do not alter it.
    Reward reward{s.config().ads.rewardType, s.config().ads.rewardAmount};
    s.After(0.0f, [weak] {
        if (auto ad = weak.lock(); ad && !ad->_destroyed) ad->OnAdFullScreenContentOpened.Invoke();
    });
    // Queued after the opening event, so even with a duration of 0 the ad opens before it closes.
    // The reward comes before the closing event, and the locked pointer keeps the ad alive through
    // both.
    s.After(s.config().ads.showDuration, [weak, reward, onReward = std::move(onReward)] {
        auto ad = weak.lock();
        if (!ad || ad->_destroyed) return;
        if (onReward) onReward(reward);
        ad->OnAdFullScreenContentClosed.Invoke();
    });
}

// --- game-services sign-in ----------------------------------------------------------------

void GameServices::Authenticate(std::function<void(SignInStatus)> callback) {
    OnlineServices& s = OnlineServices::Get();
    s.After(s.config().signIn.delay, [&s, callback = std::move(callback)] {
        // Evaluated when the delay ends, so a connection that changes in the meantime counts.
        bool ok = s.reachable() && s.config().signIn.succeed;
        if (callback) callback(ok ? SignInStatus::Success : SignInStatus::InternalError);
    });
}

// --- in-app update ------------------------------------------------------------------------

std::shared_ptr<AppUpdateInfoOperation> AppUpdateManager::GetAppUpdateInfo() {
    OnlineServices& s = OnlineServices::Get();
    auto op = std::make_shared<AppUpdateInfoOperation>();
    // The caller gets the operation at once and polls it; the callback shares it, so it lives
    // until both let go. On an error the info keeps its initial values.
    s.After(s.config().update.checkDelay, [&s, op] {
        op->_done = true;
        if (!s.reachable()) {
            op->_error = AppUpdateErrorCode::ErrorApiNotAvailable;
        } else {
            op->_error = s.config().update.error;
            if (op->_error == AppUpdateErrorCode::NoError) {
                op->_info.updateAvailability = s.config().update.availability;
                op->_info.availableVersionCode =
                    op->_info.updateAvailability == UpdateAvailability::UpdateAvailable ? 2 : 1;
            }
        }
    });
    return op;
}

std::shared_ptr<AppUpdateRequest> AppUpdateManager::StartUpdate(const AppUpdateInfo& info, const AppUpdateOptions&) {
    OnlineServices& s = OnlineServices::Get();
    auto req = std::make_shared<AppUpdateRequest>();
    // The info passed in decides, not the current configuration, and this refusal is also
    // delivered through the queue.
    if (info.updateAvailability != UpdateAvailability::UpdateAvailable) {
        s.After(0.0f, [req] {
            req->_done = true;
            req->_status = AppUpdateStatus::Failed;
            req->_error = AppUpdateErrorCode::ErrorUpdateUnavailable;
        });
        return req;
    }
    const auto& u = s.config().update;
    // All three steps are timed from now: with a download of 3 s and an install delay of 1 s, the
    // status is Downloaded at 3 and the request is done at 4. If both are 0 they fall due
    // together, and the queue order keeps the sequence.
    s.After(0.0f, [req] { req->_status = AppUpdateStatus::Downloading; });
    s.After(u.downloadTime, [req] { req->_status = AppUpdateStatus::Downloaded; });
    s.After(u.downloadTime + u.installDelay, [req] { req->_done = true; });
    return req;
}

std::shared_ptr<AppUpdateOperation> AppUpdateManager::CompleteUpdate() {
    OnlineServices& s = OnlineServices::Get();
    auto op = std::make_shared<AppUpdateOperation>();
    // Completion only logs and marks this operation done; the request from StartUpdate is not
    // touched.
    s.After(s.config().update.completeDelay, [op] {
        Log::Info("online: (stand-in) the downloaded update would now install and restart the game");
        op->_done = true;
    });
    return op;
}

}  // namespace exposure
