// The OutroDemo house played by its recorded inputs (tests/replays/Death.jsonl and Outro.jsonl),
// as the program runs them, and checked by the run report's "death" and "outro" sections.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "RunnerFixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using runner_test::Outcome;
using runner_test::Runner;

}  // namespace

TEST_F(Runner, TheDeathReplayPlaysTheGhostsSceneAndWakesThePlayerAtTheRespawnPoint) {
    const fs::path reportFile = dir / "report.json";
    Outcome run = Exposure({"--replay-input", "tests/replays/Death.jsonl", "--report", reportFile.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::stringstream text;
    text << std::ifstream(reportFile).rdbuf();
    const json report = json::parse(text.str());
    EXPECT_EQ(report["scene"], "OutroDemo");
    ASSERT_TRUE(report.contains("death")) << report.dump(1);
    EXPECT_EQ(report["death"]["deaths"], json::parse(R"([{"variant": "ghost", "chancesLeft": 2}])"));
    EXPECT_EQ(report["death"]["ended"], 1);
    EXPECT_EQ(report["death"]["running"], false);
    // Awake where the house respawns the player, a chance spent.
    const json& player = report["player"];
    EXPECT_NEAR(player["position"][0].get<double>(), 1.2, 0.2);
    EXPECT_NEAR(player["position"][2].get<double>(), 1.2, 0.2);
    EXPECT_EQ(player["chances"], 2);
    EXPECT_EQ(report["outro"]["reached"], false);
}

TEST_F(Runner, TheOutroReplayPlaysTheClosingSceneTheEpilogueAndTheDance) {
    const fs::path reportFile = dir / "report.json";
    Outcome run = Exposure({"--replay-input", "tests/replays/Outro.jsonl", "--report", reportFile.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::stringstream text;
    text << std::ifstream(reportFile).rdbuf();
    const json report = json::parse(text.str());
    ASSERT_TRUE(report.contains("outro")) << report.dump(1);
    const json& outro = report["outro"];
    EXPECT_EQ(outro["reached"], true);
    EXPECT_EQ(outro["steps"], json({"Step1", "Step2", "Step3", "Close", "Demon", "Epilogue"}));
    EXPECT_EQ(outro["epilogueLines"], json({"Ending_Line1", "Ending_Line2"}));
    EXPECT_EQ(outro["musicBox"], true);
    EXPECT_EQ(outro["celebration"], "dance");
    EXPECT_EQ(report["death"]["deaths"], json::array());
    EXPECT_EQ(report["errors"], 2) << run.output;  // the game's two status lines at that level
}
