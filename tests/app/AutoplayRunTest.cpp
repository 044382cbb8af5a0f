// The autoplay bot as the program runs it: a whole game on normal from the title back to the
// title, and a bot run's recorded input replayed to the same game.
#include <gtest/gtest.h>

#include <algorithm>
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

using runner_test::Report;

#if defined(EXPOSURE_SANITIZED)
constexpr int kGameSeconds = 900;  // a whole game is ten minutes of game time
#else
constexpr int kGameSeconds = 120;
#endif

}  // namespace

TEST_F(Runner, TheBotClearsAGameOnNormalFromTheTitleBackToTheTitle) {
    timeoutSeconds = kGameSeconds;
    const fs::path reportFile = dir / "report.json", recording = dir / "bot.jsonl", replayReport = dir / "replay.json";
    Outcome run = Exposure({"--autoplay", "--difficulty", "1", "--seed", "7", "--record-input", recording.string(), "--report",
                            reportFile.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    const json report = Report(reportFile);
    EXPECT_EQ(report["scene"], "TitleScene");
    const json& bot = report["autoplay"];
    EXPECT_EQ(bot["cleared"], true);
    EXPECT_EQ(bot["difficulty"], 1);
    EXPECT_EQ(bot["soulsAscended"], 7);
    EXPECT_GE(bot["picturesTaken"].get<int>(), 7);
    EXPECT_GE(bot["chancesLeft"].get<int>(), 1);
    EXPECT_EQ(bot["deaths"].get<int>() + bot["chancesLeft"].get<int>(), 3);
    // The route's beats in their order, each later than the one before.
    std::vector<std::string> steps;
    double last = -1;
    for (const json& step : bot["steps"]) {
        steps.push_back(step["step"]);
        EXPECT_GE(step["time"].get<double>(), last) << step.dump();
        last = step["time"];
    }
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), "game started");
    EXPECT_EQ(steps.back(), "back at the title");
    for (const char* beat : {"library trial cleared", "all souls freed", "outro watched", "epilogue"})
        EXPECT_NE(std::find(steps.begin(), steps.end(), beat), steps.end()) << beat;
    EXPECT_GT(bot["speed"].get<double>(), 1.0);
    EXPECT_GT(bot["stepMsMedian"].get<double>(), 0.0);
    EXPECT_NE(run.output.find("autoplay: game 1 cleared in "), std::string::npos);

    // The whole game's recording, the outro and the way back to the title included, replays to
    // the same run: the same scene at the end, frames, time and complaints.
    Outcome replay = Exposure({"--replay-input", recording.string(), "--report", replayReport.string()});
    ASSERT_EQ(replay.exitCode, 0) << replay.output.substr(replay.output.size() > 4000 ? replay.output.size() - 4000 : 0);
    json a = report, b = Report(replayReport);
    a.erase("autoplay");
    EXPECT_EQ(a, b) << "bot: " << a.dump(1) << "\nreplay: " << b.dump(1);
}

TEST_F(Runner, ABotRunsRecordedInputReplaysToTheSameGame) {
    timeoutSeconds = kGameSeconds;
    // Stopped in the thick of it (the wire boxes done, souls being freed), so the game scene's
    // own sections are in both reports.
    const fs::path recording = dir / "bot.jsonl", botReport = dir / "bot.json", replayReport = dir / "replay.json";
    Outcome bot = Exposure({"--autoplay", "--seed", "7", "--frames", "12000", "--record-input", recording.string(), "--report",
                            botReport.string()});
    ASSERT_EQ(bot.exitCode, 0) << bot.output.substr(bot.output.size() > 4000 ? bot.output.size() - 4000 : 0);
    Outcome replay = Exposure({"--replay-input", recording.string(), "--report", replayReport.string()});
    ASSERT_EQ(replay.exitCode, 0) << replay.output.substr(replay.output.size() > 4000 ? replay.output.size() - 4000 : 0);

    json a = Report(botReport), b = Report(replayReport);
    EXPECT_EQ(a["autoplay"]["cleared"], false);
    ASSERT_TRUE(a.contains("wirebox")) << a.dump(1);
    // Everything but the bot's own section, which only the bot writes: the same scene, frames,
    // library, wire boxes, ghosts, player and world.
    a.erase("autoplay");
    EXPECT_EQ(a, b) << "bot: " << a.dump(1) << "\nreplay: " << b.dump(1);
}
