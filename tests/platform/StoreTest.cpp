/*
 * Runs the key-value store against real files in scratch folders and checks what is left on disk.
 * Most tests prepare a file, build a KeyValueStore, which loads it during construction, change
 * values in memory, call Save, and read the result back through a second store. Two kinds of bad
 * input are kept apart: damaged content is moved aside and saving goes on, while a path that
 * cannot be read stays as it is and saves fail. Some tests change process-wide state, namely the
 * umask, environment variables or the user id of a forked child.
 */
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Options.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/StoreFile.h"
#include "tests/platform/StoreTestFiles.h"

namespace exposure {
namespace {

namespace fs = std::filesystem;

using namespace store_test;

TEST(Store, RoundTripKeepsAnyBytesAndDeletes) {
    TempDir dir;
    fs::path file = dir.path / "prefs.store";
    // The length must be given, since the constructor taking only a pointer would stop at the
    // first zero byte. The 29 bytes are the 28 written here plus the literal's own terminator, so
    // the value also ends in a zero byte.
    const std::string binary("line one\nline two\0with nul\r\n", 29);
    {
        KeyValueStore s(file);
        EXPECT_FALSE(s.HasKey("Setting"));
        EXPECT_EQ(s.GetString("Setting", "fallback"), "fallback");
        s.SetString("Setting", "AAEAAAD/////AQAAAAAAAAAMAgAAAA==");
        s.SetString("Binary", binary);
        s.SetString("Empty", "");
        s.SetString("Gone", "x");
        s.DeleteKey("Gone");
        ASSERT_TRUE(s.Save());
        EXPECT_FALSE(s.dirty());
    }
    // A second object has nothing in memory from the first, so these values can only come from the
    // file. HasKey is what tells the empty value from a deleted one, as GetString could not.
    KeyValueStore again(file);
    EXPECT_EQ(again.GetString("Setting"), "AAEAAAD/////AQAAAAAAAAAMAgAAAA==");
    EXPECT_EQ(again.GetString("Binary"), binary);
    EXPECT_TRUE(again.HasKey("Empty"));
    EXPECT_FALSE(again.HasKey("Gone"));
    again.DeleteAll();
    ASSERT_TRUE(again.Save());
    // Deleting all keys has to reach the disk too, so a third store is loaded from the file.
    EXPECT_TRUE(KeyValueStore(file).values().empty());
}

TEST(Store, MissingFileIsAnEmptyStoreWithoutErrors) {
    TempDir dir;
    LogCapture log;
    // The folder "sub" does not exist yet, so loading meets a missing folder as well as a missing
    // file. Neither may count as an error, since a first run looks just like this.
    KeyValueStore s(dir.path / "sub" / "prefs.store");
    EXPECT_TRUE(s.values().empty());
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
    s.SetString("a", "b");
    EXPECT_TRUE(s.Save());  // creates the folder
    EXPECT_TRUE(fs::exists(dir.path / "sub" / "prefs.store"));
}

// A crash at any stage of a save leaves the old or the new content, never a mix.
TEST(Store, InterruptedSaveLeavesOldOrNewContent) {
    struct Case {
        WriteStage stage;
        bool expectNew;
    };
    // Renamed is the one stage where the new file is already in place when the interrupt comes.
    // Save reports failure there as well, so a false result does not prove that the old content is
    // still on disk.
    for (Case c : {Case{WriteStage::Opened, false}, Case{WriteStage::Written, false}, Case{WriteStage::Flushed, false},
                   Case{WriteStage::Renamed, true}}) {
        SCOPED_TRACE(static_cast<int>(c.stage));
        TempDir dir;
        fs::path file = dir.path / "prefs.store";
        {
            KeyValueStore s(file);
            s.SetString("Setting", "old");
            ASSERT_TRUE(s.Save());
        }
        {
            LogCapture log;
            KeyValueStore s(file);
            s.SetString("Setting", "new");
            // A second, much longer value makes the new content differ in size and in keys, so a
            // partly written file could not pass for either version.
            s.SetString("GraphicSetting", std::string(200, 'g'));
            // The callback is asked at the stages of the save, and returning true stops it there,
            // which stands in for a crash.
            s.SetWriteInterrupt([&](WriteStage st) { return st == c.stage; });
            EXPECT_FALSE(s.Save());
            EXPECT_TRUE(log.Contains("saving"));
        }
        LogCapture log;
        KeyValueStore reread(file);
        EXPECT_EQ(reread.GetString("Setting"), c.expectNew ? "new" : "old");
        EXPECT_EQ(reread.HasKey("GraphicSetting"), c.expectNew);
        EXPECT_EQ(log.CountLevel(LogLevel::Error), 0) << "an interrupted save must not damage the file";
    }
}

TEST(Store, DamagedFileIsKeptAsideAndReported) {
    StoreValues good{{"Setting", "AAEAAAD"}, {"GraphicSetting", "BBB"}};
    const std::string valid = StoreFile::Encode(good);
    std::string flipped = valid;
    // One letter of a value changes and every length stays the same, so the damage cannot be
    // noticed from the layout of the records alone.
    flipped[valid.find("AAEAAAD")] = 'Z';
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"bit flip", flipped},
        {"garbage", std::string("\x01\x02garbage\xff", 11)},
        {"trailing data", valid + "K 1\nx\n"},
        {"wrong header", "EXPOSURE-STORE 9\n" + valid.substr(valid.find('\n') + 1)},
    };
    // Each case goes through load, quarantine and a new save in its own folder, so the kept file
    // belongs to that case only.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::path file = dir.path / "prefs.store";
        WriteAll(file, c.text);
        LogCapture log;
        KeyValueStore s(file);
        EXPECT_TRUE(s.values().empty());
        // A fatal check, because the lines below use this path to read the kept file.
        ASSERT_FALSE(s.quarantined().empty());
        EXPECT_NE(s.quarantined().filename().string().find("prefs.store.damaged-"), std::string::npos);
        EXPECT_EQ(ReadAll(s.quarantined()), c.text) << "the damaged file must be kept byte for byte";
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains("damaged"));
        // The next save writes a fresh file and leaves the kept one alone.
        s.SetString("Setting", "fresh");
        // The same object that met the damage must be able to save again, unlike one whose path
        // was unreadable.
        ASSERT_TRUE(s.Save());
        EXPECT_EQ(KeyValueStore(file).GetString("Setting"), "fresh");
        EXPECT_EQ(ReadAll(s.quarantined()), c.text);
    }
}


