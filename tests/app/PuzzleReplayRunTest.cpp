// The PuzzleDemo house played by its recorded inputs (tests/replays/WireBox.jsonl and Safe.jsonl),
// as the program runs them, and checked by the run report's "wirebox" and "safe" sections.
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

using runner_test::Report;

}  // namespace

TEST_F(Runner, TheWireBoxReplayRepairsTheThreeBoxesAndFreesTheThirdOnesSoul) {
    const fs::path file = dir / "wirebox.json";
    Outcome run = Exposure({"--replay-input", "tests/replays/WireBox.jsonl", "--report", file.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const json report = Report(file);
    EXPECT_EQ(report["scene"], "PuzzleDemo");
    ASSERT_TRUE(report.contains("wirebox")) << report.dump(1);
    const json& w = report["wirebox"];
    EXPECT_EQ(w["boxes"], 3);
    EXPECT_EQ(w["repaired"], json({"WireBoxNorthWest", "WireBoxNorthEast", "WireBoxWest"}));
    EXPECT_EQ(w["hits"], 9);
    EXPECT_EQ(w["misses"], 1);  // the one on purpose at the first box
    EXPECT_EQ(w["faints"], 0);
    EXPECT_EQ(w["soulsReleased"], 1);
    EXPECT_EQ(report["errors"], 2);  // the managers' two status lines
    EXPECT_EQ(report["safe"]["opened"], false);
}

TEST_F(Runner, TheSafeReplayIsLockedOutOnceThenOpensWithTheCountedCode) {
    const fs::path file = dir / "safe.json";
    Outcome run = Exposure({"--replay-input", "tests/replays/Safe.jsonl", "--report", file.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const json report = Report(file);
    ASSERT_TRUE(report.contains("safe")) << report.dump(1);
    const json& s = report["safe"];
    EXPECT_EQ(s["attempts"], 2);  // a wrong pair, then the right one
    EXPECT_EQ(s["opened"], true);
    EXPECT_EQ(s["codeLength"], 2);
    EXPECT_EQ(s["lockSeconds"], 3);
    // Opened after the wrong entry's 3 s lock, well inside the recording.
    EXPECT_GT(s["openedAtSeconds"].get<double>(), 3.0);
    EXPECT_LT(s["openedAtSeconds"].get<double>(), report["frames"].get<double>() / 60.0);
    EXPECT_EQ(report["errors"], 2);
    EXPECT_EQ(report["wirebox"]["repaired"], json::array());
}
