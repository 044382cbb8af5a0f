// The autoplay bot as the program runs it: a whole game on normal from the title back to the
// title and into the next, the tutorial first, and a bot run's recorded input replayed to the
// same game and the same record of games.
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
constexpr int kGameSeconds = 1800;  // two whole games, ten minutes of game time each
#else
constexpr int kGameSeconds = 240;
#endif


std::string Tail(const Outcome& run) { return run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0); }

// The bot's section tells each game as the record of games does: the same keys, the same values.
void ExpectTheBotTellsTheRecord(const json& report) {
    const json& bot = report["autoplay"];
    const json& games = report["games"];
    ASSERT_EQ(bot["perGame"].size(), games.size()) << report.dump(1);
    for (size_t i = 0; i < games.size(); ++i) {
        for (const auto& [key, value] : games[i].items()) EXPECT_EQ(bot["perGame"][i][key], value) << "game " << i + 1 << " " << key;
    }
    // The run's clearing is every game's, the rest the last game's.
    for (const auto& [key, value] : games.back().items()) {
        if (key != "cleared") {
            EXPECT_EQ(bot[key], value) << "last game " << key;
        }
    }
}

// A replay starts from the saved settings the recorded run started from: the bot's games saved
// their difficulty and clear times, so the replay gets an empty data folder again.
void ForgetSavedSettings(const fs::path& dir) {
    fs::remove_all(dir / "data");
    fs::create_directories(dir / "data");
}

// The report of the replay of a bot run's recording: everything the bot's report says but the
// bot's own section, the record of games included.
void ExpectTheReplayTellsTheSame(json bot, const json& replay) {
    bot.erase("autoplay");
    EXPECT_EQ(bot, replay) << "bot: " << bot.dump(1) << "\nreplay: " << replay.dump(1);
}

}  // namespace

TEST_F(Runner, TheBotClearsAGameOnNormalFromTheTitleBackToTheTitleAndThenTheNext) {
    timeoutSeconds = kGameSeconds;
    const fs::path reportFile = dir / "report.json", recording = dir / "bot.jsonl", replayReport = dir / "replay.json";
    Outcome run = Exposure({"--autoplay", "--difficulty", "1", "--seed", "7", "--games", "2", "--record-input",
                            recording.string(), "--report", reportFile.string()});
    ASSERT_EQ(run.exitCode, 0) << Tail(run);
    const json report = Report(reportFile);
    const json& games = report["games"];
    ASSERT_EQ(games.size(), 2u) << report.dump(1);
    const json& first = games[0];
    EXPECT_EQ(first["cleared"], true);
    EXPECT_EQ(first["difficulty"], 1);
    EXPECT_EQ(first["tutorial"], false);
    EXPECT_EQ(first["soulsAscended"], 7);
    EXPECT_GE(first["picturesTaken"].get<int>(), 7);
    EXPECT_GE(first["chancesLeft"].get<int>(), 1);
    EXPECT_EQ(first["deaths"].get<int>() + first["chancesLeft"].get<int>(), 3);
    EXPECT_GT(first["gameTime"].get<double>(), 300.0);
    // The settings pages came between (the bot fails a page it cannot open), then the second
    // game on the choice of the run's seed: easy, without the tutorial, to its end as well.
    const json& second = games[1];
    EXPECT_EQ(second["difficulty"], 0);
    EXPECT_EQ(second["tutorial"], false);
    EXPECT_EQ(second["cleared"], true);
    EXPECT_GE(second["soulsAscended"].get<int>(), 6);
    EXPECT_EQ(report["scene"], "TitleScene");
    ExpectTheBotTellsTheRecord(report);

    const json& bot = report["autoplay"];
    EXPECT_EQ(bot["games"], 2);
    EXPECT_EQ(bot["cleared"], true);
    // The route's beats in their order, each later than the one before.
    std::vector<std::string> steps;
    double last = -1;
    for (const json& step : bot["perGame"][0]["steps"]) {
        steps.push_back(step["step"]);
        EXPECT_GE(step["time"].get<double>(), last) << step.dump();
        last = step["time"];
    }
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), "game started");
    EXPECT_EQ(steps.back(), "back at the title");
    for (const char* beat : {"library trial cleared", "all souls freed", "outro watched", "safe opened", "epilogue"})
        EXPECT_NE(std::find(steps.begin(), steps.end(), beat), steps.end()) << beat;
    // Both keys to their locks (a lock the bot gives up on does not stop the game, so only the
    // steps tell).
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "key taken"), 2);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "door unlocked"), 2);
    EXPECT_GT(bot["speed"].get<double>(), 1.0);
    EXPECT_GT(bot["stepMsMedian"].get<double>(), 0.0);
    EXPECT_NE(run.output.find("autoplay: game 1 cleared in "), std::string::npos);

    // The two games' recording, the outros, the ways back to the title and the settings pages
    // between included, replays to the same run: the same scene at the end, frames, time,
    // complaints and games.
    ForgetSavedSettings(dir);
    Outcome replay = Exposure({"--replay-input", recording.string(), "--report", replayReport.string()});
    ASSERT_EQ(replay.exitCode, 0) << Tail(replay);
    ExpectTheReplayTellsTheSame(report, Report(replayReport));
}

