/*
 * Sends each message to the console, an optional log file, an optional per-run log, a ring of
 * recent lines and the registered captures. Write does this under one mutex, which also guards the
 * settings and the opening and closing of files. The console, the plain file and the captures get
 * the text as given, while the run log and the ring get it with home folders and the user name
 * replaced. CopyRecent alone reads without the mutex, through an atomic pointer and counter, so
 * that a signal handler can use it.
 */
#include "Log.h"

#include <fcntl.h>
#include <pwd.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace exposure {

namespace {

// The last lines, in fixed storage a signal handler can read.
struct RecentLine {
    // Fixed and not terminated by a zero; length says how much of it is valid.
    std::array<char, Log::kRecentLineBytes> text{};
    size_t length = 0;
};

struct LogState {
    // Guards all the fields below. The ring is also read without it by CopyRecent, which relies on
    // recentWritten instead.
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> console;
    std::shared_ptr<spdlog::logger> file;
    std::shared_ptr<spdlog::logger> runFile;
    bool consoleEnabled = true;
    // Not owned: a LogCapture adds itself when constructed and takes itself out when destroyed.
    std::vector<LogCapture*> captures;
    // Indexed by the numeric value of LogLevel, so a new level needs a larger array.
    std::array<int64_t, 3> counts{};
    std::array<RecentLine, Log::kRecentLines> recent{};
    std::atomic<size_t> recentWritten{0};  // lines ever stored; the next goes to [n % kRecentLines]
    std::string anonymous;  // the line being written, anonymized; kept so a line allocates nothing
};

// Null until the first call of State(). It lets CopyRecent reach the state without running the
// initialiser there, which allocates memory.
std::atomic<LogState*> g_state{nullptr};

LogState& State() {
    static LogState* s = [] {
        auto* st = new LogState();  // lives for the process; loggers may run at exit
        auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        st->console = std::make_shared<spdlog::logger>("exposure", sink);
        st->console->set_pattern("[%l] %v");
        st->console->set_level(spdlog::level::info);
        // Published last, so whoever reads the pointer finds either null or a fully set up state.
        g_state.store(st);
        return st;
    }();
    return *s;
}

const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

// Keeps an (already anonymized) line in the ring.
void Remember(LogState& s, LogLevel level, std::string_view text) {
    // Relaxed is enough because writers already hold the mutex; only the store at the end has to
    // order the line's bytes for a reader without it.
    const size_t n = s.recentWritten.load(std::memory_order_relaxed);
    RecentLine& line = s.recent[n % Log::kRecentLines];
    // "[level] text", cut to the line's storage.
    size_t used = 0;
    auto put = [&](std::string_view part) {
        // Clips each part to the room left, so a long message loses its tail and never runs past
        // the storage.
        const size_t k = std::min(part.size(), line.text.size() - used);
        std::memcpy(line.text.data() + used, part.data(), k);
        used += k;
    };
    put("[");
    put(LevelName(level));
    put("] ");
    put(text);
    line.length = used;
    // The release store comes after the text and the length, so a reader that sees the new count
    // also sees the finished line.
    s.recentWritten.store(n + 1, std::memory_order_release);
}

// The player's home folders and name, read once.
struct Personal {
    std::vector<std::string> homes;
    std::string user;
};

// Gathers the home from the environment and the one from the user database, since the two can
// differ and either may turn up in a path. The result is fixed at first use; later changes to the
// environment have no effect.
const Personal& PersonalDetails() {
    static const Personal p = [] {
        Personal out;
        auto addHome = [&](const char* h) {
            if (!h || !*h) return;
            std::string home = h;
            while (home.size() > 1 && home.back() == '/') home.pop_back();
            // The root folder is no use as a home, since it begins every absolute path. Trailing
            // slashes are gone by now, so "/home/pat/" and "/home/pat" count as duplicates.
            if (home == "/" || std::find(out.homes.begin(), out.homes.end(), home) != out.homes.end()) return;
            out.homes.push_back(home);
        };
        addHome(std::getenv("HOME"));
        std::array<char, 4096> buffer{};
        passwd entry{};
        passwd* found = nullptr;
        // The call also returns 0 when the user has no entry, leaving found null, so both are
        // checked. The strings point into buffer and must be copied before it goes.
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
            addHome(found->pw_dir);
            if (found->pw_name) out.user = found->pw_name;
        }
        if (out.user.empty())
            if (const char* u = std::getenv("USER"); u && *u) out.user = u;
        // The longest first, so that a home inside another is replaced whole.
        std::sort(out.homes.begin(), out.homes.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        return out;
    }();
    return p;
}

// A path part ends at a slash or at anything a log puts around a path.
bool EndsPathPart(std::string_view text, size_t at) {
    // The end of the text counts as an end as well. Without this test the home "/home/pat" would
    // also match the start of "/home/patricia".
    return at >= text.size() || std::strchr("/ \t\n'\",:;)]}", text[at]) != nullptr;
}

// Appends to a descriptor we opened ourselves, so that the kind of file was checked on the
// very file written to.
class AppendSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Takes ownership of the descriptor, which the destructor closes; the caller must not close
    // it.
    explicit AppendSink(int fd) : _fd(fd) {}
    ~AppendSink() override { ::close(_fd); }

protected:
    // The base sink holds its own mutex during this call. The loop continues after a partial write
    // and retries one interrupted by a signal.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        for (size_t done = 0; done < line.size();) {
            ssize_t n = ::write(_fd, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // a full disk loses log lines, never the run
            done += static_cast<size_t>(n);
        }
    }
    // Nothing to do: each line has already gone to the system with write, with no buffer kept
    // here.
    void flush_() override {}

