#pragma once
// The engine log: free text at three levels. Logs never change behaviour; tests read them
// through a LogCapture.
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "TimeStamp.h"

namespace exposure {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Write(LogLevel level, std::string_view text);

    template <typename... Args>
    static void Info(fmt::format_string<Args...> f, Args&&... args) {
        Format(LogLevel::Info, f, std::forward<Args>(args)...);
    }
    template <typename... Args>
    static void Warning(fmt::format_string<Args...> f, Args&&... args) {
        Format(LogLevel::Warning, f, std::forward<Args>(args)...);
    }
    template <typename... Args>
    static void Error(fmt::format_string<Args...> f, Args&&... args) {
        Format(LogLevel::Error, f, std::forward<Args>(args)...);
    }

    // Console output (stderr) is on by default; tests and benchmarks may turn it off.
    static void SetConsole(bool enabled);
    // Adds a file sink (appending); returns false with a message when it cannot be opened or
    // is not a regular file (a FIFO or a device is refused without waiting on it).
    static bool OpenFile(const std::string& path, std::string* error = nullptr);
    static void CloseFile();

    // The run's own log in `folder` (the data folder's logs/): a new file
    // exposure-YYYYMMDD-HHMMSS.log (UTC; _2, _3... when that name is taken), of which the newest
    // `keep` are kept and older ones removed. Its lines go through Anonymize, since the file is
    // the one a player attaches to a bug report. Returns the file, or empty with the reason.
    static std::filesystem::path OpenRunLog(const std::filesystem::path& folder, int keep, std::string* error = nullptr);
    static void CloseRunLog();

    // `text` with nothing that names the player: the home folder becomes "~" and a path part
    // that is the user's name "<user>". The second form takes the homes and the name, for tests.
    static std::string Anonymize(std::string_view text);
    static std::string Anonymize(std::string_view text, const std::vector<std::string>& homes, std::string_view user);

    // The last kRecentLines lines (anonymized, each cut to kRecentLineBytes), oldest first, as
    // "[level] text\n", copied into `out` (the newest that fit); returns the bytes written.
    // Takes no lock and allocates nothing, so a signal handler may call it (a line being
    // written meanwhile may come out torn).
    static constexpr size_t kRecentLines = 20;
    static constexpr size_t kRecentLineBytes = 240;
    static size_t CopyRecent(char* out, size_t capacity);

    // Lines written at `level` since the process started (or the last ResetCounts), for the
    // run report. Every line counts, whichever sinks are on.
    static int64_t Count(LogLevel level);
    static void ResetCounts();

private:
    // A line is formatted once, into a buffer on the stack (the heap only for a long line).
    template <typename... Args>
    static void Format(LogLevel level, fmt::format_string<Args...> f, Args&&... args) {
        fmt::memory_buffer line;
        fmt::format_to(std::back_inserter(line), f, std::forward<Args>(args)...);
        Write(level, std::string_view(line.data(), line.size()));
    }
    // Anonymize's work, appended to `out`.
    static void AppendAnonymized(std::string& out, std::string_view text, const std::vector<std::string>& homes,
                                 std::string_view user);
};

// Collects every line written while it exists.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const;
    bool Contains(std::string_view text) const;  // any line containing text
    int Count(std::string_view text) const;      // lines containing text
    int CountLevel(LogLevel level) const;
    void Clear();

private:
    friend class Log;
    void Add(LogLevel level, std::string_view text);
    mutable std::mutex _mutex;
    std::vector<LogEntry> _entries;
};

}  // namespace exposure