// Lets a reader stuck opening a FIFO go on (it then reads end-of-file), so a reader that
// blocks shows up as a failure instead of a hung test.
class FifoUnblocker {
public:
    // Tries for about 5 seconds, 500 rounds of 10 ms, unless the destructor ends it sooner. The
    // open has no O_CREAT, so the helper cannot create the path. On a regular file or a device the
    // open can succeed at once, and the thread is then done.
    explicit FifoUnblocker(fs::path fifo)
        : _thread([this, fifo] {
              for (int i = 0; i < 500 && !_done; ++i) {
                  int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // fails while nobody reads
                  if (fd >= 0) {
                      ::close(fd);
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          }) {}
    ~FifoUnblocker() {
        // The flag is set before the join so that the loop ends at its next check instead of using
        // up its rounds. The join is required: destroying a joinable std::thread terminates the
        // program.
        _done = true;
        _thread.join();
    }

private:
    // Declared before the thread because members are initialised in this order, and the thread
    // reads the flag as soon as it starts.
    std::atomic<bool> _done{false};
    std::thread _thread;
};

// A path that exists but cannot be read as a store is the user's business: the store starts
// empty in memory, never reads forever or waits, and no save of that run touches the path.
void ExpectLeftUntouchedAndSavesFail(const fs::path& dir, const std::function<void(const fs::path&)>& make) {
    fs::path file = dir / "prefs.store";
    make(file);
    // symlink_status does not follow links, so the link to a device is compared as a link. If a
    // save replaced it with a regular file, the type would change.
    auto before = fs::symlink_status(file).type();
    std::error_code ec;
    // The error code overload keeps folders and FIFOs from throwing. The value is used further
    // down for regular files only.
    const auto sizeBefore = fs::file_size(file, ec);
    LogCapture log;
    // The optional lets the store be built while the unblocker runs and still be used after that
    // scope has ended.
    std::optional<KeyValueStore> s;
    {
        FifoUnblocker unblock(file);
        s.emplace(file);
    }
    EXPECT_TRUE(s->values().empty());
    EXPECT_FALSE(s->unreadable().empty());
    EXPECT_TRUE(s->quarantined().empty());
    EXPECT_TRUE(log.Contains("cannot read " + file.string()));

    // What a settings store does when it finds no key: write the default.
    s->SetString("Setting", "default");
    log.Clear();
    EXPECT_FALSE(s->Save());
    EXPECT_TRUE(log.Contains("not saving " + file.string())) << "the error names the file";
    EXPECT_EQ(fs::symlink_status(file).type(), before);
    // Neither a temporary file from the refused save nor a quarantined copy may appear beside the
    // path.
    EXPECT_TRUE(OtherFiles(dir, "prefs.store").empty());
    if (before == fs::file_type::directory) {
        EXPECT_EQ(ReadAll(file / "inside"), "user data");
    }
    if (before == fs::file_type::regular) {
        EXPECT_EQ(fs::file_size(file, ec), sizeBefore);
        // Makes a file without permissions readable again so its content can be checked. Files
        // under 4096 bytes are expected to hold an encoded store with Setting "mine"; the huge
        // sparse ones are judged by size alone.
        fs::permissions(file, fs::perms::owner_read, ec);
        if (sizeBefore < 4096) {
            EXPECT_EQ(KeyValueStore(file).GetString("Setting"), "mine");
        }
    }
}

TEST(Store, UnreadablePathIsLeftUntouchedAndSavesFail) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a folder",
         [](const fs::path& p) {
             fs::create_directory(p);
             WriteAll(p / "inside", "user data");
         }},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
        // Sparse, so they cost no disk; read whole they would take 50 GiB of memory.
        {"a file just past the size limit", [](const fs::path& p) { WriteAll(p, ""), fs::resize_file(p, (16 << 20) + 1); }},
        {"a 50 GiB file", [](const fs::path& p) { WriteAll(p, ""), fs::resize_file(p, 50ull << 30); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ExpectLeftUntouchedAndSavesFail(dir.path, c.make);
    }
    TempDir dir;
    LogCapture log;
    // The 64-bit literal matters, as 50 << 30 does not fit a 32-bit int. The result is 50 *
    // 1073741824 = 53687091200, the number looked for in the log.
    WriteAll(dir.path / "prefs.store", ""), fs::resize_file(dir.path / "prefs.store", 50ull << 30);
    KeyValueStore s(dir.path / "prefs.store");
    EXPECT_TRUE(log.Contains("53687091200 bytes")) << "the error gives the size";
}

// Root reads any file, so as root the check runs in a child that has given up root.
TEST(Store, FileWithoutReadPermissionIsLeftUntouchedAndSavesFail) {
    auto make = [](const fs::path& p) {
        // The content is a valid store, so the permissions are the only obstacle, and the helper
        // can read "mine" once it restores them.
        WriteAll(p, StoreFile::Encode({{"Setting", "mine"}}));
        fs::permissions(p, fs::perms::none);
    };
    TempDir dir;
    if (::geteuid() != 0) {
        ExpectLeftUntouchedAndSavesFail(dir.path, make);
        return;
    }
    constexpr uid_t kNobody = 65534;
    // A separate exit code lets the parent tell "could not give up root", which skips the test,
    // from a failed check, which exits with 1.
    constexpr int kCannotDrop = 77;
    // The folder is the child's, so a save that went ahead would replace the file.
    ASSERT_EQ(::chown(dir.path.c_str(), kNobody, kNobody), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Groups go first and the user id last, because after setuid the process may no longer
        // change its groups. The child leaves through _exit, so it neither runs the remaining
        // tests nor removes the folder the parent still owns.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(kCannotDrop);
        ExpectLeftUntouchedAndSavesFail(dir.path, make);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code to read, so that counts as a failure here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotDrop) GTEST_SKIP() << "this process cannot give up root";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check failed for an unprivileged user (see its output above)";
}

// Several runs sharing a data folder save at the same moment; every save lands whole.
TEST(Store, ConcurrentSavesEachSucceed) {
    TempDir dir;
    fs::path file = dir.path / "prefs.store";
    constexpr int kRuns = 4, kSaves = 25;
    std::atomic<int> failed{0};
    std::vector<std::thread> runs;
    for (int r = 0; r < kRuns; ++r) {
        runs.emplace_back([&, r] {
            // Each thread has its own store on the shared path, so the threads meet in the file
            // system and not in one object.
            KeyValueStore s(file);
            for (int i = 0; i < kSaves; ++i) {
                s.SetString("Run", std::to_string(r));
                s.SetString("Save", std::to_string(i));
                if (!s.Save()) ++failed;
            }
        });
    }
    for (auto& t : runs) t.join();
    EXPECT_EQ(failed, 0);
    LogCapture log;
    KeyValueStore last(file);
    // Whichever thread replaces the file last does so with its own final save, so the value is 24
    // whoever wins. "Run" is not checked because the winner is not fixed.
    EXPECT_EQ(last.GetString("Save"), std::to_string(kSaves - 1));
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
    EXPECT_TRUE(OtherFiles(dir.path, "prefs.store").empty()) << "no temporary file is left behind";
}

// A save replaces the file with a new one; the user's permissions must survive that.
TEST(Store, SaveKeepsTheFileModeAndANewFileFollowsTheUmask) {
    auto modeOf = [](const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        // Drops the file type bits and keeps the permission bits with setuid, setgid and sticky.
        return st.st_mode & 07777;
    };
    const mode_t savedUmask = ::umask(027);
    {
        TempDir dir;
        fs::path file = dir.path / "prefs.store";
        KeyValueStore s(file);
        s.SetString("Setting", "one");
        ASSERT_TRUE(s.Save());
        EXPECT_EQ(modeOf(file), 0640u) << "a new file: 0644 less the umask";
        // A file made afresh under umask 027 would turn 0604 into 0600 and 0644 into 0640, so
        // these modes show that the old mode is carried over. With 0400 the file itself is not
        // writable, yet replacing it must still work.
        for (mode_t mode : {0644u, 0604u, 0400u}) {
            SCOPED_TRACE(mode);
            ASSERT_EQ(::chmod(file.c_str(), mode), 0);
            s.SetString("Setting", std::to_string(mode));
            ASSERT_TRUE(s.Save());
            EXPECT_EQ(modeOf(file), mode);
        }
    }
    ::umask(savedUmask);
}

TEST(StoreFile, ErrorsNameTheLine) {
    std::string text = StoreFile::Encode({{"a", "1"}, {"b", "2"}});
    text.replace(text.find("V 1\n2"), 3, "X 1");
    StoreValues out;
    std::string error;
    EXPECT_FALSE(StoreFile::Decode(text, out, error));
    EXPECT_EQ(error.rfind("line 8:", 0), 0u) << error;
}

// The data folder may be made on the first save, but only where a folder can be.
TEST(Store, DataFolderOptionRefusesAPathUnderAFile) {
    TempDir dir;
    WriteAll(dir.path / "file", "x");
    const std::string d = dir.path.string();
    struct Case {
        std::string value;
        std::string error;  // empty when accepted
    } cases[] = {
        {d, ""},
        {d + "/new/deeper", ""},
        {"relative/new", ""},
        {d + "/file", "is a file"},
        {d + "/file/x", "lies under '" + d + "/file', which is not a folder"},
        {d + "/file/x/y/../z", "lies under '" + d + "/file', which is not a folder"},
        {"/dev/null/exposure", "lies under '/dev/null', which is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The first element is the program name, as in main, so the count passed to Parse is 3.
        const char* argv[] = {"exposure", "--data-dir", c.value.c_str()};
        Options o;
        std::string error;
        const bool ok = Options::Parse(3, argv, o, error);
        EXPECT_EQ(ok, c.error.empty()) << error;
        if (!c.error.empty()) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(Store, DataFolderFollowsOptionThenEnvironment) {
    Options o;
    o.Set("data-dir", "/tmp/custom");
    EXPECT_EQ(KeyValueStore::DataFolder(o), fs::path("/tmp/custom"));
    Options none;
    // Restores the variables this test changes.
    struct Env {
        const char* name;
        // An optional keeps "not set" apart from "set to nothing". The text is copied because the
        // pointer from getenv may not outlive a later setenv or unsetenv.
        std::optional<std::string> value;
        explicit Env(const char* n) : name(n) {
            if (const char* v = std::getenv(n)) value = v;
        }
        ~Env() {
            if (value) setenv(name, value->c_str(), 1);
            else unsetenv(name);
        }
    } e1("EXPOSURE_DATA_DIR"), e2("XDG_DATA_HOME"), e3("HOME");
    // Cleared first, so that the two results below come from XDG_DATA_HOME and then HOME, whatever
    // the user's own environment holds.
    unsetenv("EXPOSURE_DATA_DIR");
    setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(KeyValueStore::DataFolder(none), fs::path("/tmp/xdg/exposure"));
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/tmp/home", 1);
    EXPECT_EQ(KeyValueStore::DataFolder(none), fs::path("/tmp/home/.local/share/exposure"));
}

}  // namespace
}  // namespace exposure
