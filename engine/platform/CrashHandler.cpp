/*
 * Writes a text report when the process dies from a fatal signal, and lets the next start find it.
 * Install fills the static buffers and then registers OnFatalSignal; SetScene keeps the scene name
 * current while the game runs. On a fault the handler writes the report, then a marker file naming
 * it, and raises the signal again. At the next start CheckPrevious consumes the marker and stores
 * the report's path, which TakeNotice hands out once.
 */
#include "CrashHandler.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "Application.h"
#include "engine/core/Log.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(EXPOSURE_SANITIZED)
// Sanitizers install their own fatal-signal handling, so Available returns false in such builds
// and Install leaves the signals alone.
#define EXPOSURE_CRASH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define EXPOSURE_CRASH_SANITIZED 1
#endif
#endif

namespace exposure {

namespace fs = std::filesystem;

namespace {

constexpr std::array<int, 5> kSignals = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
constexpr int kMaxFrames = 64;

// Everything the handler reads, prepared beforehand.
struct Prepared {
    char folder[1024] = {};   // the data folder, with a trailing slash
    char version[64] = {};
    char scene[128] = {};
    char recent[Log::kRecentLines * (Log::kRecentLineBytes + 1)] = {};
    char line[512] = {};
};
Prepared g_prepared;
fs::path g_notice;
// Set by the first fatal signal and never cleared, so at most one report is written per process.
std::atomic_flag g_entered = ATOMIC_FLAG_INIT;
// A stack of its own, so that a stack overflow can still be reported.
alignas(16) char g_altStack[64 * 1024];

// Signal-safe text building into a fixed buffer.
class Buffer {
public:
    // The storage stays with the caller. Text that does not fit is cut off silently, and the data
    // is terminated after each addition. The constructor writes nothing, so call Clear or add
    // something before reading data().
    Buffer(char* data, size_t capacity) : _data(data), _capacity(capacity) {}
    // A null pointer adds nothing. The `_used + 1` check keeps the last byte free for the
    // terminator.
    Buffer& Add(const char* text) {
        while (text && *text && _used + 1 < _capacity) _data[_used++] = *text++;
        _data[_used] = '\0';
        return *this;
    }
    Buffer& Hex(uintptr_t value) {
        // Room for every hex digit of a pointer-sized value. Digits come out lowest first and are
        // copied backwards: 0x1f is stored as 'f', '1' and written as "0x1f".
        char digits[2 + 2 * sizeof(uintptr_t) + 1];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value);
        Add("0x");
        while (n > 0 && _used + 1 < _capacity) _data[_used++] = digits[--n];
        _data[_used] = '\0';
        return *this;
    }
    Buffer& Number(long value) {
        char digits[24];
        int n = 0;
        // Negative values are written as 0. The do-while makes sure that zero still gets one
        // digit.
        unsigned long v = value < 0 ? 0 : static_cast<unsigned long>(value);
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        while (n > 0 && _used + 1 < _capacity) _data[_used++] = digits[--n];
        _data[_used] = '\0';
        return *this;
    }
    const char* data() const { return _data; }
    size_t size() const { return _used; }
    void Clear() {
        _used = 0;
        _data[0] = '\0';
    }

private:
    char* _data;
    size_t _capacity;
    size_t _used = 0;
};

// write may accept only part of the data or be interrupted by another signal, so it loops until
// all is out. On any other error it gives up quietly, as nothing could be reported from here.
void WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV (invalid memory access)";
        case SIGABRT: return "SIGABRT (aborted)";
        case SIGFPE: return "SIGFPE (arithmetic fault)";
        case SIGILL: return "SIGILL (illegal instruction)";
        case SIGBUS: return "SIGBUS (bus error)";
    }
    return "unknown signal";
}

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void WriteReport(int sig, const siginfo_t* info) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Fifteen characters of date and time plus the terminator.
    char stamp[16];
    FormatTimeStamp(static_cast<int64_t>(now.tv_sec), stamp);

    // Larger than the folder buffer, so the longest folder Install accepts still leaves room for
    // the file name.
    char pathData[1200];
    Buffer path(pathData, sizeof pathData);
    path.Add(g_prepared.folder).Add("crash-").Add(stamp).Add(".txt");
    // O_TRUNC means that a second crash within the same second replaces the first report.
    const int fd = ::open(path.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return;

    // Uses the static line buffer, which spares the small signal stack.
    Buffer line(g_prepared.line, sizeof g_prepared.line);
    line.Add("Exposure ").Add(g_prepared.version).Add(" stopped on a fatal signal: ").Add(SignalName(sig)).Add("\n");
    // YYYYMMDD-HHMMSS read as YYYY-MM-DD HH:MM:SS.
    const char readable[] = {stamp[0], stamp[1], stamp[2], stamp[3], '-', stamp[4], stamp[5], '-', stamp[6], stamp[7], ' ',
                             stamp[9], stamp[10], ':', stamp[11], stamp[12], ':', stamp[13], stamp[14], '\0'};
    line.Add("time: ").Add(readable).Add(" UTC\n");
    line.Add("scene: ").Add(g_prepared.scene[0] ? g_prepared.scene : "(none loaded)").Add("\n");
    // abort() raises its signal itself, so only another sender's pid is worth a line.
    if (info && info->si_code <= 0 && info->si_pid != ::getpid()) {
        line.Add("sent by another process (pid ").Number(static_cast<long>(info->si_pid)).Add(")\n");
    } else if (info && (sig == SIGSEGV || sig == SIGBUS)) {
        // For these two signals si_addr is the memory address that was accessed; for SIGFPE and
        // SIGILL it would be the faulting instruction.
        line.Add("address: ").Hex(reinterpret_cast<uintptr_t>(info->si_addr)).Add("\n");
    }
    line.Add("\nbacktrace:\n");
    WriteAll(fd, line.data(), line.size());

    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    for (int i = 0; i < count; ++i) {
        line.Clear();
        line.Add("  #").Number(i).Add(" ");
        Dl_info where{};
        const auto address = reinterpret_cast<uintptr_t>(frames[i]);
        if (::dladdr(frames[i], &where) && where.dli_fname) {
            // The module's name only: its folder may be the player's home.
            line.Add(BaseName(where.dli_fname)).Add("(");
            // With a known symbol the offset counts from its start; otherwise it counts from the
            // module's load base, which still lets the frame be looked up when modules load at
            // varying addresses.
            if (where.dli_sname)
                line.Add(where.dli_sname).Add("+").Hex(address - reinterpret_cast<uintptr_t>(where.dli_saddr));
            else
                line.Add("+").Hex(address - reinterpret_cast<uintptr_t>(where.dli_fbase));
            line.Add(") ");
        }
        line.Add("[").Hex(address).Add("]\n");
        // Each frame is written at once, so a fault while resolving a later one leaves the earlier
        // frames in the file.
        WriteAll(fd, line.data(), line.size());
    }

    line.Clear();
    line.Add("\nlast log lines:\n");
    WriteAll(fd, line.data(), line.size());
    WriteAll(fd, g_prepared.recent, Log::CopyRecent(g_prepared.recent, sizeof g_prepared.recent));
    ::close(fd);

    // The marker names the report for the next start.
    Buffer marker(pathData, sizeof pathData);
    // This reuses the path's storage, so the report path is gone from here on; the report is
    // already closed.
    marker.Clear();
    marker.Add(g_prepared.folder).Add(CrashHandler::kMarkerName);
    const int markerFd = ::open(marker.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (markerFd < 0) return;
    line.Clear();
    // Only the bare file name is stored, which is the form CheckPrevious accepts.
    line.Add("crash-").Add(stamp).Add(".txt\n");
    WriteAll(markerFd, line.data(), line.size());
    ::close(markerFd);
}

void OnFatalSignal(int sig, siginfo_t* info, void*) {
    // A second fault while reporting (or a second thread) goes straight to the default action.
    if (!g_entered.test_and_set()) WriteReport(sig, info);
    // SA_RESETHAND put the default action back; raise the signal again and let it through, so
    // that the exit status and any core dump are the ones the fault would have given.
    ::signal(sig, SIG_DFL);
    // The signal is blocked while its own handler runs. Without unblocking it first, the raise
    // below would stay pending until the handler returned.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(sig);
}

// Cuts the text to fit and always terminates it; capacity must be at least 1.
void CopyText(char* out, size_t capacity, std::string_view text) {
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

bool CrashHandler::Available() {
#ifdef EXPOSURE_CRASH_SANITIZED
    return false;
#else
    return true;
#endif
}

// Returns false when no handler was registered. The handlers go in last, once the buffers they
// read are filled.
bool CrashHandler::Install(const fs::path& dataFolder) {
    if (!Available()) {
        Log::Info("crash reports: left to the sanitizers in this build");
        return false;
    }
    std::string folder = dataFolder.string();
    if (folder.empty()) folder = ".";
    if (folder.back() != '/') folder += '/';
    // A path that is too long is refused rather than cut, since a cut one would name a different
    // folder.
    if (folder.size() >= sizeof g_prepared.folder) {
        Log::Warning("crash reports: the data folder's path is too long, so a crash writes no report");
        return false;
    }
    std::error_code ec;
    // An error here does not stop the installation; if the folder is missing at crash time,
    // WriteReport cannot open its file and returns.
    fs::create_directories(dataFolder, ec);
    CopyText(g_prepared.folder, sizeof g_prepared.folder, folder);
    CopyText(g_prepared.version, sizeof g_prepared.version, Application::version());

    // The first backtrace loads the unwinder, which allocates: never in the handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);
    Log::CopyRecent(g_prepared.recent, sizeof g_prepared.recent);

    // An alternate stack applies only to the thread that sets it, so Install should be called on
    // the thread whose stack overflow is to be reported.
    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_SIGINFO supplies the sender and address details, and SA_ONSTACK moves the handler to the
    // alternate stack.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
    return true;
}

void CrashHandler::SetScene(std::string_view name) {
    char* scene = g_prepared.scene;
    const size_t n = std::min(name.size(), sizeof g_prepared.scene - 1);
    // The first byte last: a handler reading meanwhile sees an empty name, never half of two.
    scene[0] = '\0';
    // The fences stop the compiler from moving the copy across the writes to the first byte. They
    // order things only for a handler on this same thread.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (n == 0) return;
    // For "Menu", n is 4: "enu" and the terminator go in while the first byte is still zero, and
    // the 'M' then makes the name visible. Names over 127 bytes are cut.
    std::memcpy(scene + 1, name.data() + 1, n - 1);
    scene[n] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    scene[0] = name[0];
}

fs::path CrashHandler::CheckPrevious(const fs::path& dataFolder) {
    const fs::path marker = dataFolder / kMarkerName;
    std::error_code ec;
    if (!fs::is_regular_file(marker, ec)) return {};
    std::string name;
    {
        // The inner scope closes the stream before the marker is removed.
        std::ifstream in(marker);
        std::getline(in, name);
    }
    // Removed before the name is checked, so a marker is used up by one start even if it turns out
    // to be useless.
    fs::remove(marker, ec);
    // Only a report's own name, never a path the marker could point anywhere with.
    const bool plain = name.rfind("crash-", 0) == 0 && name.find('/') == std::string::npos && name.size() < 64;
    const fs::path report = dataFolder / name;
    // An empty marker fails the prefix test, and a report deleted in the meantime fails the file
    // test; both give an empty path.
    if (!plain || !fs::is_regular_file(report, ec)) return {};
    Log::Info("A crash report was written to {}", report.string());
    g_notice = report;
    return report;
}

fs::path CrashHandler::TakeNotice() {
    fs::path out = std::move(g_notice);
    // A moved-from path has no specified content, so it is cleared to make a second call return an
    // empty path.
    g_notice.clear();
    return out;
}

}  // namespace exposure
