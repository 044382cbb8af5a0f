// The run's own log in the data folder, what it leaves out, and the recent lines a crash
// report quotes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/core/Log.h"

using namespace exposure;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// search in the caller.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Directory iteration has no set order; a set lets the whole folder be compared with one expected
// list.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

// Gives each test an empty folder named after the process id. SetUp wipes it first, since an
// earlier process with the same id may have left one behind. The run log belongs to the whole
// process, so TearDown closes it before its folder goes and the next test starts with none open.
class RunLog : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("exposure-runlog-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        Log::CloseRunLog();
        fs::remove_all(dir);
    }
    fs::path dir;
};

}  // namespace

TEST_F(RunLog, KeepsTheNewestRunsAndOnlyItsOwnFiles) {
    const fs::path logs = dir / "logs";
    fs::create_directories(logs);
    // Oldest first. _10 is newer than _9, though it sorts before it as text.
    for (const char* old : {"exposure-20200101-000000.log", "exposure-20200101-000000_9.log", "exposure-20200101-000000_10.log",
                            "exposure-20210101-000000.log", "exposure-20220101-000000.log", "exposure-20230101-000000.log"})
        std::ofstream(logs / old) << "old\n";
    std::ofstream(logs / "notes.txt") << "mine\n";
    std::ofstream(logs / "exposure-keep.txt") << "mine\n";

    std::string error;
    // The limit of 5 includes the file being opened. Six old logs and the new one make seven, so
    // the two oldest go: the plain 20200101 name and its _9. The two .txt files do not count, even
    // the one with the log's prefix.
    const fs::path file = Log::OpenRunLog(logs, 5, &error);
    ASSERT_FALSE(file.empty()) << error;
    EXPECT_EQ(file.parent_path(), logs);
    const std::string name = file.filename().string();
    // The first log of its second has the plain name, without a numbered suffix.
    ASSERT_EQ(name.size(), std::string("exposure-YYYYMMDD-HHMMSS.log").size()) << name;
    Log::Info("first line of the run");
    // Closed before it is read back, so the check does not depend on when lines reach the disk.
    Log::CloseRunLog();

    EXPECT_EQ(Names(logs), (std::set<std::string>{"exposure-20200101-000000_10.log", "exposure-20210101-000000.log",
                                                  "exposure-20220101-000000.log", "exposure-20230101-000000.log", name,
                                                  "notes.txt", "exposure-keep.txt"}));
    EXPECT_NE(ReadAll(file).find("[info] first line of the run\n"), std::string::npos) << ReadAll(file);

    // A second run in the same second takes the next name instead of sharing the file.
    const fs::path again = Log::OpenRunLog(logs, 5, &error);
    ASSERT_FALSE(again.empty()) << error;
    EXPECT_NE(again, file);
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(RunLog, FolderThatCannotBeMadeIsReported) {
    // A regular file stands where a parent folder is needed, so creation fails whatever the user's
    // permissions are.
    std::ofstream(dir / "file") << "x";
    std::string error;
    EXPECT_TRUE(Log::OpenRunLog(dir / "file" / "logs", 5, &error).empty());
    EXPECT_NE(error.find("cannot make the folder"), std::string::npos) << error;
}

TEST_F(RunLog, WritesNoHomeFolderButTheConsoleKeepsIt) {
    const char* home = std::getenv("HOME");
    // A home of just "/" is skipped too: it begins every absolute path, so there would be nothing
    // personal to look for.
    if (!home || std::string(home).size() < 2) GTEST_SKIP() << "no home folder to leave out";
    const fs::path file = Log::OpenRunLog(dir / "logs", 5);
    ASSERT_FALSE(file.empty());
    LogCapture capture;
    Log::Warning("store: saving {}/.local/share/exposure/prefs.store failed", home);
    Log::CloseRunLog();
    const std::string text = ReadAll(file);
    EXPECT_NE(text.find("saving ~/.local/share/exposure/prefs.store failed"), std::string::npos) << text;
    EXPECT_EQ(text.find(std::string(home) + "/"), std::string::npos) << text;
    EXPECT_TRUE(capture.Contains(std::string(home) + "/.local")) << "the other sinks see the line as written";
}

TEST(LogAnonymize, ReplacesTheHomeAndTheUserNameAsWholePathParts) {
    // The home is matched before the user name, so /home/alice becomes ~ and not /home/<user>. A
    // match must end where the path part ends: a slash, quote, comma or bracket will do, but
    // alicia, alicex and malice stay as they are.
    const std::vector<std::string> homes = {"/home/alice"};
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/home/alice/.local/share/exposure/prefs.store", "~/.local/share/exposure/prefs.store"},
        {"saving '/home/alice' failed", "saving '~' failed"},
        {"content folder /home/alice/exposure/content, generated /home/alice/b", "content folder ~/exposure/content, generated ~/b"},
        {"/home/alicia/x", "/home/alicia/x"},
        {"/media/alice/disk/x", "/media/<user>/disk/x"},
        {"(/tmp/alice)", "(/tmp/<user>)"},
        {"malice and /tmp/alicex", "malice and /tmp/alicex"},
        {"nothing personal", "nothing personal"},
    };
    for (const auto& c : cases) EXPECT_EQ(Log::Anonymize(c.in, homes, "alice"), c.out) << c.in;
    // With no homes and an empty user name nothing is replaced.
    EXPECT_EQ(Log::Anonymize("/home/alice/x", {}, ""), "/home/alice/x");
}

