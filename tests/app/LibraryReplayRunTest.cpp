// The LibraryDemo house's trial played through by its recorded input
// (tests/replays/LibraryDemo.jsonl), as the program runs it, and checked by the run report's
// "library" section.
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

// Error lines the game logs by design: its managers' status lines, and each soul's line as the
// run's end takes it away.
bool ExpectedErrorLine(const std::string& line) {
    for (const char* status : {"[error] EventManager : 현재 영혼 수를 반환합니다. ", "[error] !! 시작 - 그래픽 설정을 진행합니다.", "[error] 제거 Soul "})
        if (line.rfind(status, 0) == 0) return true;
    return false;
}

using runner_test::Report;

}  // namespace

TEST_F(Runner, TheLibraryDemoReplayReadsTheNoteLightsEveryTotemAndClearsTheTrial) {
    const fs::path reportFile = dir / "report.json";
    Outcome run = Exposure({"--replay-input", "tests/replays/LibraryDemo.jsonl", "--report", reportFile.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const json report = Report(reportFile);
    EXPECT_EQ(report["scene"], "LibraryDemo");

    ASSERT_TRUE(report.contains("library")) << report.dump(1);
    const json& library = report["library"];
    EXPECT_EQ(library["started"], true);
    EXPECT_EQ(library["attempts"], 1);
    EXPECT_EQ(library["failures"], 0);
    EXPECT_EQ(library["completed"], true);
    // One totem per soul of the house, every one lit.
    EXPECT_EQ(library["totemsShown"], 3);
    EXPECT_EQ(library["totemsLit"], 3);
    EXPECT_EQ(library["soulsWoken"], 3);
    // Cleared well inside the count's minute, after the start.
    EXPECT_LT(library["startedAt"].get<double>(), library["completedAt"].get<double>());
    EXPECT_LT(library["completedAt"].get<double>() - library["startedAt"].get<double>(), 60.0);
    // The library's door was opened on the way in and the note read.
    EXPECT_EQ(report["world"]["notesRead"], json({"LibraryNote"}));
    EXPECT_NE(run.output.find("Library 이벤트가 완료되었습니다."), std::string::npos);

    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("[error]", 0) == 0) {
            EXPECT_TRUE(ExpectedErrorLine(line)) << line;
        }
}

TEST_F(Runner, TheLibraryDemoLeftAloneReportsATrialNotStarted) {
    const fs::path reportFile = dir / "idle.json";
    ASSERT_EQ(Exposure({"--scene", "LibraryDemo", "--frames", "120", "--report", reportFile.string()}).exitCode, 0);
    const json library = Report(reportFile)["library"];
    EXPECT_EQ(library["started"], false);
    EXPECT_EQ(library["attempts"], 0);
    EXPECT_EQ(library["completed"], false);
    EXPECT_EQ(library["totemsShown"], 3);
    EXPECT_FALSE(library.contains("completedAt"));
}
