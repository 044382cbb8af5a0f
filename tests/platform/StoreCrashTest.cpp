// Saves killed at every step, as a crash or a power cut would stop them: each save runs in a
// child process that _exits at its n-th write step (after each byte written into the temporary
// file, after the fsync, after the rename), so nothing past that point runs — no close, no
// clean-up, no return to the caller — and the parent then reads the folder as the next start
// of the game would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/input/BindingOverrides.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/StoreFile.h"
#include "tests/platform/StoreTestFiles.h"

namespace exposure {
namespace {

using namespace store_test;

constexpr int kFinished = 100, kSaveFailed = 101, kDiedAt = 110;

int g_crashAt = 0, g_steps = 0;

bool CrashAtStep(WriteStage stage, size_t) {
    if (g_steps++ == g_crashAt) ::_exit(kDiedAt + static_cast<int>(stage));
    return false;
}

// Runs `save` in a child that dies at its `step`-th write step, one byte written per write
// call. The stage it died at, or nothing when the save got through every step.
std::optional<WriteStage> SaveDyingAt(int step, const std::function<bool()>& save) {
    pid_t pid = ::fork();
    if (pid == 0) {
        g_crashAt = step;
        SetWriteFaults({1, CrashAtStep});
        ::_exit(save() ? kFinished : kSaveFailed);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) ADD_FAILURE() << "the save died of something else at step " << step;
    const int code = WEXITSTATUS(status);
    EXPECT_NE(code, kSaveFailed) << "the save failed by itself at step " << step;
    if (code >= kDiedAt) return static_cast<WriteStage>(code - kDiedAt);
    return std::nullopt;
}

// For each step of a save: `reset` puts the old files back, the save dies there, and `check`
// looks at what is left (given where it died; nothing when it finished). Every step is visited
// until the save gets through.
void ForEveryCrash(const std::function<void()>& reset, const std::function<bool()>& save,
                   const std::function<void(std::optional<WriteStage>)>& check) {
    for (int step = 0;; ++step) {
        ASSERT_LT(step, 100000) << "the save never finishes";
        reset();
        const std::optional<WriteStage> died = SaveDyingAt(step, save);
        SCOPED_TRACE("step " + std::to_string(step) + (died ? " stage " + std::to_string(int(*died)) : " finished"));
        check(died);
        if (!died || ::testing::Test::HasFailure()) return;
    }
}

bool RenameDone(std::optional<WriteStage> died) { return !died || *died == WriteStage::Renamed; }

std::vector<fs::path> Temporaries(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp-") != std::string::npos) out.push_back(e.path());
    return out;
}

// Empties the folder for the next step.
void Clear(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
}

void SaveStore(const fs::path& file, const StoreValues& values) {
    KeyValueStore s(file);
    s.DeleteAll();
    for (const auto& [k, v] : values) s.SetString(k, v);
    ASSERT_TRUE(s.Save());
}

const StoreValues kOld{{"Setting", "AAEAAAD/////old"}, {"GraphicSetting", "BBB"}, {"Language", "en"}};
const StoreValues kNew{{"Setting", "AAEAAAD/////new, longer"}, {"Language", "ja"}, {"Tutorial", "1"}};

TEST(StoreCrash, SaveKilledAtAnyStepLeavesTheOldOrTheNewSettings) {
    TempDir dir;
    const fs::path file = dir.path / KeyValueStore::kFileName;
    int steps = 0;
    ForEveryCrash(
        [&] {
            Clear(dir.path);
            SaveStore(file, kOld);
        },
        [&] {
            KeyValueStore s(file);
            s.DeleteAll();
            for (const auto& [k, v] : kNew) s.SetString(k, v);
            return s.Save();
        },
        [&](std::optional<WriteStage> died) {
            ++steps;
            LogCapture log;
            {
                KeyValueStore fresh(file);
                EXPECT_EQ(fresh.values(), RenameDone(died) ? kNew : kOld);
                EXPECT_TRUE(fresh.quarantined().empty());
            }
            EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
            EXPECT_LE(Temporaries(dir.path).size(), RenameDone(died) ? 0u : 1u);

            // The next run saves over whatever the crash left, and clears out its temporary
            // file once that is old enough not to be another run's save in progress.
            for (const fs::path& t : Temporaries(dir.path))
                fs::last_write_time(t, fs::file_time_type::clock::now() - std::chrono::hours(1));
            SaveStore(file, {{"Later", "yes"}});
            EXPECT_EQ(KeyValueStore(file).GetString("Later"), "yes");
            EXPECT_TRUE(Temporaries(dir.path).empty());
        });
    // Every byte of the file is a step, so a store this size has well over a hundred.
    EXPECT_GT(steps, static_cast<int>(StoreFile::Encode(kNew).size()));
}

// A damaged file is moved aside when the store opens; a crash in the save after that must
// not take the kept copy with it.
TEST(StoreCrash, SaveKilledAfterADamagedFileWasKeptAsideKeepsTheCopy) {
    TempDir dir;
    const fs::path file = dir.path / KeyValueStore::kFileName;
    std::string damaged = StoreFile::Encode(kOld);
    damaged[damaged.size() / 2] ^= 0x20;
    ForEveryCrash(
        [&] {
            Clear(dir.path);
            WriteAll(file, damaged);
        },
        [&] {
            LogCapture quiet;
            KeyValueStore s(file);
            for (const auto& [k, v] : kNew) s.SetString(k, v);
            return !s.quarantined().empty() && s.Save();
        },
        [&](std::optional<WriteStage> died) {
            int copies = 0;
            for (auto& e : fs::directory_iterator(dir.path)) {
                if (e.path().filename().string().find(".damaged-") == std::string::npos) continue;
                ++copies;
                EXPECT_EQ(ReadAll(e.path()), damaged);
            }
            EXPECT_EQ(copies, 1);
            LogCapture log;
            EXPECT_EQ(KeyValueStore(file).values(), RenameDone(died) ? kNew : StoreValues{});
            EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
        });
}

// The player's bindings go through the same writer.
TEST(StoreCrash, BindingsSaveKilledAtAnyStepLeavesTheOldOrTheNewFile) {
    TempDir dir;
    const fs::path file = dir.path / BindingOverrides::kFileName;
    BindingOverrides before, after;
    before.entries = {{"Player", "Jump", "Keyboard/Space", "Keyboard/F"}};
    after.entries = {{"Player", "Jump", "Keyboard/Space", "Keyboard/G"},
                     {"Player", "Flash", "Keyboard/F", "Mouse/Back"}};
    after.invertMouseY = true;
    auto write = [&](const BindingOverrides& b) {
        std::string error;
        return WriteFileAtomically(file.string(), b.Encode(), error);
    };
    ForEveryCrash([&] { ASSERT_TRUE(write(before)); }, [&] { return write(after); },
                  [&](std::optional<WriteStage> died) {
                      BindingOverrides read;
                      std::string error;
                      ASSERT_TRUE(BindingOverrides::Parse(ReadAll(file), "bindings", read, error)) << error;
                      const BindingOverrides& expected = RenameDone(died) ? after : before;
                      EXPECT_EQ(read.entries, expected.entries);
                      EXPECT_EQ(read.invertMouseY, expected.invertMouseY);
                      for (const fs::path& t : Temporaries(dir.path)) fs::remove(t);
                  });
}

// Only the crash's own leftovers go: a young temporary may be another run's save in progress,
// and files that merely look alike are not ours.
TEST(StoreCrash, SaveRemovesOnlyStaleTemporariesOfItsOwnFile) {
    TempDir dir;
    const fs::path file = dir.path / KeyValueStore::kFileName;
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    const Case cases[] = {
        {"prefs.store.tmp-aB3xY9", true, true},     {"prefs.store.tmp-fresh1", false, false},
        {"prefs.store.tmp-toolong", true, false},   {"other.store.tmp-aB3xY9", true, false},
        {"prefs.store.damaged-2026", true, false},
    };
    for (const Case& c : cases) {
        WriteAll(dir.path / c.name, "x");
        if (c.old) fs::last_write_time(dir.path / c.name, anHourAgo);
    }
    SaveStore(file, kNew);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.path / c.name), !c.removed) << c.name;
}