private:
    int _fd;
};

// Opens `path` for appending, or -1 with the reason. Only a regular file will do: opening a
// FIFO for writing waits for a reader (the run would hang at start-up) and a device is no log.
int OpenLogFile(const std::string& path, std::string& reason) {
    struct stat st {};
    // Refuses an existing FIFO or device before open can have an effect on it. A missing file
    // passes, as open will create it.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        return -1;
    }
    // O_NONBLOCK keeps open from waiting if the path turns into a FIFO after the check above. It
    // is cleared once fstat has confirmed a regular file; O_APPEND is named again there because
    // F_SETFL replaces the status flags as a set.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        reason = errno == ENXIO ? "not a regular file" : std::strerror(errno);  // ENXIO: a FIFO with no reader
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reason = "not a regular file";
        return -1;
    }
    ::fcntl(fd, F_SETFL, O_APPEND);  // blocking again: no short writes from here on
    return fd;
}

spdlog::level::level_enum ToSpd(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return spdlog::level::info;
        case LogLevel::Warning: return spdlog::level::warn;
        case LogLevel::Error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

}  // namespace

// The mutex is held throughout, so lines reach every destination in the same order. It is not
// recursive: nothing called from here may log through Log, or the thread would block on itself.
void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    ++s.counts[static_cast<size_t>(level)];
    // The text is passed as an argument, not as the format, so braces in a message are printed as
    // they are.
    if (s.consoleEnabled) s.console->log(ToSpd(level), "{}", text);
    if (s.file) {
        s.file->log(ToSpd(level), "{}", text);
        // Flushed line by line, so that a crash does not cost the latest messages.
        s.file->flush();
    }
    const Personal& p = PersonalDetails();
    // clear() keeps the capacity, so the string is reused once it has grown to the longest line.
    s.anonymous.clear();
    AppendAnonymized(s.anonymous, text, p.homes, p.user);
    if (s.runFile) s.runFile->log(ToSpd(level), "{}", s.anonymous);
    Remember(s, level, s.anonymous);
    for (LogCapture* c : s.captures) c->Add(level, text);
}

void Log::SetConsole(bool enabled) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.consoleEnabled = enabled;
}

