#pragma once
// Crash reports. When the process dies of SIGSEGV, SIGABRT, SIGFPE, SIGILL or SIGBUS, a short
// report goes to the data folder (crash-YYYYMMDD-HHMMSS.txt, UTC): the signal, a backtrace, the
// scene that was running and the last log lines, none of it naming the player (module names
// without their folders, log lines through Log::Anonymize). The signal then ends the process
// as it would have without us (a core dump where the system keeps them).
//
// The handler only does what is safe in a signal handler: every path and text it needs is
// prepared at Install, the report is written with write(2) into a file opened there and then.
// Besides the report it leaves a marker naming it, so that the next start can say where it is,
// once. Sanitizer builds install nothing: ASan and UBSan report crashes themselves, better.
#include <filesystem>
#include <string_view>

namespace exposure {

class CrashHandler {
public:
    static constexpr const char* kMarkerName = "crash-unreported";

    // Installs the handler for reports into `dataFolder` (made if missing). False, with a log
    // line, in a sanitizer build or when the folder's path is too long to keep.
    static bool Install(const std::filesystem::path& dataFolder);
    // Whether this build installs a handler at all.
    static bool Available();
    // The scene a report names (cut to fit).
    static void SetScene(std::string_view name);

    // A report an earlier run left and no start has told of yet: logs "A crash report was
    // written to <path>", keeps the path for TakeNotice and removes the marker. Returns the
    // report, or empty when there is none (a marker whose report is gone is just removed).
    static std::filesystem::path CheckPrevious(const std::filesystem::path& dataFolder);
    // The report CheckPrevious found, once: the second call returns empty.
    static std::filesystem::path TakeNotice();
};

}  // namespace exposure
