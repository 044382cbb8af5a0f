// Command-line options read by the platform services.
#include "engine/core/Options.h"

namespace exposure {
namespace {
[[maybe_unused]] const bool registered = [] {
    Options::Register({"data-dir", "DIR", "folder of the saved settings (default $XDG_DATA_HOME/exposure)", {}});
    Options::Register({"language", "LANG", "system language to report (ja, ko, en, ... or ja_JP.UTF-8)", {}});
    Options::Register({"offline", "", "the internet is not reachable (online services fail)", {}});
    Options::Register({"online-config", "FILE", "online stand-in configuration (default content/online.json)", {}});
    Options::Register({"ads", "MODE", "rewarded-ad stand-in: fill, nofill, failshow", {"fill", "nofill", "failshow"}});
    Options::Register({"ads-delay", "SECONDS", "rewarded-ad stand-in: seconds until a load answers", {}});
    Options::Register({"sign-in", "RESULT", "sign-in stand-in: success or fail", {"success", "fail"}});
    Options::Register({"update", "MODE", "in-app update stand-in: none, available, unknown, inprogress, error",
                       {"none", "available", "unknown", "inprogress", "error"}});
    return true;
}();
}  // namespace
}  // namespace exposure
