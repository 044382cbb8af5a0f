// Changing scenes through the loader scene, with the real loader, title and scene files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/DataSet.h"
#include "core/Setting.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "engine/platform/OnlineServices.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "flow/FlowEvents.h"
#include "scenes/SceneLoadButton.h"
#include "scenes/SceneLoader.h"
#include "tests/support/TestWorld.h"

using namespace exposure;
namespace fs = std::filesystem;

namespace {

// A scene of UI alone that loads at once, so the loader's own pace is what is measured.
constexpr const char* kQuickScene = "UIDemo";

class SceneLoading : public ::testing::Test {
protected:
    void SetUp() override {
        DataSet::ResetForTests();
        ::SceneLoader::sceneInformation = {};
        ::SceneLoader::failedScene.clear();
    }
    void TearDown() override {
        ::SceneLoader::sceneInformation = {};
        ::SceneLoader::failedScene.clear();
        Time::timeScale = 1.0f;
        Paths::SetGeneratedRoot(_generated);
        Paths::SetContentRoot(_content);
        DataSet::ResetForTests();
    }
    std::string Active() { return tw.world().activeScene().name(); }
    // A folder of our own in place of the generated one, so that a test can add scene files.
    fs::path OwnScenes() {
        const fs::path mine = tw.dataDir() / "generated";
        fs::create_directories(mine / "scenes");
        fs::copy(_generated, mine, fs::copy_options::recursive | fs::copy_options::skip_existing);
        Paths::SetGeneratedRoot(mine);
        return mine / "scenes";
    }
    // A copy of the content folder in place of the real one, so that a test can break its files.
    fs::path OwnContent() {
        const fs::path mine = tw.dataDir() / "content";
        fs::copy(_content, mine, fs::copy_options::recursive | fs::copy_options::skip_existing);
        Paths::SetContentRoot(mine);
        return mine / "scenes";
    }
    // Steps until `done` holds, at most `seconds`; returns the seconds it took.
    template <typename F>
    float StepUntil(F done, float seconds) {
        float elapsed = 0.0f;
        while (!done() && elapsed < seconds) {
            tw.Step();
            elapsed += tw.world().options().frameTime;
        }
        return elapsed;
    }
    TestWorld tw;
    const fs::path _generated = Paths::GeneratedRoot();
    const fs::path _content = Paths::ContentRoot();
};

TEST_F(SceneLoading, LoaderShowsThenHoldsTheReadyTargetUntilTheBarIsFullThenRunsTheEndActionOnce) {
    tw.LoadScene("TitleScene");
    tw.Step();
    std::vector<std::string> seen;
    int actions = 0;
    Time::timeScale = 0.0f;  // left frozen, as a game in its settings panel would be
    ::SceneLoader::LoadLoaderScene(kQuickScene, [&] {
        ++actions;
        seen.push_back("action in " + Active());
    });
    EXPECT_TRUE(::SceneLoader::SceneLoading);
    tw.Step();
    ASSERT_EQ(Active(), "LoadScene");

    // The target reports ready at once, but the loader keeps it held behind the bar.
    float bar = 0.0f;
    const float shown = StepUntil([&] {
        if (auto* loader = FindObjectOfType<::SceneLoader>(); loader && loader->img_progress) {
            EXPECT_GE(loader->img_progress->fillAmount + 1e-4f, bar) << "the bar never goes back";
            bar = loader->img_progress->fillAmount;
        }
        return Active() != "LoadScene";
    }, 10.0f);
    EXPECT_EQ(Active(), kQuickScene);
    EXPECT_TRUE(seen.empty()) << "the action waits for the loader to see the target active";
    tw.Step();
    // 1 s reveal, about 2.7 s to reach 0.89 and 1 s to fill the rest.
    EXPECT_GE(shown, 4.6f);
    EXPECT_LE(shown, 5.0f);
    EXPECT_GE(bar, 0.99f);

    ASSERT_EQ(seen, std::vector<std::string>{std::string("action in ") + kQuickScene});
    EXPECT_FALSE(::SceneLoader::SceneLoading);
    EXPECT_FALSE(::SceneLoader::SceneEndAction);
    EXPECT_EQ(Time::timeScale, 1.0f);
    EXPECT_TRUE(tw.log().Contains(std::string("씬을 로드에 성공했습니다. : ") + kQuickScene));
    tw.StepSeconds(1.0f);
    EXPECT_EQ(FindObjectOfType<::SceneLoader>(), nullptr) << "the loader ends with its sequence";

    // The next change of scene runs no action left over from this one.
    ::SceneLoader::LoadLoaderScene("TitleScene", nullptr);
    StepUntil([&] { return Active() == "TitleScene"; }, 8.0f);
    EXPECT_EQ(Active(), "TitleScene");
    EXPECT_EQ(actions, 1);
}

TEST_F(SceneLoading, MissingOrDamagedTargetGoesBackToTheTitleWithANoticeAndAnError) {
    std::ofstream(OwnScenes() / "Broken.json") << "{ \"objects\": [ { \"name\": \"Half\", ";
    for (const char* target : {"NoSuchScene", "Broken"}) {
        SCOPED_TRACE(target);
        tw.LoadScene("TitleScene");
        tw.Step();
        bool ran = false;
        ::SceneLoader::LoadLoaderScene(target, [&] { ran = true; });
        StepUntil([&] { return Active() == "TitleScene" && !::SceneLoader::SceneLoading; }, 12.0f);
        ASSERT_EQ(Active(), "TitleScene");
        EXPECT_FALSE(::SceneLoader::SceneLoading);
        EXPECT_FALSE(ran) << "the end action belonged to the scene that failed";
        EXPECT_TRUE(tw.log().Contains(std::string("씬을 불러오지 못했습니다 : ") + target));

        tw.Step(2);
        Text* notice = nullptr;
        for (Text* t : FindObjectsOfType<Text>())
            if (t->gameObject()->name() == "Notice") notice = t;
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->gameObject()->activeInHierarchy());
        EXPECT_EQ(notice->text, "That place could not be loaded. Back to the title.");
        EXPECT_TRUE(::SceneLoader::failedScene.empty()) << "shown once";
    }
}

