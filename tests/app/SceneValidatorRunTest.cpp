/*
 * Runs the program with --validate-scene and checks its exit code and printed text: 0 for a clean
 * scene, 1 when faults are found, 2 for a name it does not know. The scene names come from the
 * JSON files on disk, so a new scene is covered without editing a list. Paths such as
 * content/scenes are relative, so the tests depend on the working directory. One test points
 * EXPOSURE_GENERATED_CONTENT at a folder of its own and sets it back after the run, since the
 * variable is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "RunnerFixture.h"

using runner_test::Outcome;
namespace fs = std::filesystem;

namespace {

// The built content: the houses' scenes and the sounds.
fs::path GeneratedContent() {
    const char* env = std::getenv("EXPOSURE_GENERATED_CONTENT");
    // An unset variable and an empty one both give an empty path.
    return env && *env ? fs::path(env) : fs::path();
}

// Every scene the game ships, authored or built.
std::vector<std::string> SceneNames() {
    std::vector<std::string> names;
    for (const fs::path& dir : {fs::path("content/scenes"), GeneratedContent() / "scenes"}) {
        // With an error code, a folder that can't be opened yields no entries instead of throwing,
        // so missing built content just leaves its scenes out.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec))
            if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    // unique drops only neighbouring repeats, hence the sort first; a scene present in both
    // folders is then validated once.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

class SceneValidatorRun : public runner_test::Runner {};

}  // namespace

TEST_F(SceneValidatorRun, EverySceneIsClean) {
    const std::vector<std::string> scenes = SceneNames();
    // These stop the test when the list is empty or incomplete; otherwise the loop below could
    // pass without validating anything.
    ASSERT_NE(std::find(scenes.begin(), scenes.end(), "TitleScene"), scenes.end());
    ASSERT_NE(std::find(scenes.begin(), scenes.end(), "LoadScene"), scenes.end());
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), "Main"), scenes.end()) << "the built houses are covered too";
    for (const std::string& scene : scenes) {
        const Outcome r = Exposure({"--validate-scene", scene});
        EXPECT_EQ(r.exitCode, 0) << scene << ":\n" << r.output;
        EXPECT_NE(r.output.find(scene + ": no problems found"), std::string::npos) << r.output;
    }
}

TEST_F(SceneValidatorRun, AnUnknownSceneIsABadOption) {
    const Outcome r = Exposure({"--validate-scene", "NoSuchScene"});
    EXPECT_EQ(r.exitCode, 2) << r.output;
    EXPECT_NE(r.output.find("NoSuchScene"), std::string::npos) << r.output;
}

// A scene of its own in a generated folder of its own: each fault one line and one report entry.
TEST_F(SceneValidatorRun, AFaultyScenePrintsEachFaultAndExitsOne) {
    fs::create_directories(dir / "generated/scenes");
    std::ofstream(dir / "generated/scenes/Faulty.json") << R"({"objects": [
        {"name": "Boxes", "components": [{"type": "MusicboxSpawn"}]},
        {"name": "Note", "components": [{"type": "Paper", "Name": "NoSuchNote"}]}]})";
    // Kept as a string before the variable changes, because GeneratedContent() reads the
    // environment anew on each call.
    const std::string before = GeneratedContent().string();
    setenv("EXPOSURE_GENERATED_CONTENT", (dir / "generated").c_str(), 1);
    const Outcome r = Exposure({"--validate-scene", "Faulty", "--report", (dir / "findings.json").string()});
    // Put back before the checks, so a failed one can't leave later tests with this folder. If the
    // variable was unset it is now empty, which GeneratedContent() treats alike.
    setenv("EXPOSURE_GENERATED_CONTENT", before.c_str(), 1);

    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("Boxes (MusicboxSpawn) spawnPoint: the required reference is not set"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Note (Paper) Name: \"NoSuchNote\" is not a key of table \"Story\""), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Faulty: 2 problem(s)"), std::string::npos) << r.output;
    std::ifstream in(dir / "findings.json");
    const nlohmann::json report = nlohmann::json::parse(in);
    EXPECT_EQ(report.at("scene"), "Faulty");
    EXPECT_EQ(report.at("count"), 2);
}
