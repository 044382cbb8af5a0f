// TutorialDemo played through by its recorded input (tests/replays/Tutorial.jsonl), as the
// program runs it: the synopsis, the tutorial room's tasks in order, the goal door, and the
// intro's steps one after the other to the end of the intro.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "RunnerFixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using runner_test::Outcome;
using runner_test::Runner;

class TutorialRun : public Runner {
protected:
    json RunReport(std::vector<std::string> args, Outcome& run) {
        const fs::path reportFile = dir / "report.json";
        args.insert(args.end(), {"--report", reportFile.string()});
        run = Exposure(args);
        std::stringstream text;
        text << std::ifstream(reportFile).rdbuf();
        return json::parse(text.str());
    }
};

}  // namespace

TEST_F(TutorialRun, TheTutorialReplayPassesTheGoalDoorAndPlaysTheIntroToItsEnd) {
    Outcome run;
    const json report = RunReport({"--replay-input", "tests/replays/Tutorial.jsonl"}, run);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(report["scene"], "TutorialDemo");

    ASSERT_TRUE(report.contains("tutorial")) << report.dump(1);
    const json& tutorial = report["tutorial"];
    EXPECT_EQ(tutorial["started"], true);
    EXPECT_EQ(tutorial["awake"], true);
    EXPECT_EQ(tutorial["boxFilled"], true);
    // The room's tasks in their order: the box first, then the candle by the door.
    EXPECT_EQ(tutorial["gatesDone"], json({"TutorialItemBox", "TutorialCandle"}));
    EXPECT_EQ(tutorial["goalDoorPassed"], true);

    ASSERT_TRUE(report.contains("intro")) << report.dump(1);
    EXPECT_EQ(report["intro"]["stepsReached"], json({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(report["intro"]["ended"], true);
    // The two status lines every game scene logs at error level, and nothing else.
    EXPECT_EQ(report["errors"], 2) << run.output;
}

TEST_F(TutorialRun, TutorialDemoLeftAloneWaitsOnItsSynopsis) {
    Outcome run;
    const json report = RunReport({"--scene", "TutorialDemo", "--frames", "180"}, run);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(report["tutorial"]["started"], true);
    EXPECT_EQ(report["tutorial"]["awake"], false);
    EXPECT_EQ(report["tutorial"]["gatesDone"], json::array());
    EXPECT_EQ(report["intro"]["stepsReached"], json::array());
    EXPECT_EQ(report["intro"]["ended"], false);
}
