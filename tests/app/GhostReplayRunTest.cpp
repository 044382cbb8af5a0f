// The ghost demo played by its recorded input (tests/replays/GhostDemo.jsonl), as the program
// runs it, and checked by the run report's "ghosts" section.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "RunnerFixture.h"

namespace {

using nlohmann::json;
using runner_test::Runner;

json ReadReport(const std::filesystem::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return json::parse(text.str());
}

}  // namespace

// A box bound the kitchen's soul, a picture freed it, and the flashlight drove the black ghost
// off; the ghost, called by the tune, caught the player once on the way.
TEST_F(Runner, TheGhostDemoReplayFreesASoulAndDrivesTheBlackGhostOff) {
    const auto reportFile = dir / "report.json";
    const runner_test::Outcome run = Exposure({"--replay-input", "tests/replays/GhostDemo.jsonl", "--report", reportFile.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const json report = ReadReport(reportFile);
    EXPECT_EQ(report["scene"], "GhostDemo");
    ASSERT_TRUE(report.contains("ghosts")) << report.dump(1);
    const json& ghosts = report["ghosts"];
    EXPECT_EQ(ghosts["soulsBound"], json({"SoulPale"}));
    EXPECT_EQ(ghosts["soulsAscended"], json({"SoulPale"}));
    EXPECT_EQ(ghosts["blackGhostAppearances"], 1);
    EXPECT_EQ(ghosts["blackGhostRetreats"], 1);
    EXPECT_EQ(ghosts["ghostSightings"], 1);
    EXPECT_EQ(ghosts["deaths"], 1);
}

// Left alone, nothing is bound or freed and the black ghost is never driven off; a house with
// no ghost or soul writes no "ghosts" at all.
TEST_F(Runner, AGhostHouseLeftAloneFreesNothingAndAHouseWithoutGhostsReportsNone) {
    const auto idle = dir / "idle.json", bare = dir / "bare.json";
    ASSERT_EQ(Exposure({"--scene", "GhostDemo", "--frames", "120", "--report", idle.string()}).exitCode, 0);
    ASSERT_EQ(Exposure({"--scene", "WorldDemo", "--frames", "5", "--report", bare.string()}).exitCode, 0);
    const json ghosts = ReadReport(idle)["ghosts"];
    for (const char* key : {"soulsBound", "soulsAscended"}) EXPECT_EQ(ghosts[key], json::array()) << key;
    for (const char* key : {"blackGhostAppearances", "blackGhostRetreats", "ghostSightings", "deaths"}) EXPECT_EQ(ghosts[key], 0) << key;
    EXPECT_FALSE(ReadReport(bare).contains("ghosts"));
}
