// Going from the title into the mansion and back, again and again, as a long session does:
// every trip must come back to the same live objects, images, meshes, sounds and UI elements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DataSet.h"
#include "engine/core/LiveCounts.h"
#include "engine/core/Time.h"
#include "engine/ui/Selectable.h"
#include "scenes/SceneLoadButton.h"
#include "scenes/SceneLoader.h"
#include "tests/support/TestWorld.h"

using namespace exposure;

namespace {

class SceneCycle : public ::testing::Test {
protected:
    void SetUp() override {
        DataSet::ResetForTests();
        ::SceneLoader::sceneInformation = {};
    }
    void TearDown() override {
        ::SceneLoader::sceneInformation = {};
        Time::timeScale = 1.0f;
        DataSet::ResetForTests();
    }
    std::string Active() { return tw.world().activeScene().name(); }
    // Steps until `scene` is active and the loader is done, at most `seconds`.
    bool StepInto(const std::string& scene, float seconds) {
        for (float t = 0; t < seconds; t += tw.world().options().frameTime) {
            if (Active() == scene && !::SceneLoader::SceneLoading) return true;
            tw.Step();
        }
        return false;
    }
    // Clicks the title's button of that name.
    void Click(const std::string& name) {
        GameObject* go = GameObject::Find("TitleCanvas/" + name);
        if (!go) go = GameObject::Find(name);
        Button* b = go ? go->GetComponent<Button>() : nullptr;
        ASSERT_NE(b, nullptr) << name;
        b->onClick.Invoke();
        tw.Step(10);
    }
    // The title's start button (no tutorial), pressed as the player would.
    void StartGame() {
        for (SceneLoadButton* b : FindObjectsOfType<SceneLoadButton>(true))
            if (!b->Tutorial) return b->OnClick();
        FAIL() << "the title has no start button without the tutorial";
    }
    TestWorld tw;
};

TEST_F(SceneCycle, TitleToTheMansionAndBackThreeTimesLeavesNothingBehind) {
    tw.LoadScene("TitleScene");
    tw.Step(30);
    std::vector<LiveCounts> atTitle;
    for (int trip = 0; trip < 3; ++trip) {
        SCOPED_TRACE("trip " + std::to_string(trip + 1));
        StartGame();
        ASSERT_TRUE(StepInto("Main", 20.0f)) << "still in " << Active();
        tw.Step(300);
        ::SceneLoader::LoadLoaderScene(::SceneLoader::kTitleScene, nullptr);
        ASSERT_TRUE(StepInto("TitleScene", 20.0f)) << "still in " << Active();
        tw.Step(30);
        atTitle.push_back(LiveCounts::Now());
    }
    // The first trip may fill the asset caches; later ones must add nothing.
    for (size_t i = 1; i < atTitle.size(); ++i)
        EXPECT_EQ(atTitle[0].Difference(atTitle[i]), "") << "after trip " << i + 1 << ": " << atTitle[i].ToLine();
    EXPECT_GT(atTitle[0].gameObjects, 0);
    EXPECT_GT(atTitle[0].uiElements, 0);
}

TEST_F(SceneCycle, OpeningAndClosingTheSettingsPagesAgainAndAgainAddsNothing) {
    tw.LoadScene("TitleScene");
    tw.Step(30);
    std::vector<LiveCounts> after;
    for (int visit = 0; visit < 4; ++visit) {
        SCOPED_TRACE("visit " + std::to_string(visit + 1));
        Click("Settings");
        GameObject* panel = GameObject::Find("TitleCanvas/SettingsPanel");
        ASSERT_TRUE(panel && panel->activeInHierarchy()) << "the settings did not open";
        for (const char* page : {"TabGraphics", "TabSound", "TabControls", "TabGraphics"})
            ASSERT_NO_FATAL_FAILURE(Click(std::string("SettingsPanel/SettingPc/") + page));
        Click("Settings");
        EXPECT_FALSE(panel->activeInHierarchy()) << "the settings did not close";
        tw.Step(30);
        after.push_back(LiveCounts::Now());
    }
    for (size_t i = 1; i < after.size(); ++i)
        EXPECT_EQ(after[0].Difference(after[i]), "") << "after visit " << i + 1 << ": " << after[i].ToLine();
}

}  // namespace