TEST(LogTimeStamp, FormatsUtcDates) {
    const struct {
        int64_t seconds;
        const char* stamp;
    } cases[] = {
        {0, "19700101-000000"},
        {951782400, "20000229-000000"},   // a leap day of a century leap year
        {1798156799, "20261224-235959"},
        {4107587696, "21000301-123456"},  // 2100 is no leap year
    };
    for (const auto& c : cases) {
        // Eight digits, a dash, six digits and the terminating null fill the 16 bytes exactly.
        char out[16];
        FormatTimeStamp(c.seconds, out);
        EXPECT_STREQ(out, c.stamp) << c.seconds;
    }
}

// The damaged-file names use the local clock, summer time included.
TEST(LogTimeStamp, FormatsLocalDatesInTheMachinesZone) {
    const char* before = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string saved = before ? before : "";
    ::setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    ::tzset();
    // The zone is five hours behind UTC, four in summer. The last two cases are one second apart,
    // yet the stamps jump from 01:59:59 to 03:00:00.
    const struct {
        int64_t seconds;
        const char* stamp;
    } cases[] = {
        {0, "19691231-190000"},           // before 1970 there
        {1782907200, "20260701-080000"},  // summer time
        {1798156799, "20261224-185959"},
        {1772953199, "20260308-015959"},  // the last second before the clocks go forward
        {1772953200, "20260308-030000"},
    };
    for (const auto& c : cases) {
        char out[16];
        FormatTimeStamp(c.seconds, out, true);
        EXPECT_STREQ(out, c.stamp) << c.seconds;
    }
    // The zone is shared by the whole process, so it is put back, and an unset variable is unset
    // again instead of left empty.
    if (before) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

TEST(LogRecent, KeepsTheLastLinesOldestFirstWithinTheBuffer) {
    for (int i = 0; i < 30; ++i) Log::Info("recent {}", i);
    Log::Error("{}", std::string(1000, 'x'));
    // Room for every kept line at full length plus its newline.
    char buffer[Log::kRecentLines * (Log::kRecentLineBytes + 1)];
    std::string text(buffer, Log::CopyRecent(buffer, sizeof buffer));
    // The error takes one of the kept places, leaving one fewer for the numbered lines. If 8 lines
    // were kept, they would be 23 to 29 and the error.
    const std::string first = "[info] recent " + std::to_string(30 - static_cast<int>(Log::kRecentLines) + 1) + "\n";
    EXPECT_EQ(text.rfind(first, 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(Log::kRecentLines));
    EXPECT_NE(text.find("[info] recent 29\n[error] xxx"), std::string::npos);
    // The long line is cut to its share of the buffer.
    EXPECT_EQ(text.size() - text.find("[error]") - 1, Log::kRecentLineBytes);

    // A smaller buffer takes the newest whole lines.
    Log::Info("last one");
    char small[64];
    const std::string part(small, Log::CopyRecent(small, sizeof small));
    EXPECT_LE(part.size(), sizeof small);
    // "[info] last one" is 15 characters and its newline makes 16, so the newest line must end the
    // copy.
    EXPECT_EQ(part.rfind("[info] last one\n"), part.size() - 16) << part;
}
