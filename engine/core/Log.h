#pragma once
// The engine log: free text at three levels. Logs never change behaviour; tests read them
// through a LogCapture.
#include <fmt/format.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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
        Write(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Warning(fmt::format_string<Args...> f, Args&&... args) {
        Write(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Error(fmt::format_string<Args...> f, Args&&... args) {
        Write(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
    }

    // Console output (stderr) is on by default; tests and benchmarks may turn it off.
    static void SetConsole(bool enabled);
    // Adds a file sink (appending); returns false with a message when it cannot be opened or
    // is not a regular file (a FIFO or a device is refused without waiting on it).
    static bool OpenFile(const std::string& path, std::string* error = nullptr);
    static void CloseFile();

    // Lines written at `level` since the process started (or the last ResetCounts), for the
    // run report. Every line counts, whichever sinks are on.
    static int64_t Count(LogLevel level);
    static void ResetCounts();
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