bool Log::OpenFile(const std::string& path, std::string* error) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::string reason;
    int fd = OpenLogFile(path, reason);
    if (fd < 0) {
        if (error) *error = reason;
        return false;
    }
    // Reached only once the new file is open; a failed call leaves the earlier file in use.
    // Replacing the logger destroys the old one and its sink, which closes the old descriptor.
    s.file = std::make_shared<spdlog::logger>("exposure-file", std::make_shared<AppendSink>(fd));
    s.file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    s.file->set_level(spdlog::level::info);
    return true;
}

void Log::CloseFile() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.file.reset();
}

namespace {

// The first attempt carries no number; later ones end in _2, _3 and so on.
std::string RunLogName(const char* stamp, int attempt) {
    std::string name = std::string("exposure-") + stamp;
    if (attempt > 1) name += "_" + std::to_string(attempt);
    return name + ".log";
}

bool IsRunLogName(const std::string& name) {
    // The prefix has 9 characters and the suffix 4, so more than 13 means there is something
    // between them. Pruning deletes only names that pass this test.
    return name.size() > 13 && name.rfind("exposure-", 0) == 0 && name.compare(name.size() - 4, 4, ".log") == 0;
}

// Oldest first: the stamp, then the number after it (_10 after _9).
bool OlderRunLog(const std::string& a, const std::string& b) {
    // Splits a name into stem and number, and a name without a number counts as 1, which puts it
    // before _2. Comparing the number as text would put _10 before _2. The names must have passed
    // IsRunLogName, since four characters are cut off unchecked.
    auto split = [](const std::string& n) {
        const std::string stem = n.substr(0, n.size() - 4);
        const size_t us = stem.find('_');
        return std::pair<std::string, long>(stem.substr(0, us), us == std::string::npos ? 1 : std::atol(stem.c_str() + us + 1));
    };
    return split(a) < split(b);
}

}  // namespace

// Creates a new log for this run, makes it the run log, then prunes the folder. Returns the file's
// path, or an empty path with the reason in error; on failure the earlier run log stays in use.
std::filesystem::path Log::OpenRunLog(const std::filesystem::path& folder, int keep, std::string* error) {
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& reason) {
        if (error) *error = reason;
        return fs::path();
    };
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail("cannot make the folder " + folder.string() + ": " + ec.message());
    char stamp[16];
    FormatTimeStamp(static_cast<int64_t>(std::time(nullptr)), stamp);
    fs::path file;
    int fd = -1;
    for (int attempt = 1; attempt <= 100 && fd < 0; ++attempt) {
        file = folder / RunLogName(stamp, attempt);
        // O_EXCL makes the check and the creation one step, so two runs started in the same second
        // cannot share a file. The loser gets EEXIST and tries the next number; any other error
        // ends the search.
        fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd < 0 && errno != EEXIST) return fail(std::string("cannot write ") + file.string() + ": " + std::strerror(errno));
    }
    if (fd < 0) return fail("every log name of this second is taken in " + folder.string());
    {
        LogState& s = State();
        std::lock_guard lock(s.mutex);
        s.runFile = std::make_shared<spdlog::logger>("exposure-run", std::make_shared<AppendSink>(fd));
        s.runFile->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
        s.runFile->set_level(spdlog::level::info);
    }
    // Older runs' logs beyond the newest `keep` go; one that cannot be removed stays.
    std::vector<std::string> logs;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && IsRunLogName(entry.path().filename().string()))
            logs.push_back(entry.path().filename().string());
    std::sort(logs.begin(), logs.end(), OlderRunLog);
    // At least one log is kept, even for a keep of zero or less.
    const size_t keepCount = static_cast<size_t>(std::max(keep, 1));
    // With 12 logs and a keep of 10, indices 0 and 1 go. Adding on the left avoids an unsigned
    // wrap when there are fewer logs than keepCount. The new file is spared even if it sorts as
    // old, say after the clock was set back.
    for (size_t i = 0; i + keepCount < logs.size(); ++i)
        if (folder / logs[i] != file) fs::remove(folder / logs[i], ec);
    return file;
}

