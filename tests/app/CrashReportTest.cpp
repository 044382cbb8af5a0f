// A fatal signal in a running game: the report it leaves in the data folder and the next
// start's word on it. The signal comes from outside, at the main thread, as a fault would.
#include <sys/syscall.h>

#include "RunnerFixture.h"

namespace runner_test {
namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> Reports(const fs::path& data) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data, ec))
        if (e.path().filename().string().rfind("crash-2", 0) == 0) out.push_back(e.path());
    return out;
}

class CrashReport : public Runner {
protected:
    // Starts a long headless run, waits until its scene is up (its log says so), sends `sig`
    // to its main thread and returns how it ended (the waitpid status).
    int CrashWith(int sig) {
        const fs::path data = dir / "data";
        const pid_t pid = Spawn({EXPOSURE_PROGRAM, "--headless", "--frames", "100000000", "--data-dir", data.string()},
                                (dir / "output.txt").string());
        if (pid <= 0) {
            ADD_FAILURE() << "cannot start " << EXPOSURE_PROGRAM;
            return -1;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool up = false;
        while (!up && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(data / "logs", ec))
                up = up || Has(ReadAll(e.path()), "scene 'TitleScene' loaded");
        }
        EXPECT_TRUE(up) << "the run never loaded its scene";
        ::syscall(SYS_tgkill, pid, pid, sig);
        return WaitOrKill(pid, deadline);
    }
};

}  // namespace

TEST_F(CrashReport, FatalSignalLeavesAReportAndTheNextStartSaysWhereOnce) {
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE}) {
        SCOPED_TRACE(strsignal(sig));
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        const int status = CrashWith(sig);
#ifdef EXPOSURE_SANITIZED
        // The sanitizers keep crashes to themselves: no handler of ours, no report.
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(Reports(dir / "data").empty());
        continue;
#endif
        // The signal's own end, as if nothing had caught it.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);

        const auto reports = Reports(dir / "data");
        ASSERT_EQ(reports.size(), 1u);
        const std::string report = ReadAll(reports[0]);
        const std::string name = std::string(sigabbrev_np(sig));
        EXPECT_TRUE(Has(report, "stopped on a fatal signal: SIG" + name)) << report;
        EXPECT_TRUE(Has(report, "\nscene: TitleScene\n")) << report;
        EXPECT_TRUE(Has(report, "\nbacktrace:\n  #0 ")) << report;
        EXPECT_TRUE(Has(report, "exposure(main+")) << report;
        const size_t lines = report.find("\nlast log lines:\n");
        ASSERT_NE(lines, std::string::npos) << report;
        EXPECT_TRUE(Has(report.substr(lines), "[info] scene 'TitleScene' loaded")) << report;
        // Nothing that names the player or their folders.
        EXPECT_FALSE(Has(report, dir.string())) << report;
        if (const char* home = std::getenv("HOME"); home && std::string(home).size() > 1) {
            EXPECT_FALSE(Has(report, std::string(home) + "/")) << report;
        }

        Outcome next = Exposure({"--frames", "2"});
        EXPECT_EQ(next.exitCode, 0) << next.output;
        EXPECT_TRUE(Has(next.output, "A crash report was written to " + reports[0].string())) << next.output;
        EXPECT_FALSE(fs::exists(dir / "data" / "crash-unreported"));
        EXPECT_TRUE(fs::exists(reports[0])) << "the report stays where it was said to be";
        Outcome after = Exposure({"--frames", "2"});
        EXPECT_FALSE(Has(after.output, "A crash report")) << "said once";
    }
}

TEST_F(CrashReport, MarkerNamingAnythingButAReportIsDropped) {
    std::ofstream(dir / "elsewhere.txt") << "not a report\n";
    for (const char* named : {"../elsewhere.txt", "crash-20260101-000000.txt", ""}) {
        SCOPED_TRACE(named);
        std::ofstream(dir / "data" / "crash-unreported") << named << "\n";
        Outcome run = Exposure({"--frames", "2"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_FALSE(Has(run.output, "A crash report")) << run.output;
        EXPECT_FALSE(fs::exists(dir / "data" / "crash-unreported"));
    }
}

}  // namespace runner_test
