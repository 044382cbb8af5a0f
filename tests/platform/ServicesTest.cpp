/*
 * Runs the localization, application and online services through simulated time and checks what a
 * caller would see at each point. Tests that need live services build a TestWorld first, then
 * reach the shared services through their static Get(). Settings go in through the world's options
 * or the online config, and must be in place before the call that reads them. Delayed answers
 * arrive only as the test steps frames, so most online tests look once before a configured delay
 * has passed and once after it. The last test needs no world: it feeds the online config JSON
 * text, options and the project's file directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/Application.h"
#include "engine/platform/Localization.h"
#include "engine/platform/OnlineServices.h"
#include "tests/support/TestWorld.h"

namespace exposure {
namespace {

// --- localization -------------------------------------------------------------------------

TEST(Localization, InitializationExistsAtOnceAndCompletesOnTheFirstFrame) {
    TestWorld tw;
    Localization& l = Localization::Get();
    ASSERT_TRUE(l.hasInitializationOperation());
    // The operation can be fetched before any frame has run, so callers can wait on it from the
    // start; the single Step below is what finishes it.
    EXPECT_FALSE(l.initializationOperation()->isDone());
    tw.Step();
    EXPECT_TRUE(l.initializationOperation()->isDone());
    EXPECT_EQ(tw.log().CountLevel(LogLevel::Error), 0);
    ASSERT_EQ(l.availableLocales().size(), 3u);
    EXPECT_NE(l.GetTableEntry("Tip", "EnterTheMansion"), nullptr);
    EXPECT_EQ(l.GetTableEntry("Tip", "NoSuchKey"), nullptr);
    // A missing key yields a visible "[table/key]" placeholder here, while GetTableEntry reports
    // the same miss as null.
    EXPECT_EQ(l.GetLocalizedString("Tip", "NoSuchKey"), "[Tip/NoSuchKey]");
}

TEST(Localization, StartsInTheSystemLanguage) {
    // The index is the position in the locale list: 0 English, 1 Japanese, 2 Korean. Region and
    // encoding suffixes don't matter, full names work as well as codes, and a language without a
    // table, such as "fr", falls back to 0.
    struct Case {
        const char* language;
        int index;
    } cases[] = {{"ja", 1}, {"ko_KR.UTF-8", 2}, {"Japanese", 1}, {"en_US", 0}, {"fr", 0}, {"xx", 0}};
    for (Case c : cases) {
        SCOPED_TRACE(c.language);
        // A new world for each case, with the option set before the locale is read, so no case
        // inherits the selection of the one before.
        TestWorld tw;
        tw.world().mutableOptions().options.Set("language", c.language);
        EXPECT_EQ(Localization::Get().selectedLocaleIndex(), c.index);
    }
}

TEST(Localization, LocaleSwitchRefreshesBindings) {
    TestWorld tw;
    tw.world().mutableOptions().options.Set("language", "en");
    Localization& l = Localization::Get();
    auto* binding = tw.Add<LocalizedText>("Hint");
    binding->SetEntry("Tip", "EnterTheMansion");
    std::vector<std::string> shown;
    // Added after SetEntry, so the first English text is not recorded and `shown` holds just the
    // two switches that follow.
    binding->onUpdateString.Add([&](const std::string& s) { shown.push_back(s); });
    // No frame is stepped in this test: text resolves at once, even though the initialization
    // operation completes only on the first frame.
    EXPECT_EQ(binding->text(), "Enter the mansion.");
    int changes = 0;
    l.selectedLocaleChanged.Add([&](int) { ++changes; });
    l.SetSelectedLocale(2);
    EXPECT_EQ(binding->text(), "저택으로 들어가자.");
    l.SetSelectedLocale(1);
    EXPECT_EQ(binding->text(), "屋敷に入ろう。");
    EXPECT_EQ(changes, 2);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown.back(), "屋敷に入ろう。");
    l.SetSelectedLocale(3);  // not in the list: ignored
    EXPECT_EQ(l.selectedLocaleIndex(), 1);
    EXPECT_TRUE(tw.log().Contains("no locale 3"));
    // A disabled binding does not follow; it catches up when enabled again.
    binding->SetEnabled(false);
    l.SetSelectedLocale(0);
    EXPECT_EQ(binding->text(), "屋敷に入ろう。");
    binding->SetEnabled(true);
    EXPECT_EQ(binding->text(), "Enter the mansion.");
}

TEST(Localization, DamagedTableIsReportedAndTheRestLoads) {
    TestWorld tw;
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("exposure-tables-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "Main.json") << "{ \"entries\": { \"A\": { \"en\": \"a\" } } }";
    std::ofstream(dir / "Tip.json") << "{\n  \"entries\": {\n    \"B\": { \"en\": \"b\" }\n  \n";
    auto errors = Localization::Get().ReloadTables(dir);
    // Removed before the first ASSERT, which would return early and leave the folder behind. The
    // lookups below still work because the tables are already in memory.
    fs::remove_all(dir);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Tip.json:5:"), std::string::npos) << errors[0];
    EXPECT_TRUE(tw.log().Contains("Tip.json:5:"));
    EXPECT_EQ(Localization::Get().GetLocalizedString("Main", "A"), "a");
    // "B" was complete before the break, yet it is not served: a table that fails to parse
    // contributes none of its entries.
    EXPECT_EQ(Localization::Get().GetLocalizedString("Tip", "B"), "[Tip/B]");
}

// --- application --------------------------------------------------------------------------

TEST(Application, PlatformVersionLanguageQuitAndReachability) {
    {
        // The inner block ends this world, with its quit request and language option, before the
        // phone world is built.
        TestWorld tw;
        EXPECT_EQ(Application::platform(), RuntimePlatform::DesktopPlayer);
        EXPECT_FALSE(Application::isMobilePlatform());
        EXPECT_EQ(Application::version(), "0.1.0");
        tw.world().mutableOptions().options.Set("language", "ko");
        EXPECT_EQ(Application::systemLanguage(), SystemLanguage::Korean);
        EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
        Application::Quit();
        EXPECT_TRUE(tw.world().quitRequested());
    }
    TestWorld::Config phone;
    phone.platform = "phone";
    TestWorld tw(phone);
    tw.world().mutableOptions().options.Set("offline", "");
    EXPECT_EQ(Application::platform(), RuntimePlatform::Phone);
    EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
}

TEST(Application, ParsesLanguageNames) {
    // Only the language part before "_", "." or "@" decides. The "C" locale counts as English, and
    // a code outside the known set gives Unknown instead of a default.
    struct Case {
        const char* text;
        SystemLanguage language;
    } cases[] = {{"ja_JP.UTF-8", SystemLanguage::Japanese}, {"ko", SystemLanguage::Korean},
                 {"C", SystemLanguage::English},           {"de_DE@euro", SystemLanguage::German},
                 {"Korean", SystemLanguage::Korean},       {"tlh", SystemLanguage::Unknown}};
    for (Case c : cases) EXPECT_EQ(Application::ParseLanguage(c.text), c.language) << c.text;
}

// --- online stand-ins ---------------------------------------------------------------------

class OnlineTest : public ::testing::Test {
protected:
    // Declared before `online` because members are initialized in order: the world has to exist by
    // the time OnlineServices::Get() runs.
    TestWorld tw;
    OnlineServices& online = OnlineServices::Get();
    void SetUp() override {
        // A reference to the live config, so these values take effect without being applied. The
        // step lengths in the tests are chosen around them; change a delay here and the tests'
        // waits must change too.
        auto& c = online.config();
        c.ads.loadDelay = 0.5f;
        c.ads.showDuration = 1.0f;
        c.signIn.delay = 0.2f;
        c.update.checkDelay = 0.2f;
        c.update.downloadTime = 0.5f;
        c.update.installDelay = 0.2f;
        c.update.completeDelay = 0.2f;
    }
};

TEST_F(OnlineTest, AdLoadsAfterTheDelayShowsRewardsAndCloses) {
    std::shared_ptr<RewardedAd> ad;
    bool answered = false;
    RewardedAd::Load(online.config().ads.unitId, AdRequest{}, [&](std::shared_ptr<RewardedAd> a, const AdError* e) {
        answered = true;
        EXPECT_EQ(e, nullptr);
        ad = std::move(a);
    });
    // 0.4 s is short of the 0.5 s load delay; the next 0.2 s brings the total to 0.6 s and the
    // answer arrives.
    tw.StepSeconds(0.4f);
    EXPECT_FALSE(answered);
    tw.StepSeconds(0.2f);
    ASSERT_TRUE(ad);
    EXPECT_TRUE(ad->CanShowAd());
    std::vector<std::string> events;
    ad->OnAdFullScreenContentOpened.Add([&] { events.push_back("opened"); });
    ad->OnAdFullScreenContentClosed.Add([&] { events.push_back("closed"); });
    ad->Show([&](const Reward& r) { events.push_back("reward " + r.type); });
    // The ad is spent as soon as Show is called, before any frame has run and before it has
    // opened.
    EXPECT_FALSE(ad->CanShowAd());
    tw.Step(2);
    EXPECT_EQ(events, std::vector<std::string>{"opened"});
    // Covers the 1.0 s show duration. The reward must come before the close, so a listener that
    // reacts to the close can rely on the reward having been given.
    tw.StepSeconds(1.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "reward Reward", "closed"}));
}

TEST_F(OnlineTest, NoFillOfflineAndFailedShows) {
    struct Case {
        const char* name;
        bool fill, reachable;
        int failShows;
        bool loads;
    } cases[] = {{"no fill", false, true, 0, false}, {"offline", true, false, 0, false}, {"fails once", true, true, 1, true}};
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // The services are shared by all the cases, so each one sets all three switches; otherwise
        // the "offline" case would leave the last one unreachable.
        online.config().ads.fill = c.fill;
        online.SetReachable(c.reachable);
        online.failedShowsLeft = c.failShows;
        std::shared_ptr<RewardedAd> ad;
        std::string error;
        // The callback writes to `ad` and `error` by reference. Stepping 0.6 s, past the 0.5 s
        // delay, makes it answer while both still exist.
        auto load = [&] {
            RewardedAd::Load("unit", AdRequest{}, [&](std::shared_ptr<RewardedAd> a, const AdError* e) {
                ad = std::move(a);
                if (e) error = e->message;
            });
            tw.StepSeconds(0.6f);
        };
        load();
        EXPECT_EQ(static_cast<bool>(ad), c.loads);
        EXPECT_EQ(error.empty(), c.loads) << error;
        if (!c.loads) continue;
        int failed = 0, closed = 0;
        ad->OnAdFullScreenContentFailed.Add([&](const AdError&) { ++failed; });
        ad->Show({});
        tw.Step(2);
        EXPECT_EQ(failed, 1);
        EXPECT_FALSE(ad->CanShowAd());  // a failed ad is used up; a new one must load
        // The one configured failure is used up by now, so this second ad shows and closes
        // normally. The closed listener has to be added again because it belongs to the ad object.
        load();
        ASSERT_TRUE(ad);
        ad->OnAdFullScreenContentClosed.Add([&] { ++closed; });
        ad->Show({});
        tw.StepSeconds(1.1f);
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(OnlineTest, SignInReportsAsConfigured) {
    // A refused sign-in and a missing network give the same status, so a caller can't tell them
    // apart by it.
    struct Case {
        bool succeed, reachable;
        SignInStatus expected;
    } cases[] = {{true, true, SignInStatus::Success}, {false, true, SignInStatus::InternalError},
                 {true, false, SignInStatus::InternalError}};
    for (Case c : cases) {
        online.config().signIn.succeed = c.succeed;
        online.SetReachable(c.reachable);
        std::optional<SignInStatus> got;
        GameServices::Authenticate([&](SignInStatus s) { got = s; });
        // 0.1 s is inside the 0.2 s delay; together with the next 0.15 s it makes 0.25 s, just
        // past it.
        tw.StepSeconds(0.1f);
        EXPECT_FALSE(got);
        tw.StepSeconds(0.15f);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, c.expected);
    }
}

TEST_F(OnlineTest, UpdateCheckInEachMode) {
    struct Case {
        UpdateAvailability availability;
        AppUpdateErrorCode error;
    } cases[] = {{UpdateAvailability::UpdateNotAvailable, AppUpdateErrorCode::NoError},
                 {UpdateAvailability::Unknown, AppUpdateErrorCode::NoError},
                 {UpdateAvailability::UpdateAvailable, AppUpdateErrorCode::ErrorInternalError}};
    for (Case c : cases) {
        online.config().update.availability = c.availability;
        online.config().update.error = c.error;
        AppUpdateManager client;
        auto info = client.GetAppUpdateInfo();
        EXPECT_FALSE(info->isDone());
        tw.StepSeconds(0.25f);
        // A failed check is also done, so isDone() alone does not mean there is a result. The
        // result is read only after isSuccessful(), as in the error case the configured
        // availability isn't delivered.
        ASSERT_TRUE(info->isDone());
        EXPECT_EQ(info->isSuccessful(), c.error == AppUpdateErrorCode::NoError);
        EXPECT_EQ(info->error(), c.error);
        if (info->isSuccessful()) {
            EXPECT_EQ(info->result().updateAvailability, c.availability);
        }
    }
    EXPECT_STREQ(AppUpdateErrorName(AppUpdateErrorCode::ErrorInternalError), "ErrorInternalError");
}

TEST_F(OnlineTest, ImmediateUpdateDownloadsThenCompletes) {
    online.config().update.availability = UpdateAvailability::UpdateAvailable;
    AppUpdateManager client;
    auto info = client.GetAppUpdateInfo();
    tw.StepSeconds(0.25f);
    ASSERT_EQ(info->result().updateAvailability, UpdateAvailability::UpdateAvailable);
    auto request = client.StartUpdate(info->result(), AppUpdateOptions::ImmediateAppUpdateOptions());
    std::vector<AppUpdateStatus> seen;
    // The limit turns a request that never finishes into a failed ASSERT below instead of an
    // endless loop.
    for (int i = 0; i < 120 && !request->isDone(); ++i) {
        tw.Step();
        // Records a status only when it differs from the last one, so the many frames spent
        // downloading count as one entry and the list shows the order of the transitions.
        if (seen.empty() || seen.back() != request->status()) seen.push_back(request->status());
    }
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(seen, (std::vector<AppUpdateStatus>{AppUpdateStatus::Downloading, AppUpdateStatus::Downloaded}));
    auto complete = client.CompleteUpdate();
    tw.StepSeconds(0.25f);
    EXPECT_TRUE(complete->isDone());
}

TEST(OnlineConfig, ReadsFileAndOptionsAndReportsErrors) {
    std::vector<std::string> errors;
    // Two fields are bad: a string where a number belongs and an unknown error name. Each is
    // reported and the rest are still read, with the bad delay keeping its default.
    auto c = OnlineConfig::Parse(R"({ "reachable": false, "ads": { "fill": false, "loadDelay": "soon" },
        "update": { "availability": "available", "error": "Nope" } })", "online.json", errors);
    EXPECT_FALSE(c.reachable);
    EXPECT_FALSE(c.ads.fill);
    EXPECT_EQ(c.ads.loadDelay, OnlineConfig{}.ads.loadDelay);
    EXPECT_EQ(c.update.availability, UpdateAvailability::UpdateAvailable);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("ads.loadDelay"), std::string::npos);
    errors.clear();
    OnlineConfig::Parse("{\n\"ads\": {\n", "online.json", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("online.json:3:", 0), 0u) << errors[0];

    Options o;
    o.Set("offline", "");
    o.Set("ads", "failshow");
    o.Set("update", "available");
    o.Set("sign-in", "fail");
    OnlineConfig d;
    d.ApplyOptions(o);
    EXPECT_FALSE(d.reachable);
    EXPECT_EQ(d.ads.failShows, -1);
    EXPECT_EQ(d.update.availability, UpdateAvailability::UpdateAvailable);
    EXPECT_FALSE(d.signIn.succeed);
    errors.clear();
    // Checks the project's own config: an edit that adds a bad field, or leaves the services
    // unreachable by default, fails here.
    auto project = OnlineConfig::Load("content/online.json", errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(project.reachable);
}

}  // namespace
}  // namespace exposure