// The switch to the loader scene itself is made in place: a loader scene that is missing or
// damaged sends the game to the title with the notice instead of leaving it behind its fade.
TEST_F(SceneLoading, AMissingOrDamagedLoaderSceneGoesToTheTitleAndABrokenTitleStaysPut) {
    const fs::path scenes = OwnContent();
    const fs::path loaderFile = scenes / "LoadScene.json";
    const std::string loader = [&] {
        std::stringstream text;
        text << std::ifstream(loaderFile).rdbuf();
        return text.str();
    }();
    struct Case {
        const char* name;
        bool missing;
        bool titleBroken;
        const char* endsIn;
    };
    const Case cases[] = {{"missing", true, false, "TitleScene"},
                          {"damaged", false, false, "TitleScene"},
                          {"damaged, and the title too", false, true, kQuickScene}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(loaderFile);
        if (!c.missing) std::ofstream(loaderFile) << loader.substr(0, loader.size() / 2);
        if (c.titleBroken) std::ofstream(scenes / "TitleScene.json") << "{ \"objects\": [ ";
        tw.LoadScene(kQuickScene);
        tw.Step();
        tw.log().Clear();
        bool ran = false;
        Time::timeScale = 0.0f;
        ::SceneLoader::LoadLoaderScene("Main", [&] { ran = true; });
        StepUntil([&] { return !::SceneLoader::SceneLoading; }, 3.0f);
        tw.Step(2);
        EXPECT_FALSE(::SceneLoader::SceneLoading) << "no request is left standing";
        EXPECT_EQ(Active(), c.endsIn);
        EXPECT_FALSE(ran);
        bool named = false;
        for (const LogEntry& e : tw.log().entries()) {
            named = named || (e.level == LogLevel::Error && e.text.rfind("씬을 불러오지 못했습니다 : LoadScene (", 0) == 0 &&
                              e.text.find("LoadScene.json") != std::string::npos);
        }
        EXPECT_TRUE(named) << "an error line names the loader scene's file";
        if (c.titleBroken) {
            EXPECT_TRUE(tw.log().Contains("씬을 불러오지 못했습니다 : TitleScene ("));
            EXPECT_TRUE(::SceneLoader::failedScene.empty());
            EXPECT_EQ(Time::timeScale, 0.0f) << "staying put leaves the game as it was";
        } else {
            EXPECT_EQ(Time::timeScale, 1.0f);
        }
        Time::timeScale = 1.0f;
    }
    // Mended, the loader works again.
    std::ofstream(loaderFile) << loader;
    fs::copy_file(_content / "scenes" / "TitleScene.json", scenes / "TitleScene.json", fs::copy_options::overwrite_existing);
    ::SceneLoader::LoadLoaderScene(kQuickScene, nullptr);
    tw.Step(2);
    EXPECT_EQ(Active(), "LoadScene");
}

