#pragma once
// What the game asks of the application: which player it runs as, the system language, the
// version, quitting, and whether the internet is reachable.
#include <string>
#include <string_view>

#include "engine/core/Options.h"

namespace exposure {

// The desktop player counts as the PC player for every platform question; --platform phone
// runs the phone behaviour on a desktop.
enum class RuntimePlatform { DesktopPlayer, Phone };

enum class SystemLanguage {
    English, Japanese, Korean, Chinese, French, German, Spanish, Italian, Portuguese, Russian, Unknown
};

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

struct Application {
    static RuntimePlatform platform();
    static bool isMobilePlatform() { return platform() == RuntimePlatform::Phone; }
    static const char* PlatformName(RuntimePlatform p);

    // --language, else $LANGUAGE / $LC_ALL / $LC_MESSAGES / $LANG ("ja_JP.UTF-8" is Japanese).
    static SystemLanguage systemLanguage();
    static SystemLanguage LanguageFromOptions(const Options& options);
    // "ja", "ko_KR.UTF-8", "Japanese" ...; Unknown when not recognised.
    static SystemLanguage ParseLanguage(std::string_view text);
    static const char* LanguageName(SystemLanguage l);
    static const char* LanguageCode(SystemLanguage l);  // "en", "ja", ...; "" for Unknown

    // The project version of the build ("0.1.0").
    static std::string version();
    // Ends the run loop after this frame.
    static void Quit();

    // NotReachable with --offline (or "reachable": false in content/online.json, or after
    // OnlineServices::SetReachable(false)); reachable by local network otherwise.
    static NetworkReachability internetReachability();
};

}  // namespace exposure
