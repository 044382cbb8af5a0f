// The phone's online services over the stand-ins: the update check and sign-in gating the
// advertisements, the advertisement flow (load on demand, show, retry, give up after 10 s),
// the manager's notices, and the last chance through the player's death chain.
#include <gtest/gtest.h>

#include "PlayerFixture.h"
#include "engine/platform/OnlineServices.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "online/GoogleAds.h"
#include "online/GoogleManager.h"
#include "online/LastChanceAds_Mobile.h"
#include "scenes/SceneLoader.h"
#include "ui/Fade.h"

namespace {

using namespace exposure;

// Tests count these lines to learn how often a check or a sign-in was started, so they have to
// match the text the manager logs.
constexpr const char* kUpdateStarted = "GoogleManager 앱 업데이트를 확인을 시작합니다.";
constexpr const char* kSignInTried = "GoogleManager 플레이어 로그인 시도";

// Short, round delays so a test reads in seconds.
void QuickServices(OnlineConfig& c) {
    // Sets the values that the timings below are built on; a test's own configure runs afterwards
    // and names only what differs. An advertisement takes 1 s to load and 2 s to watch, and the
    // update answer comes after 0.5 s.
    c.reachable = true;
    c.ads.fill = true;
    c.ads.loadDelay = 1.0f;
    c.ads.showDuration = 2.0f;
    c.ads.failShows = 0;
    c.signIn.succeed = true;
    c.signIn.delay = 0.2f;
    c.update.availability = UpdateAvailability::UpdateNotAvailable;
    c.update.error = AppUpdateErrorCode::NoError;
    c.update.checkDelay = 0.5f;
    c.update.downloadTime = 1.0f;
    c.update.installDelay = 0.2f;
    c.update.completeDelay = 0.3f;
}

// The manager stays alive only on a phone; with the default configuration it removes itself.
TestWorld::Config Phone() {
    TestWorld::Config c;
    c.platform = "phone";
    return c;
}

// A phone world holding the manager from its template. `configure` runs before the
// manager's first frame, which starts the update check.
struct OnlineWorld {
    // Declared first, so the world is built before the services are fetched and is destroyed after
    // the other members.
    TestWorld tw;
    OnlineServices& online;
    GoogleManager* gm = nullptr;

    template <typename F>
    explicit OnlineWorld(F configure, TestWorld::Config config = Phone())
        : tw(config), online(OnlineServices::Get()) {
        // The services are set up before the template is instantiated, because the manager starts
        // its update check in its first frame and would otherwise use the previous settings.
        QuickServices(online.config());
        online.failedShowsLeft = 0;
        configure(online.config());
        // The countdown of failing shows is kept apart from the configuration, so it has to be
        // copied again after configure may have changed failShows.
        online.failedShowsLeft = online.config().ads.failShows;
        // gm stays null when the template can't be loaded. On the desktop the manager removes
        // itself, so tests there look at GoogleManager::instance and not at this pointer.
        if (auto t = Resources::Load("Prefabs/GoogleManager")) gm = Instantiate(*t)->GetComponent<GoogleManager>();
        tw.Step();
    }
    OnlineWorld() : OnlineWorld([](OnlineConfig&) {}) {}
    // The time scale is static and outlives the world; a test that froze the game would otherwise
    // freeze the next one too.
    ~OnlineWorld() { Time::timeScale = 1.0f; }

