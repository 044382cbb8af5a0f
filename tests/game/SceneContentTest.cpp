#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/DataSet.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "tests/support/TestWorld.h"

using namespace exposure;
namespace fs = std::filesystem;

namespace {

fs::path ScenesDir() { return Paths::ContentRoot() / "scenes"; }
// Scenes the build makes (the houses).
fs::path GeneratedScenesDir() { return Paths::GeneratedRoot() / "scenes"; }

// Every scene the game ships, authored or built, found by listing the folders so a new scene
// is covered too.
std::vector<std::string> SceneNames() {
    std::vector<std::string> names;
    for (const fs::path& dir : {ScenesDir(), GeneratedScenesDir()}) {
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Status lines the game's design logs at error level although nothing is wrong (settings being
// applied, the soul count); any other error line is a fault.
bool IsStatusLine(const std::string& line) {
    static const char* const kStatus[] = {"!! 시작 - 그래픽 설정을 진행합니다.", "EventManager : 현재 영혼 수를 반환합니다. ",
                                         "플레이어 사망"};
    for (const char* status : kStatus)
        if (line.rfind(status, 0) == 0) return true;
    return false;
}

// The error lines of a scene set up by `load` in a fresh world and run for a few seconds;
// a load that throws counts as one.
std::vector<std::string> ErrorsOf(const std::function<void(TestWorld&)>& load) {
    DataSet::ResetForTests();  // each scene reads the settings of its own world, as on a first run
    std::vector<std::string> errors;
    {
        TestWorld tw;
        try {
            load(tw);
            tw.StepSeconds(5.0f);
        } catch (const std::exception& e) {
            errors.push_back(std::string("thrown: ") + e.what());
        }
        for (const LogEntry& e : tw.log().entries())
            if (e.level == LogLevel::Error && !IsStatusLine(e.text)) errors.push_back(e.text);
    }
    DataSet::ResetForTests();
    return errors;
}

// Complains once, a while after the scene started, and warns on the way.
class LateComplainer : public Behaviour {
public:
    static void Reflect(TypeBuilder<LateComplainer>&) {}
    void Update() override {
        if (_done || Time::time < 2.0f) return;
        _done = true;
        Log::Warning("late complainer: about to complain");
        Log::Error("late complainer: something is missing");
    }

private:
    bool _done = false;
};
EXPOSURE_REGISTER(LateComplainer)

}  // namespace

TEST(SceneContent, ErrorsAreCollectedFromTheLoadAndTheRunButWarningsAreNot) {
    EXPECT_EQ(ErrorsOf([](TestWorld& tw) {
                  tw.LoadSceneText(R"({"objects": [{"name": "A", "components": [{"type": "LateComplainer"}]}]})");
              }),
              std::vector<std::string>{"late complainer: something is missing"});

    // The game's own status lines at error level are not faults.
    EXPECT_TRUE(ErrorsOf([](TestWorld& tw) {
                    tw.LoadSceneText(R"({"objects": [{"name": "M", "components": [{"type": "GameManager"}]}]})");
                }).empty());

    const auto thrown = ErrorsOf([](TestWorld& tw) {
        tw.LoadSceneText(R"({"objects": [{"name": "A", "components": [{"type": "NoSuchComponent"}]}]})");
    });
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_NE(thrown[0].find("NoSuchComponent"), std::string::npos) << thrown[0];
}

// Warnings are allowed (a missing optional holder, say); an error line is a fault in the
// scene's content or in the code it runs.
TEST(SceneContent, EverySceneLoadsAndRunsWithoutAnError) {
    ASSERT_TRUE(fs::is_directory(ScenesDir())) << ScenesDir();
    const std::vector<std::string> scenes = SceneNames();
    ASSERT_FALSE(scenes.empty());
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), "PlayerDemo"), scenes.end()) << "the built houses are covered too";
    for (const std::string& scene : scenes) {
        const std::vector<std::string> errors = ErrorsOf([&](TestWorld& tw) { tw.LoadScene(scene); });
        std::string list;
        for (const std::string& e : errors) list += "\n  " + e;
        EXPECT_TRUE(errors.empty()) << scene << " logged " << errors.size() << " error line(s):" << list;
    }
}
