// Real faults inside a process that installed the crash handler: a forked child of the test
// writes through a null pointer, overflows its stack or aborts, and the report it leaves is read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/CrashHandler.h"
#include "engine/platform/StoreFile.h"

using namespace exposure;
namespace fs = std::filesystem;

namespace {

volatile bool g_deeper = true;  // never cleared; the compiler cannot know it

// Never inlined into a loop: each call takes a frame of its own until the stack runs out.
[[gnu::noinline]] int Recurse(int depth) {
    volatile char pad[4096];
    pad[0] = static_cast<char>(depth);
    return g_deeper ? Recurse(depth + 1) + pad[0] : pad[0];
}

void NullWrite() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

void Overflow() { (void)Recurse(0); }

void Abort() { std::abort(); }

}  // namespace

TEST(CrashHandlerFault, AFaultInTheProcessLeavesAReportAndAMarker) {
    if (!CrashHandler::Available()) GTEST_SKIP() << "the sanitizers report crashes in this build";
    struct Case {
        const char* name;
        void (*fault)();
        int signal;
        const char* detail;  // a line only this kind of fault writes
    };
    const Case cases[] = {{"null write", NullWrite, SIGSEGV, "\naddress: 0x0\n"},
                          {"stack overflow", Overflow, SIGSEGV, "\naddress: 0x"},
                          {"abort", Abort, SIGABRT, "SIGABRT (aborted)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = fs::temp_directory_path() / ("exposure-crash-" + std::to_string(::getpid()));
        fs::remove_all(data);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::alarm(30);  // a handler that hung would end here, never as the fault's signal
            if (!CrashHandler::Install(data)) ::_exit(3);
            CrashHandler::SetScene("FaultScene");
            // A line naming the player's home, as a path in the data folder would.
            if (const char* home = std::getenv("HOME")) Log::Info("the data folder is {}/.local/share/exposure", home);
            Log::Info("the line before the fault");
            c.fault();
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signal) << "the fault's own end, as if nothing had caught it";

        std::vector<fs::path> reports;
        for (const auto& e : fs::directory_iterator(data))
            if (e.path().filename().string().starts_with("crash-2")) reports.push_back(e.path());
        ASSERT_EQ(reports.size(), 1u);
        std::string report, reason;
        ASSERT_EQ(ReadIfPresent(reports[0], 1 << 20, report, reason), FileRead::Read) << reason;
        EXPECT_NE(report.find(c.detail), std::string::npos) << report;
        EXPECT_NE(report.find("\nscene: FaultScene\n"), std::string::npos) << report;
        EXPECT_NE(report.find("\nbacktrace:\n  #0 "), std::string::npos) << report;
        const size_t last = report.find("\nlast log lines:\n");
        ASSERT_NE(last, std::string::npos) << report;
        EXPECT_NE(report.find("the line before the fault", last), std::string::npos) << report;
        if (const char* home = std::getenv("HOME"); home && std::string(home).size() > 1) {
            EXPECT_NE(report.find("the data folder is ", last), std::string::npos) << report;
            EXPECT_EQ(report.find(std::string(home) + "/"), std::string::npos) << "no folder of the player's";
        }

        EXPECT_EQ(CrashHandler::CheckPrevious(data), reports[0]);
        EXPECT_EQ(CrashHandler::TakeNotice(), reports[0]);
        EXPECT_TRUE(CrashHandler::CheckPrevious(data).empty()) << "told once";
        fs::remove_all(data);
    }
}
