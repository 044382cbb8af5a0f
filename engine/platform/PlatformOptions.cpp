// Command-line options read by the platform services.
#include <filesystem>
#include <limits>

#include "engine/core/Options.h"

namespace exposure {
namespace {

// The saved settings folder. An empty name must not quietly fall back to the user's real data
// folder, and a name that reads as an option ("--data-dir --headless") is a slip.
std::string CheckDataFolder(const std::string& value) {
    if (value.find_first_not_of(" \t") == std::string::npos) return "must name a folder, not '" + value + "'";
    if (value[0] == '-') return "must name a folder, not '" + value + "' (for a folder of that name write ./" + value + ")";
    // The folder need not exist yet, but it must be possible to make it: the nearest part of
    // the path that does exist has to be a folder ("/etc/passwd/x" never can be one).
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p = fs::path(value).lexically_normal();
    while (!p.empty() && fs::symlink_status(p, ec).type() == fs::file_type::not_found && p != p.parent_path())
        p = p.parent_path();
    if (p.empty() || fs::is_directory(p, ec)) return "";
    if (p == fs::path(value).lexically_normal())
        return "must name a folder, and '" + value + (fs::is_regular_file(p, ec) ? "' is a file" : "' is not one");
    return "must name a folder, and '" + value + "' lies under '" + p.string() + "', which is not a folder";
}

[[maybe_unused]] const bool registered = [] {
    OptionSpec dataDir{"data-dir", "DIR", "folder of the saved settings (default $XDG_DATA_HOME/exposure)", {}};
    dataDir.check = CheckDataFolder;
    Options::Register(dataDir);
    Options::Register({"language", "LANG", "system language to report (ja, ko, en, ... or ja_JP.UTF-8)", {}});
    Options::Register({"offline", "", "the internet is not reachable (online services fail)", {}});
    Options::Register({"online-config", "FILE", "online stand-in configuration (default content/online.json)", {}});
    Options::Register({"ads", "MODE", "rewarded-ad stand-in: ads load, never load, or fail to show", {"fill", "nofill", "failshow"}});
    Options::Register(OptionSpec::Number("ads-delay", "SECONDS", "rewarded-ad stand-in: seconds until a load answers", 0,
                                         std::numeric_limits<double>::infinity()));
    Options::Register({"sign-in", "RESULT", "game-services sign-in stand-in result", {"success", "fail"}});
    Options::Register({"update", "MODE", "in-app update stand-in answer",
                       {"none", "available", "unknown", "inprogress", "error"}});
    return true;
}();

}  // namespace
}  // namespace exposure
