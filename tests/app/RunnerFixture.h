#pragma once
// The program run as a child process, the way a player or a script runs it: headless, with a
// data folder of its own per test, its output (stdout and stderr) and exit code collected.
#include <gtest/gtest.h>

#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace runner_test {

namespace fs = std::filesystem;

// The JSON object a run wrote with --report.
inline nlohmann::json Report(const fs::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return nlohmann::json::parse(text.str());
}

struct Outcome {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / (std::string("exposure-runner-") + info->name() + "-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    Outcome Exposure(std::vector<std::string> args) {
        args.insert(args.begin(), {EXPOSURE_PROGRAM, "--headless", "--data-dir", (dir / "data").string()});
        const std::string log = (dir / "output.txt").string();
        Outcome r;
        if (pid_t pid = Spawn(args, log); pid > 0) {
            const int status = WaitOrKill(pid, std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds));
            r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::ifstream in(log);
        std::stringstream ss;
        ss << in.rdbuf();
        r.output = ss.str();
        return r;
    }

    // Starts `args` with stdout and stderr into `output`; the child's pid, or -1.
    static pid_t Spawn(std::vector<std::string> args, const std::string& output) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        return spawned == 0 ? pid : -1;
    }

    // Waits for the child; one that runs past `deadline` is a failure, not a stuck suite.
    static int WaitOrKill(pid_t pid, std::chrono::steady_clock::time_point deadline) {
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "the run did not end in time";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status;
    }

    fs::path dir;
    int timeoutSeconds = 60;  // a run still going then is killed
};

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace runner_test