TEST_F(SceneLoading, SlowTargetKeepsTheBarBehindItsRealProgress) {
    // Enough objects that building them takes longer than the bar's own climb.
    constexpr int kObjects = 50000;
    {
        std::ofstream heavy(OwnScenes() / "Heavy.json");
        heavy << "{ \"objects\": [";
        for (int i = 0; i < kObjects; ++i) heavy << (i ? ",\n" : "") << "{ \"name\": \"Crate\" }";
        heavy << "] }";
    }
    tw.LoadScene("TitleScene");
    tw.Step();
    ::SceneLoader::LoadLoaderScene("Heavy", nullptr);
    const float frame = tw.world().options().frameTime;
    int waited = 0;
    const float shown = StepUntil([&] {
        auto* loader = FindObjectOfType<::SceneLoader>();
        if (loader && loader->loading() && loader->img_progress) {
            const float bar = loader->img_progress->fillAmount;
            const float real = loader->loading()->progress();
            if (bar < 0.89f) {
                // At most one frame's climb past what the load reported.
                EXPECT_LE(bar, real + 0.333f * frame + 1e-4f);
                if (bar > real) ++waited;
            }
        }
        return Active() == "Heavy";
    }, 30.0f);
    EXPECT_EQ(Active(), "Heavy");
    EXPECT_GT(waited, 10) << "the bar waited for the load";
    EXPECT_GT(shown, 5.0f) << "longer than the loader's own minimum";
}

TEST_F(SceneLoading, SoundChangerHearsOnlyTheSceneItWasAddedIn) {
    tw.LoadScene("TitleScene");
    tw.Step(2);
    int fromTitle = 0;
    Setting::Action_SoundChanger().Add([&] { ++fromTitle; });
    ::SceneLoader::LoadLoaderScene(kQuickScene, nullptr);
    StepUntil([&] { return Active() == kQuickScene; }, 8.0f);
    ASSERT_EQ(Active(), kQuickScene);
    int fromNew = 0;
    Setting::Action_SoundChanger().Add([&] { ++fromNew; });
    Setting::Action_SoundChanger().Invoke();
    EXPECT_EQ(fromTitle, 0);
    EXPECT_EQ(fromNew, 1);
    EXPECT_TRUE(tw.log().Contains("씬이 전환되어 사운드 체인저를 비워줬음"));
}

TEST_F(SceneLoading, StartButtonReachesTheGameAndStartsItWithTheTutorialChoice) {
    for (bool tutorial : {true, false}) {
        SCOPED_TRACE(tutorial ? "with the tutorial" : "without");
        tw.LoadScene("TitleScene");
        tw.Step(2);
        int started = 0, skipped = 0;
        SceneLoadButton* start = nullptr;
        for (SceneLoadButton* b : FindObjectsOfType<SceneLoadButton>(true))
            if (b->Tutorial == tutorial) start = b;
        ASSERT_NE(start, nullptr);
        start->OnClick();
        tw.Step();
        ASSERT_EQ(Active(), "LoadScene");
        // Subscribed in the loader scene, kept by the world: the flow raises these in Main.
        FlowEvents::Get().Action_TutorialStart.Add([&] { ++started; });
        FlowEvents::Get().Action_TutorialSkip.Add([&] { ++skipped; });
        StepUntil([&] { return Active() == "Main" && !::SceneLoader::SceneLoading; }, 10.0f);
        ASSERT_EQ(Active(), "Main");
        EXPECT_EQ(started, tutorial ? 1 : 0);
        EXPECT_EQ(skipped, tutorial ? 0 : 1);
        FlowEvents::Get().Action_TutorialStart.Clear();
        FlowEvents::Get().Action_TutorialSkip.Clear();
    }
}

