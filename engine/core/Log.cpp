#include "Log.h"

#include <fcntl.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

namespace exposure {

namespace {

struct LogState {
    std::mutex mutex;
    std::shared_ptr<spdlog::logger> console;
    std::shared_ptr<spdlog::logger> file;
    bool consoleEnabled = true;
    std::vector<LogCapture*> captures;
    std::array<int64_t, 3> counts{};
};

LogState& State() {
    static LogState* s = [] {
        auto* st = new LogState();  // lives for the process; loggers may run at exit
        auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        st->console = std::make_shared<spdlog::logger>("exposure", sink);
        st->console->set_pattern("[%l] %v");
        st->console->set_level(spdlog::level::info);
        return st;
    }();
    return *s;
}

// Appends to a descriptor we opened ourselves, so that the kind of file was checked on the
// very file written to.
class AppendSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit AppendSink(int fd) : _fd(fd) {}
    ~AppendSink() override { ::close(_fd); }

protected:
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
    void flush_() override {}

private:
    int _fd;
};

// Opens `path` for appending, or -1 with the reason. Only a regular file will do: opening a
// FIFO for writing waits for a reader (the run would hang at start-up) and a device is no log.
int OpenLogFile(const std::string& path, std::string& reason) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        return -1;
    }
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

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    ++s.counts[static_cast<size_t>(level)];
    if (s.consoleEnabled) s.console->log(ToSpd(level), "{}", text);
    if (s.file) {
        s.file->log(ToSpd(level), "{}", text);
        s.file->flush();
    }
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

LogCapture::~LogCapture() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), this), s.captures.end());
}

void LogCapture::Add(LogLevel level, std::string_view text) {
    std::lock_guard lock(_mutex);
    _entries.push_back({level, std::string(text)});
}

std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard lock(_mutex);
    return _entries;
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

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
