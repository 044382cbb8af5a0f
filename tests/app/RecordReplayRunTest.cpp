// --record-input, --replay-input and --report as a script uses them: a replayed recording
// gives the same report, damaged files are refused with their place, and outputs that cannot
// be written fail the run.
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
using runner_test::Has;
using runner_test::Outcome;
using runner_test::Runner;

// A missing file comes back as an empty string and not as an error, so a caller that parses the
// result fails there instead.
std::string Read(const fs::path& file) {
    std::stringstream ss;
    ss << std::ifstream(file).rdbuf();
    return ss.str();
}

// Parses each line on its own, so one malformed or blank line throws and fails the test; a missing
// file gives an empty vector.
std::vector<json> Lines(const fs::path& file) {
    std::vector<json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
}

// Has no line break at its end, so each user adds one before the first event. Its seed and dt are
// the values the checks below expect back.
const char* const kHeader =
    R"({"format": "exposure-input", "version": 1, "scene": "CoreDemo", "seed": 5, "platform": "desktop", "dt": 0.02})";

}  // namespace

TEST_F(Runner, AReplayedRecordingWritesTheSameReport) {
    // Written by hand, as the autoplay bot would write one; no scene, seed or length is given
    // on the command line, so the run takes them from the file.
    const fs::path script = dir / "script.jsonl", recorded = dir / "recorded.jsonl";
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before the child process starts. Frame 3 holds a press and its release, which tests that two
    // events of one frame both survive, in order.
    std::ofstream(script) << kHeader << "\n"
                          << R"({"frame": 2, "action": "Move", "value": [0, 1]})" << "\n"
                          << R"({"frame": 3, "action": "Jump", "value": true})" << "\n"
                          << R"({"frame": 3, "action": "Jump", "value": false})" << "\n"
                          << R"({"frame": 10, "action": "Look", "value": [3, -2.5]})" << "\n"
                          << R"({"frame": 11, "action": "Look", "value": [0, 0]})" << "\n"
                          << R"({"frame": 90, "end": true})" << "\n";
    // Replays and records in the same run, so the recording shows what came through the replay.
    Outcome first = Exposure({"--replay-input", script.string(), "--record-input", recorded.string(), "--report",
                              (dir / "first.json").string()});
    ASSERT_EQ(first.exitCode, 0) << first.output;

    // What the game received is what the script said, line for line.
    std::vector<json> want = Lines(script), got = Lines(recorded);
    // Stops the test on a different count, because the checks below index both vectors by the same
    // positions. The script has seven lines: header, five events and the end.
    ASSERT_EQ(got.size(), want.size()) << Read(recorded);
    EXPECT_EQ(got[0]["scene"], "CoreDemo");
    EXPECT_EQ(got[0]["seed"], 5);
    // Compared as float because 0.02 has no exact binary form: a value that went through a float
    // and back to double would differ from the double 0.02.
    EXPECT_EQ(static_cast<float>(got[0]["dt"].get<double>()), 0.02f);
    // Starts after the header, whose fields are checked singly above. The lines are compared as
    // JSON values, so spacing and key order do not matter.
    for (size_t i = 1; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;

    json report = json::parse(Read(dir / "first.json"));
    EXPECT_EQ(report["scene"], "CoreDemo");
    EXPECT_EQ(report["frames"], 90);
    // 90 frames of 0.02 s make 1.8 s; the tolerance allows for rounding in the sum.
    EXPECT_NEAR(report["time"].get<double>(), 1.8, 1e-4);
    EXPECT_EQ(report["errors"], 0);
    EXPECT_EQ(report["warnings"], 0);

    Outcome again = Exposure({"--replay-input", recorded.string(), "--report", (dir / "again.json").string()});
    ASSERT_EQ(again.exitCode, 0) << again.output;
    // Compares the raw text, so anything in the report that changes between equal runs, such as a
    // clock time or an output path, would break this. The parse above already showed that
    // first.json is not empty, so two missing files cannot pass as equal.
    EXPECT_EQ(Read(dir / "again.json"), Read(dir / "first.json"));

    // A setting named on the command line wins, and says that the replay will differ.
    Outcome other = Exposure({"--replay-input", recorded.string(), "--seed", "9", "--report", (dir / "other.json").string()});
    ASSERT_EQ(other.exitCode, 0) << other.output;
    EXPECT_TRUE(Has(other.output, "--seed 9 is not the recording's 5")) << other.output;
    // The first run counted no warnings, so the one here comes from the overridden seed.
    EXPECT_EQ(json::parse(Read(dir / "other.json"))["warnings"], 1);
}

TEST_F(Runner, DamagedReplayFilesExitOneWithFileAndLineAndMissingOnesTwo) {
    const std::string file = (dir / "input.jsonl").string();
    struct Case {
        std::string text;  // empty: no file at all
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {std::string(kHeader) + "\n{\"frame\": 1, \"action\": \"Jump\", \"value\": true}\n{\"frame\": 2, \"action\": \"Jump\" \"value\": false}\n",
         {"--replay-input", file}, 1, file + ":3:37: syntax error"},
        {std::string(kHeader) + "\n{\"frame\": 1, \"action\": \"Fly\", \"value\": true}\n", {"--replay-input", file}, 1,
         file + ":2: unknown action 'Fly'"},
        {std::string(kHeader) + "\n{\"frame\": 1, \"action\": \"Jump\", \"value\": 0.5}\n", {"--replay-input", file}, 1,
         file + ":2: 'Jump' takes true or false, not a number"},
        {"{\"scene\": \"CoreDemo\", \"frames\": 600}\n", {"--replay-input", file}, 1, file + ":1: not an input recording"},
        {"", {"--replay-input", file}, 2, "'--replay-input' names '" + file + "', which does not exist"},
        {"", {"--record-input", (dir / "no" / "r.jsonl").string()}, 2, "'--record-input' names a file in"},
        {"", {"--report", dir.string()}, 2, "'--report' names the folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The cases share one path, so the file of the case before must go; otherwise the case of
        // a missing file would find the previous text. Removing a file that is not there is no
        // error.
        fs::remove(file);
        if (!c.text.empty()) std::ofstream(file) << c.text;
        Outcome r = Exposure(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_TRUE(Has(r.output, c.message)) << r.output;
    }
}

// /dev/full opens like a normal file but refuses what is written with "No space left on device",
// so the failure shows up only at the write and gives 1, not the 2 of an unusable path.
TEST_F(Runner, ARecordingOrReportThatCannotBeWrittenFailsTheRun) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--report", "/dev/full"}, "cannot write the report /dev/full: No space left on device"},
        {{"--record-input", "/dev/full"}, "cannot write the input recording /dev/full: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A short run of five frames, complete apart from the output that each case appends.
        std::vector<std::string> args = {"--scene", "CoreDemo", "--frames", "5"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = Exposure(args);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_TRUE(Has(r.output, c.message)) << r.output;
    }
}