TEST_F(Runner, ABotRunsRecordedInputReplaysToTheSameGame) {
    timeoutSeconds = kGameSeconds;
    // Stopped in the thick of it (the wire boxes done, souls being freed), so the game scene's
    // own sections are in both reports.
    const fs::path recording = dir / "bot.jsonl", botReport = dir / "bot.json", replayReport = dir / "replay.json";
    Outcome bot = Exposure({"--autoplay", "--seed", "7", "--frames", "12000", "--record-input", recording.string(), "--report",
                            botReport.string()});
    ASSERT_EQ(bot.exitCode, 0) << Tail(bot);
    ForgetSavedSettings(dir);
    Outcome replay = Exposure({"--replay-input", recording.string(), "--report", replayReport.string()});
    ASSERT_EQ(replay.exitCode, 0) << Tail(replay);

    const json a = Report(botReport);
    EXPECT_EQ(a["autoplay"]["cleared"], false);
    // The limit ends the run on its frame, not after the steps under way have each tried again.
    EXPECT_EQ(a["frames"], 12000);
    ASSERT_TRUE(a.contains("wirebox")) << a.dump(1);
    ASSERT_EQ(a["games"].size(), 1u);
    EXPECT_EQ(a["games"][0]["cleared"], false);
    EXPECT_EQ(a["games"][0]["chancesLeft"], a["player"]["chances"]);
    ExpectTheBotTellsTheRecord(a);
    // Everything but the bot's own section: the same scene, frames, library, wire boxes, ghosts,
    // player, world and games.
    ExpectTheReplayTellsTheSame(a, Report(replayReport));
}

// A limit in seconds is one of frames at the bot's frame time, as --frames is.
TEST_F(Runner, TheBotStopsAtASecondsLimit) {
    const fs::path reportFile = dir / "report.json";
    Outcome run = Exposure({"--autoplay", "--seconds", "5", "--report", reportFile.string()});
    ASSERT_EQ(run.exitCode, 0) << Tail(run);
    const json report = Report(reportFile);
    EXPECT_EQ(report["frames"], 300);
    EXPECT_EQ(report["autoplay"]["failure"], "the run's frame limit");
}

TEST_F(Runner, TheBotPlaysTheTutorialRoomAndTheIntroFirst) {
    timeoutSeconds = kGameSeconds;
    // Stopped a few seconds after the intro ends (near frame 5400), back in the mansion.
    const fs::path recording = dir / "bot.jsonl", botReport = dir / "bot.json", replayReport = dir / "replay.json";
    Outcome bot = Exposure({"--autoplay", "--tutorial", "--seed", "7", "--frames", "6000", "--record-input", recording.string(),
                            "--report", botReport.string()});
    ASSERT_EQ(bot.exitCode, 0) << Tail(bot);
    const json a = Report(botReport);
    ASSERT_EQ(a["games"].size(), 1u) << a.dump(1);
    EXPECT_EQ(a["games"][0]["tutorial"], true);
    EXPECT_EQ(a["games"][0]["difficulty"], 1);
    std::vector<std::string> steps;
    for (const json& step : a["autoplay"]["steps"]) steps.push_back(step["step"]);
    const std::vector<std::string> tutorial = {"game started", "tutorial: awake", "tutorial: box filled", "tutorial: goal door",
                                               "intro: main doors", "intro: ended"};
    ASSERT_GE(steps.size(), tutorial.size()) << a["autoplay"].dump(1);
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + static_cast<long>(tutorial.size())), tutorial);
    ExpectTheBotTellsTheRecord(a);

    ForgetSavedSettings(dir);
    Outcome replay = Exposure({"--replay-input", recording.string(), "--report", replayReport.string()});
    ASSERT_EQ(replay.exitCode, 0) << Tail(replay);
    ExpectTheReplayTellsTheSame(a, Report(replayReport));
}
