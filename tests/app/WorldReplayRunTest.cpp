// The WorldDemo house played through by its recorded input (tests/replays/WorldDemo.jsonl), as
// the program runs it, and checked by the run report's "world" section.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "RunnerFixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using runner_test::Outcome;
using runner_test::Runner;

// The error lines the game logs although nothing is wrong.
const char* const kStatusLines[] = {"[error] EventManager : 현재 영혼 수를 반환합니다. 0",
                                    "[error] !! 시작 - 그래픽 설정을 진행합니다."};

std::vector<std::string> ErrorLines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[error]", 0) == 0) lines.push_back(line);
    return lines;
}

}  // namespace

TEST_F(Runner, TheWorldDemoReplayOpensTheHouseAndCompletesTheLamps) {
    const fs::path reportFile = dir / "report.json";
    Outcome run = Exposure({"--replay-input", "tests/replays/WorldDemo.jsonl", "--report", reportFile.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::stringstream text;
    text << std::ifstream(reportFile).rdbuf();
    const json report = json::parse(text.str());
    EXPECT_EQ(report["scene"], "WorldDemo");

    ASSERT_TRUE(report.contains("world")) << report.dump(1);
    const json& world = report["world"];
    // In the order the player did them: the bedroom, the storeroom once unchained, the study,
    // and the vault once its lamps were lit.
    EXPECT_EQ(world["doorsOpened"], json({"Door", "LockedDoor", "DoorRight", "ProgressDoor"}));
    EXPECT_EQ(world["keysTaken"], json({"CellarKey"}));
    EXPECT_EQ(world["locksOpened"], json({"LockedDoor"}));
    EXPECT_EQ(world["notesRead"], json({"ChildNote"}));
    EXPECT_EQ(world["gatesCompleted"], json({"ProgressDoor"}));

    EXPECT_EQ(report["errors"], 2);
    EXPECT_EQ(ErrorLines(run.output), std::vector<std::string>(std::begin(kStatusLines), std::end(kStatusLines)))
        << run.output;
}

TEST_F(Runner, AHouseLeftAloneReportsNothingDoneAndAHouseWithoutWorldObjectsNoWorld) {
    const fs::path idle = dir / "idle.json", bare = dir / "bare.json";
    ASSERT_EQ(Exposure({"--scene", "WorldDemo", "--frames", "120", "--report", idle.string()}).exitCode, 0);
    ASSERT_EQ(Exposure({"--scene", "PlayerDemo", "--frames", "5", "--report", bare.string()}).exitCode, 0);
    std::stringstream a, b;
    a << std::ifstream(idle).rdbuf();
    b << std::ifstream(bare).rdbuf();
    const json world = json::parse(a.str())["world"];
    for (const char* key : {"doorsOpened", "keysTaken", "locksOpened", "notesRead", "gatesCompleted"})
        EXPECT_EQ(world[key], json::array()) << key;
    EXPECT_FALSE(json::parse(b.str()).contains("world"));
}