    // Until the update check has finished (at most `seconds`).
    void FinishUpdateCheck(float seconds = 5.0f) {
        // The loop advances in frames of 1/60 s and stops as soon as the check ends, so later
        // waits count from that moment. A failed assertion leaves only this helper, and the
        // calling test runs on.
        for (float t = 0.0f; t < seconds && !gm->checkedUpdate; t += 1.0f / 60.0f) tw.Step();
        ASSERT_TRUE(gm->checkedUpdate);
    }
    bool overlay() const { return gm->go_Delay && gm->go_Delay->activeSelf(); }
    bool noticeShown() const { return gm->txt && gm->txt->enabled(); }
    std::string notice() const { return gm->txt ? gm->txt->text : std::string(); }
    // A missing text gives -1, which lies outside the range of an alpha and so fails the
    // comparisons.
    float noticeAlpha() const { return gm->txt ? gm->txt->color.a : -1.0f; }
    int logCount(const char* line) { return tw.log().Count(line); }
};

// --- the update check and the sign-in ---

TEST(GoogleManager, StartsOnAPhoneOnceAndSurvivesSceneChanges) {
    OnlineWorld w;
    ASSERT_TRUE(w.gm);
    EXPECT_EQ(GoogleManager::instance.get(), w.gm);
    EXPECT_TRUE(w.tw.log().Contains("GoogleManager 구글 매니저를 생성"));
    EXPECT_FALSE(w.noticeShown());
    ASSERT_TRUE(w.gm->Admob);
    EXPECT_EQ(w.gm->Admob->adUnitId, w.online.config().ads.unitId);
    EXPECT_EQ(w.gm->Admob->adTestId, w.online.config().ads.testUnitId);

    // The next scene brings its own copy: it removes itself and the first one keeps the job.
    w.tw.LoadSceneText(R"({ "objects": [ { "name": "Again", "template": "Prefabs/GoogleManager" } ] })");
    w.tw.Step(2);
    EXPECT_EQ(GoogleManager::instance.get(), w.gm);
    EXPECT_EQ(FindObjectsOfType<GoogleManager>().size(), 1u);
    EXPECT_EQ(w.tw.log().Count("GoogleManager 구글 매니저를 제거"), 1);
    // The count is still 1 because the copy removes itself without starting a check of its own.
    EXPECT_EQ(w.logCount(kUpdateStarted), 1);
}

TEST(GoogleManager, RemovesItselfOnTheDesktopPlayerAndRevealsTheScreen) {
    // The empty configuration replaces Phone(), which makes this the desktop player.
    OnlineWorld w([](OnlineConfig&) {}, TestWorld::Config{});
    w.tw.Step();
    EXPECT_FALSE(GoogleManager::instance);
    EXPECT_TRUE(FindObjectsOfType<GoogleManager>().empty());
    EXPECT_TRUE(w.tw.log().Contains("GoogleManager 구글 매니저를 제거"));
    EXPECT_EQ(w.logCount(kUpdateStarted), 0);
    EXPECT_TRUE(Fade::go_FadeIn);  // the reveal from black
}

TEST(GoogleManager, EachUpdateAnswerEndsTheCheckAndOnlyNoUpdateSignsIn) {
    struct Case {
        const char* name;
        UpdateAvailability availability;
        AppUpdateErrorCode error;
        bool signIn;
        std::vector<const char*> lines;
    };
    // Only UpdateNotAvailable leads to a sign-in. Unknown and an update already in progress share
    // one answer, and the last case keeps UpdateAvailable to show that an error outweighs the
    // availability.
    const Case cases[] = {
        {"none", UpdateAvailability::UpdateNotAvailable, AppUpdateErrorCode::NoError, true,
         {"GoogleManager 업데이트 없음 , 로그인 시도", "GoogleManager 플레이어 로그인 성공 업데이트 확인"}},
        {"available", UpdateAvailability::UpdateAvailable, AppUpdateErrorCode::NoError, false,
         {"GoogleManager 앱 다운 중", "GoogleManager 앱 다운 완료", "the downloaded update would now install"}},
        {"unknown", UpdateAvailability::Unknown, AppUpdateErrorCode::NoError, false,
         {"GoogleManager 업데이트 가능 여부를 알 수 없음"}},
        {"in progress", UpdateAvailability::DeveloperTriggeredUpdateInProgress, AppUpdateErrorCode::NoError, false,
         {"GoogleManager 업데이트 가능 여부를 알 수 없음"}},
        {"error", UpdateAvailability::UpdateAvailable, AppUpdateErrorCode::ErrorInternalError, false,
         {"GoogleManager 업데이트 오류 ErrorInternalError"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnlineWorld w([&](OnlineConfig& o) {
            o.update.availability = c.availability;
            o.update.error = c.error;
        });
        EXPECT_EQ(w.logCount(kUpdateStarted), 1);
        EXPECT_TRUE(w.overlay()) << "the overlay waits with the check";
        w.FinishUpdateCheck();
        EXPECT_FALSE(w.overlay());
        // The sign-in is tried after the check and answers within 0.2 s, so 0.5 s is enough for
        // success to reach logind. In the other cases the same wait shows that no sign-in follows.
        w.tw.StepSeconds(0.5f);  // the sign-in answers
        for (const char* line : c.lines) EXPECT_TRUE(w.tw.log().Contains(line)) << line;
        EXPECT_EQ(w.logCount(kSignInTried), c.signIn ? 1 : 0);
        EXPECT_EQ(w.gm->logind, c.signIn);
        if (c.error != AppUpdateErrorCode::NoError) {
            EXPECT_EQ(w.notice(), "GoogleManager UpdateError ErrorInternalError");
            EXPECT_TRUE(w.noticeShown());
        }
        // ShowAd returns true when it takes the request. Neither an error nor a missing sign-in
        // may block advertisements for the rest of the session.
        EXPECT_TRUE(w.gm->ShowAd([] {})) << "advertisements are taken once the check has ended";
    }
}

TEST(GoogleManager, AnImmediateUpdateHoldsTheCheckUntilItIsInstalled) {
    OnlineWorld w([](OnlineConfig& o) { o.update.availability = UpdateAvailability::UpdateAvailable; });
    // The answer is due after 0.5 s and the download takes 1 s more, so at this point about half
    // of it is left.
    w.tw.StepSeconds(1.0f);  // answered, downloading
    EXPECT_TRUE(w.tw.log().Contains("GoogleManager 앱 다운 중"));
    EXPECT_FALSE(w.tw.log().Contains("GoogleManager 앱 다운 완료"));
    EXPECT_FALSE(w.gm->checkedUpdate);
    // The download ends at about 1.5 s, but the install and completion delays come after it and
    // keep the overlay up.
    w.tw.StepSeconds(1.0f);  // downloaded, installing
    EXPECT_TRUE(w.tw.log().Contains("GoogleManager 앱 다운 완료"));
    EXPECT_FALSE(w.gm->checkedUpdate);
    EXPECT_TRUE(w.overlay());
    w.tw.StepSeconds(0.5f);  // completed
    EXPECT_TRUE(w.gm->checkedUpdate);
    EXPECT_FALSE(w.overlay());
}

TEST(GoogleManager, AFailedSignInIsOnlyLogged) {
    // The end of the check does not depend on the sign-in, so ShowAd is still taken while logind
    // stays false.
    OnlineWorld w([](OnlineConfig& o) { o.signIn.succeed = false; });
    w.FinishUpdateCheck();
    w.tw.StepSeconds(0.5f);
    EXPECT_TRUE(w.tw.log().Contains("GoogleManager 플레이어 로그인 실패"));
    EXPECT_FALSE(w.gm->logind);
    EXPECT_TRUE(w.gm->ShowAd([] {}));
}

// --- refusals ---

TEST(GoogleManager, ShowAdDuringTheUpdateCheckIsRefusedAndChecksAgain) {
    // With 3 s the check is still running when the request arrives one frame later.
    OnlineWorld w([](OnlineConfig& o) { o.update.checkDelay = 3.0f; });
    int ran = 0;
    EXPECT_FALSE(w.gm->ShowAd([&] { ++ran; }));
    EXPECT_EQ(w.notice(), "Update Checking...");
    EXPECT_TRUE(w.noticeShown());
    // The refused request starts the check a second time, which makes two starts in the log.
    EXPECT_EQ(w.logCount(kUpdateStarted), 2);
    // The wait is longer than both the check and the 10 s limit of a taken request, so a stored
    // action would have run by now.
    w.tw.StepSeconds(15.0f);
    EXPECT_EQ(ran, 0) << "a refused request never runs its action";
    EXPECT_TRUE(w.gm->checkedUpdate);
    EXPECT_FALSE(w.tw.log().Contains("광고 로드 시작"));
}

TEST(GoogleManager, OfflineEveryRequestIsRefusedWithTheConnectingTip) {
    OnlineWorld w([](OnlineConfig& o) { o.reachable = false; });
    w.FinishUpdateCheck();  // the check fails offline, and the game goes on
    EXPECT_TRUE(w.tw.log().Contains("GoogleManager 업데이트 오류 ErrorApiNotAvailable"));
    EXPECT_FALSE(GoogleManager::Connected());
    int ran = 0;
    EXPECT_FALSE(w.gm->ShowAd([&] { ++ran; }));
    EXPECT_TRUE(w.tw.log().Contains("GoogleAds 네트워크가 없습니다."));
    EXPECT_EQ(w.notice(), "No network connection. Please check your connection.");
    // The request is refused before any load begins, so there is nothing for the overlay to wait
    // for.
    EXPECT_FALSE(w.overlay());
    w.tw.StepSeconds(12.0f);
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(w.noticeShown()) << "the 1 s notice has faded";
}

// --- the advertisement flow ---

TEST(GoogleManager, WithNothingLoadedTheRequestLoadsShowsAndThenRunsTheAction) {
    OnlineWorld w;
    w.FinishUpdateCheck();
    Time::timeScale = 0.0f;  // the waits run on real time, also while the game is frozen
    int ran = 0;
    EXPECT_TRUE(w.gm->ShowAd([&] { ++ran; }));
    EXPECT_TRUE(w.tw.log().Contains("GoogleManager 광고가 없습니다."));
    EXPECT_TRUE(w.overlay());
    w.tw.StepSeconds(1.2f);  // loaded after 1 s, then shown
    EXPECT_TRUE(w.tw.log().Contains("GoogleManager 광고 로드 성공.--------------"));
    EXPECT_TRUE(w.tw.log().Contains("GoogleManager 광고가 존재합니다."));
    EXPECT_FALSE(w.gm->RewardEnd()) << "on screen";
    EXPECT_EQ(ran, 0);
    w.tw.StepSeconds(2.0f);  // watched and closed
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(w.gm->RewardEnd());
    EXPECT_FALSE(w.gm->RewardFailed());
    EXPECT_FALSE(w.overlay());
    EXPECT_TRUE(w.tw.log().Contains("GoogleAds 리워드 광고 보상 제공 : 1"));
    // One load was started by the request and one by the closing of the advertisement. The second
    // is why the next request needs no loading time.
    EXPECT_EQ(w.logCount("광고 로드 시작"), 2) << "the next advertisement is loading";

    // That one is ready for the next request, which shows at once.
    w.tw.StepSeconds(1.2f);
    EXPECT_TRUE(w.gm->Admob->GetIsADLoaded());
    EXPECT_TRUE(w.gm->ShowAd([&] { ++ran; }));
    w.tw.StepSeconds(2.2f);
    EXPECT_EQ(ran, 2);
}

TEST(GoogleManager, WithoutFillTheActionRunsAfterTenSeconds) {
    OnlineWorld w([](OnlineConfig& o) { o.ads.fill = false; });
    w.FinishUpdateCheck();
    int ran = 0;
    EXPECT_TRUE(w.gm->ShowAd([&] { ++ran; }));
    // The two waits enclose the limit: 9.8 s is just before it and 10.2 s just after. The failed
    // load is logged in between but does not end the wait early.
    w.tw.StepSeconds(9.8f);
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(w.overlay());
    EXPECT_TRUE(w.tw.log().Contains("Google Rewarded ad failed to load with error: "));
    w.tw.StepSeconds(0.4f);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(w.overlay());
    // A further 12 s would cover another full limit, so the unchanged count shows that the action
    // was dropped once it had run.
    w.tw.StepSeconds(12.0f);
    EXPECT_EQ(ran, 1);
}

TEST(GoogleManager, AnAdvertisementThatFailsToShowIsReloadedAndShownAgain) {
    // Only the first show fails. The action has to wait for the second one and must not run on the
    // failure.
    OnlineWorld w([](OnlineConfig& o) { o.ads.failShows = 1; });
    w.FinishUpdateCheck();
    int ran = 0;
    EXPECT_TRUE(w.gm->ShowAd([&] { ++ran; }));
    w.tw.StepSeconds(1.2f);  // loaded, shown, failed
    EXPECT_TRUE(w.tw.log().Contains("GoogleManager 광고 실패.--------------"));
    EXPECT_TRUE(w.tw.log().Contains("// 다시 광고 호출"));
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(w.overlay());
    // The retry needs the full way again: 1 s to load and 2 s to watch, with a little room for the
    // frames in between.
    w.tw.StepSeconds(1.2f + 2.2f);  // reloaded, shown, closed
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(w.overlay());
    EXPECT_EQ(w.logCount("GoogleAds 광고 표시."), 2);
}

// Goes offline in the frame an advertisement arrives, after the load and before the manager
// looks at it.
class CutTheNetworkOnLoad : public Behaviour {
public:
    void Update() override {
        // The instance is tested first because Admob is reached through it. The test waits for the
        // load so that the request is already taken when the network goes; cut earlier, it would
        // be refused at the start.
        if (GoogleManager::instance && GoogleManager::instance->Admob->GetIsADLoaded()) OnlineServices::Get().SetReachable(false);
    }
};

TEST(GoogleManager, ATakenRequestStillRunsItsActionWhenTheRetryIsRefused) {
    OnlineWorld w;
    w.FinishUpdateCheck();
    int ran = 0;
    EXPECT_TRUE(w.gm->ShowAd([&] { ++ran; }));
    w.tw.Add<CutTheNetworkOnLoad>("Cutter");
    // The load ends after 1 s and the network is cut then. The action must run within this 1.5 s,
    // long before the 10 s limit, since a refused retry leaves nothing to wait for.
    w.tw.StepSeconds(1.5f);
    EXPECT_TRUE(w.tw.log().Contains("GoogleAds 네트워크가 없습니다."));
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(w.overlay());
}

// --- the notice ---

TEST(GoogleManager, ANoticeStaysFullyVisibleUntilItsLastSecond) {
    OnlineWorld w;
    w.FinishUpdateCheck();
    Time::timeScale = 0.0f;
    w.gm->ShowNotice("Three seconds", 3.0f);
    // A notice of 3 s is fully visible for 2 s and fades during the third. This stops just before
    // the fade, and the next step reaches 2.5 s, where half of the alpha is left.
    w.tw.StepSeconds(1.95f);
    EXPECT_TRUE(w.noticeShown());
    EXPECT_FLOAT_EQ(w.noticeAlpha(), 1.0f);
    w.tw.StepSeconds(0.55f);
    EXPECT_NEAR(w.noticeAlpha(), 0.5f, 0.05f);
    // A new notice replaces the fading one and starts its own time.
    w.gm->ShowNotice("Again", 1.0f);
    EXPECT_EQ(w.notice(), "Again");
    // The replaced notice had 0.5 s left. That the text is still shown after 0.6 s means the old
    // coroutine no longer runs and can't hide the new notice.
    w.tw.StepSeconds(0.6f);
    EXPECT_TRUE(w.noticeShown());
    w.tw.StepSeconds(0.5f);
    EXPECT_FALSE(w.noticeShown());
    EXPECT_FALSE(w.gm->showNoticeCroutine.IsRunning());
}

// --- the advertisement wrapper ---

TEST(GoogleAds, ShowingWithNothingLoadedOnlyClearsTheFailure) {
    OnlineWorld w([](OnlineConfig& o) { o.ads.failShows = 1; });
    w.FinishUpdateCheck();
    // The test drives the wrapper directly, so the manager's retry does not load again after the
    // failure and the wrapper's own state can be seen.
    GoogleAds& ads = *w.gm->Admob;
    ads.RequestAndLoadRewardedAd();
    w.tw.StepSeconds(1.1f);
    ASSERT_TRUE(ads.GetIsADLoaded());
    // True means that a loaded advertisement was handed over for showing, not that it was shown;
    // this one fails within the next frames.
    EXPECT_TRUE(ads.ShowRewardedAd());
    w.tw.Step(2);
    EXPECT_TRUE(ads.isFailed());
    // The end is reported after a failure too, so a waiting caller has to ask isFailed() to tell
    // the two outcomes apart.
    EXPECT_TRUE(ads.isRewardEnd());
    EXPECT_FALSE(ads.GetIsADLoaded()) << "a failed advertisement is dropped";

    EXPECT_FALSE(ads.ShowRewardedAd());
    EXPECT_TRUE(w.tw.log().Contains("Google Rewarded ad is not ready yet."));
    EXPECT_FALSE(ads.isFailed());
    EXPECT_TRUE(ads.isRewardEnd());
    EXPECT_FALSE(ads.GetIsADLoaded());
}

TEST(GoogleAds, LoadsNothingOfflineOrWithoutAUnitId) {
    {
        OnlineWorld w([](OnlineConfig& o) { o.reachable = false; });
        w.gm->Admob->RequestAndLoadRewardedAd();
        w.tw.StepSeconds(2.0f);
        EXPECT_TRUE(w.tw.log().Contains("GoogleAds 광고 생성 :: 네트워크가 연결되어 있지 않습니다."));
        // Offline the wrapper stops before it makes a request, so no answer is logged. The inner
        // block ends this world before the next one is created.
        EXPECT_FALSE(w.tw.log().Contains("Google Rewarded"));
        EXPECT_FALSE(w.gm->Admob->GetIsADLoaded());
    }
    // With the unit id cleared the request is made and comes back as a failed load, unlike the
    // offline case, which ends before that.
    OnlineWorld w([](OnlineConfig& o) { o.ads.unitId.clear(); });
    w.gm->Admob->RequestAndLoadRewardedAd();
    w.tw.StepSeconds(2.0f);
    EXPECT_TRUE(w.tw.log().Contains("Google Rewarded ad failed to load with error: Invalid request"));
    EXPECT_FALSE(w.gm->Admob->GetIsADLoaded());
}

TEST(GoogleAds, TheProjectConfiguresBothUnitIds) {
    std::vector<std::string> errors;
    // This reads the project's own settings file and not the values of QuickServices. The two ids
    // must differ, or a test build could not be told from a real one.
    OnlineConfig c = OnlineConfig::Load("content/online.json", errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(c.ads.unitId.empty());
    EXPECT_FALSE(c.ads.testUnitId.empty());
    EXPECT_NE(c.ads.unitId, c.ads.testUnitId);
}

// --- the last chance, through the player's death chain ---

struct LastChanceCase {
    const char* name;
    bool yes;       // the answer
    bool fill;
    bool reachable;
    bool promptStays;   // the answer was refused and the prompt waits for another
    bool revived;       // yes: back in the game
    float titleAfter;   // no: seconds the advertisement holds the return to the title
};

TEST(LastChance, EachAnswerWithAndWithoutAnAdvertisement) {
    // A yes needs the network, because offline it is refused and the prompt stays. A no is
    // accepted in each case and only waits for what the advertisement takes: 1 + 2 s with fill, 10
    // s without and nothing offline.
    const LastChanceCase cases[] = {
        {"yes with fill", true, true, true, false, true, 0.0f},
        {"yes without fill", true, false, true, false, true, 0.0f},
        {"yes offline", true, true, false, true, false, 0.0f},
        {"no with fill", false, true, true, false, false, 1.0f + 2.0f},
        {"no without fill", false, false, true, false, false, 10.0f},
        {"no offline", false, true, false, false, false, 0.0f},
    };
    for (const LastChanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        player_test::PlayerHouse h("phone");
        OnlineServices& online = OnlineServices::Get();
        QuickServices(online.config());
        online.config().ads.fill = c.fill;
        if (auto t = Resources::Load("Prefabs/GoogleManager")) Instantiate(*t);
        // One second lets the update check finish while the network is still there. Only then is
        // it cut, so the offline cases test the answer to the prompt and not a failed check.
        h.tw.StepSeconds(1.0f);
        ASSERT_TRUE(GoogleManager::instance);
        ASSERT_TRUE(GoogleManager::instance->checkedUpdate);
        online.SetReachable(c.reachable);
        ::SceneLoader::SceneLoading = false;
        h.gm->CountingChance();
        h.gm->CountingChance();  // the next death is the last
        h.player->PlayerDeadSecene(true);
        h.tw.StepSeconds(1.0f);
        LastChanceAds_Mobile* offer = CustomUI::UI::topUI->LastChanceAds_Mobile.get();
        ASSERT_TRUE(offer);
        ASSERT_TRUE(offer->gameObject()->activeSelf());

        (c.yes ? offer->btn_Yes : offer->btn_No)->onClick.Invoke();
        // Whether the prompt closes is decided in the click itself, before any frame passes.
        EXPECT_EQ(offer->gameObject()->activeSelf(), c.promptStays);
        if (c.yes) {
            // 25 s is well past the 10 s limit, so the result is final: either the player lives
            // again, or, offline, the player is still dead with the prompt open and no scene
            // loading.
            h.tw.StepSeconds(25.0f);
            EXPECT_EQ(h.player->isDead, !c.revived);
            EXPECT_FALSE(::SceneLoader::SceneLoading);
            EXPECT_EQ(offer->gameObject()->activeSelf(), c.promptStays);
        } else {
            // The death painting comes after the advertisement (or at once without one).
            if (c.titleAfter > 0.0f) {
                // This stops 0.3 s before the advertisement is due to end, for example at 2.7 s
                // with fill, where the title must not be loading yet.
                h.tw.StepSeconds(c.titleAfter - 0.3f);
                EXPECT_TRUE(GoogleManager::instance->go_Delay->activeSelf()) << "still waiting for the advertisement";
                EXPECT_FALSE(::SceneLoader::SceneLoading);
            }
            // The wait covers the remaining 0.3 s and the death painting that runs before the
            // title is loaded.
            h.tw.StepSeconds(12.0f);
            EXPECT_TRUE(::SceneLoader::SceneLoading);
            EXPECT_EQ(::SceneLoader::SceneName, "titleScene");
            EXPECT_TRUE(h.player->isDead);
        }
        ::SceneLoader::SceneLoading = false;
    }
}

}  // namespace