// The folder is looked through at a file's first save of the run and again once something else
// has changed it; saves in between leave it be. A file saved for the first time still gets its
// own leftovers cleared, whatever was saved beside it before.
TEST(StoreCrash, LeftoversAreLookedForOncePerFileUntilTheFolderChanges) {
    TempDir dir;
    const fs::path file = dir.path / KeyValueStore::kFileName;
    const fs::path young = dir.path / "prefs.store.tmp-young1";
    const fs::path other = dir.path / "other.store.tmp-aB3xY9";
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    WriteAll(young, "x");
    WriteAll(other, "x");
    fs::last_write_time(other, anHourAgo);
    SaveStore(file, kOld);
    ASSERT_TRUE(fs::exists(young)) << "another run's save in progress";

    fs::last_write_time(young, anHourAgo);  // that run died: its file ages, the folder stays as it was
    SaveStore(file, kNew);
    EXPECT_TRUE(fs::exists(young)) << "nothing but our own saves changed the folder";

    std::string error;
    ASSERT_TRUE(WriteFileAtomically((dir.path / "other.store").string(), "y", error)) << error;
    EXPECT_FALSE(fs::exists(other)) << "the first save of other.store clears its leftovers";
    EXPECT_TRUE(fs::exists(young));

    WriteAll(dir.path / "someone-else", "z");
    SaveStore(file, kOld);
    EXPECT_FALSE(fs::exists(young)) << "the folder changed: looked through again";
}

}  // namespace
}  // namespace exposure
