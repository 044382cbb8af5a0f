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
    std::error_code ec;
    if (std::filesystem::exists(value, ec) && !std::filesystem::is_directory(value, ec))
        return "must name a folder, and '" + value + "' is a file";
    return "";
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