TEST_F(SceneLoading, GameSceneTargetOnlyStartsTheGame) {
    // EnterTheMain for any scene but Main does nothing, so a return to the title starts nothing;
    // the game scene is known whatever the letter case, as the loader finds it.
    tw.LoadScene("TitleScene");
    tw.Step(2);
    auto* button = tw.Add<SceneLoadButton>("ToScene");
    struct Case {
        const char* scene;
        bool starts;
    };
    for (const Case& c : {Case{"TitleScene", false}, Case{"titleScene", false}, Case{"Main", true}, Case{"main", true}}) {
        SCOPED_TRACE(c.scene);
        const int before = tw.log().Count("GameManager 가 없어");
        button->LoadSceneName = c.scene;
        button->EnterTheMain();
        // With no game manager here, a start is seen as the error that reports it.
        EXPECT_EQ(tw.log().Count("GameManager 가 없어") - before, c.starts ? 1 : 0);
    }
}

TEST_F(SceneLoading, EndActionThatAsksForTheNextSceneKeepsTheLoadingFlagUntilThatOneArrives) {
    tw.LoadScene("TitleScene");
    tw.Step();
    ::SceneLoader::LoadLoaderScene(kQuickScene, [] { ::SceneLoader::LoadLoaderScene("TitleScene", nullptr); });
    StepUntil([&] { return Active() == kQuickScene; }, 8.0f);
    ASSERT_EQ(Active(), kQuickScene);
    tw.Step(2);
    EXPECT_TRUE(::SceneLoader::SceneLoading) << "the title is still to come";
    StepUntil([&] { return Active() == "TitleScene" && !::SceneLoader::SceneLoading; }, 8.0f);
    EXPECT_EQ(Active(), "TitleScene");
    EXPECT_FALSE(::SceneLoader::SceneLoading);
}

}  // namespace

class PhoneStart : public ::testing::Test {
protected:
    void TearDown() override {
        ::SceneLoader::sceneInformation = {};
        DataSet::ResetForTests();
    }
};

TEST_F(PhoneStart, AdvertisementComesFirstOnPhonesAndNeverOnTheDesktop) {
    struct Case {
        const char* platform;
        bool isAd;
        bool online;
        bool atOnce;     // the loader is asked for on the click itself
        bool afterAnAd;  // ... or once an advertisement has played
    };
    for (const Case& c : {Case{"desktop", true, false, true, false}, Case{"phone", false, false, true, false},
                          Case{"phone", true, false, false, false}, Case{"phone", true, true, false, true}}) {
        SCOPED_TRACE(std::string(c.platform) + (c.isAd ? " ad" : " no ad") + (c.online ? " online" : " offline"));
        DataSet::ResetForTests();
        ::SceneLoader::sceneInformation = {};
        TestWorld::Config config;
        config.platform = c.platform;
        TestWorld tw(config);
        tw.LoadScene("TitleScene");
        OnlineServices::Get().SetReachable(c.online);
        tw.StepSeconds(1.5f);  // the phone's update check and sign-in are over
        SceneLoadButton* start = nullptr;
        for (SceneLoadButton* b : FindObjectsOfType<SceneLoadButton>(true))
            if (!b->Tutorial) start = b;
        ASSERT_NE(start, nullptr);
        start->isAd = c.isAd;
        start->OnClick();
        EXPECT_EQ(::SceneLoader::SceneLoading, c.atOnce);
        // Refused offline: no load and no call back; the player may click again.
        for (int i = 0; i < 15 * 60 && !::SceneLoader::SceneLoading; ++i) tw.Step();
        EXPECT_EQ(::SceneLoader::SceneLoading, c.atOnce || c.afterAnAd);
        EXPECT_EQ(tw.log().Contains("GoogleManager 광고를 보여줍니다."), std::string(c.platform) == "phone" && c.isAd);
        if (!c.online && c.isAd && std::string(c.platform) == "phone") {
            EXPECT_TRUE(tw.log().Contains("GoogleAds 네트워크가 없습니다."));
        }
    }
}