void Log::CloseRunLog() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.runFile.reset();
}

std::string Log::Anonymize(std::string_view text) {
    const Personal& p = PersonalDetails();
    return Anonymize(text, p.homes, p.user);
}

std::string Log::Anonymize(std::string_view text, const std::vector<std::string>& homes, std::string_view user) {
    std::string out;
    AppendAnonymized(out, text, homes, user);
    return out;
}

// Scans once from left to right, appending to out. With the home "/home/pat" and the user "pat",
// "/home/pat/a" becomes "~/a", and in "/media/pat/b" only the name is replaced. Homes are tried
// first, or the name inside a home path would be replaced on its own. They should come longest
// first, as the first match wins.
void Log::AppendAnonymized(std::string& out, std::string_view text, const std::vector<std::string>& homes,
                           std::string_view user) {
    out.reserve(out.size() + text.size());
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const std::string& home : homes) {
            if (home.size() > 1 && text.compare(i, home.size(), home) == 0 && EndsPathPart(text, i + home.size())) {
                out += '~';
                i += home.size();
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        if (!user.empty() && text[i] == '/' && text.compare(i + 1, user.size(), user) == 0 &&
            EndsPathPart(text, i + 1 + user.size())) {
            out += "/<user>";
            i += 1 + user.size();
            continue;
        }
        out += text[i++];
    }
}

// Takes no lock and allocates nothing, because the interrupted thread may hold the mutex. Returns
// the number of bytes written, with a newline after each line and no terminating zero; 0 if
// nothing was ever logged.
size_t Log::CopyRecent(char* out, size_t capacity) {
    LogState* s = g_state.load();
    if (!s || capacity == 0) return 0;
    const size_t written = s->recentWritten.load(std::memory_order_acquire);
    const size_t oldest = written - std::min(written, kRecentLines);
    // Capped at the storage size, so that the copy stays inside the line whatever length is read.
    auto lengthOf = [&](size_t k) { return std::min(s->recent[k % kRecentLines].length, kRecentLineBytes); };
    // The newest lines that fit, so that a small buffer loses the oldest.
    size_t from = written, needed = 0;
    while (from > oldest && needed + lengthOf(from - 1) + 1 <= capacity) needed += lengthOf(--from) + 1;
    // With line lengths 10, 20 and 30 and a capacity of 55, the walk back takes 31 and 21 bytes,
    // 52 in all, and stops before the oldest. Copying then runs forwards, so the output reads
    // oldest to newest.
    size_t used = 0;
    for (size_t k = from; k < written; ++k) {
        const size_t n = lengthOf(k);
        std::memcpy(out + used, s->recent[k % kRecentLines].text.data(), n);
        used += n;
        out[used++] = '\n';
    }
    return used;
}

int64_t Log::Count(LogLevel level) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    return s.counts[static_cast<size_t>(level)];
}

void Log::ResetCounts() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.counts = {};
}

LogCapture::LogCapture() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.captures.push_back(this);
}

// Write delivers to captures under the same mutex, so once this has removed the pointer no thread
// can still be adding to the object.
LogCapture::~LogCapture() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), this), s.captures.end());
}

// Called by Write with the log's mutex held, so the order is that mutex first, then this one. Code
// holding _mutex must not log.
void LogCapture::Add(LogLevel level, std::string_view text) {
    std::lock_guard lock(_mutex);
    _entries.push_back({level, std::string(text)});
}

// Returns a copy, which stays valid while other threads go on logging.
std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard lock(_mutex);
    return _entries;
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

// Counts entries, not occurrences: a line holding the text twice counts once, and an empty text
// matches every entry.
int LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(std::count_if(_entries.begin(), _entries.end(), [&](const LogEntry& e) {
        return e.text.find(text) != std::string::npos;
    }));
}

int LogCapture::CountLevel(LogLevel level) const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(
        std::count_if(_entries.begin(), _entries.end(), [&](const LogEntry& e) { return e.level == level; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(_mutex);
    _entries.clear();
}

}  // namespace exposure
