/*
 * Answers the game's questions about platform, language, version and network, mostly by asking the
 * current World, with a fixed answer when there is none. Languages come from one table that serves
 * parsing as well as names and codes, so a new language needs a row there.
 */
#include "Application.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "OnlineServices.h"
#include "engine/scene/World.h"

#ifndef EXPOSURE_VERSION
#error "EXPOSURE_VERSION must come from the CMake project version"
#endif

namespace exposure {

namespace {
struct LanguageRow {
    SystemLanguage language;
    const char* code;
    const char* name;
};
constexpr LanguageRow kLanguages[] = {
    {SystemLanguage::English, "en", "English"},       {SystemLanguage::Japanese, "ja", "Japanese"},
    {SystemLanguage::Korean, "ko", "Korean"},         {SystemLanguage::Chinese, "zh", "Chinese"},
    {SystemLanguage::French, "fr", "French"},         {SystemLanguage::German, "de", "German"},
    {SystemLanguage::Spanish, "es", "Spanish"},       {SystemLanguage::Italian, "it", "Italian"},
    {SystemLanguage::Portuguese, "pt", "Portuguese"}, {SystemLanguage::Russian, "ru", "Russian"},
};

std::string Lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // plain char can hold in UTF-8 text.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}
}  // namespace

RuntimePlatform Application::platform() {
    World* w = World::Current();
    return w && w->isPhone() ? RuntimePlatform::Phone : RuntimePlatform::DesktopPlayer;
}

const char* Application::PlatformName(RuntimePlatform p) {
    return p == RuntimePlatform::Phone ? "Phone" : "DesktopPlayer";
}

// Tries full names first, then the language code, ignoring case in both.
SystemLanguage Application::ParseLanguage(std::string_view text) {
    std::string t = Lower(text);
    for (const auto& row : kLanguages)
        if (t == Lower(row.name)) return row.language;
    // A locale name: language code, then optional _TERRITORY, .codeset, @modifier.
    size_t end = t.find_first_of("_-.@");
    // "ja_JP.UTF-8" is lowered to "ja_jp.utf-8", cut at position 2 and matched as "ja". With no
    // separator, substr keeps the whole text.
    std::string code = t.substr(0, end);
    // These are the standard locales that name no language; "C.UTF-8" also ends up here after the
    // cut.
    if (code == "c" || code == "posix") return SystemLanguage::English;
    for (const auto& row : kLanguages)
        if (code == row.code) return row.language;
    return SystemLanguage::Unknown;
}

// The first non-empty source decides, even if it parses to Unknown; later ones are not tried.
// English is the answer only when nothing is set.
SystemLanguage Application::LanguageFromOptions(const Options& options) {
    if (auto l = options.Get("language"); l && !l->empty()) return ParseLanguage(*l);
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        std::string_view s(v);
        // LANGUAGE may hold a priority list such as "fr:de", of which only the first entry is
        // used. If that entry is empty, the next variable is tried.
        if (auto colon = s.find(':'); colon != std::string_view::npos) s = s.substr(0, colon);
        if (!s.empty()) return ParseLanguage(s);
    }
    return SystemLanguage::English;
}

SystemLanguage Application::systemLanguage() {
    World* w = World::Current();
    static const Options none;
    return LanguageFromOptions(w ? w->options().options : none);
}

const char* Application::LanguageName(SystemLanguage l) {
    for (const auto& row : kLanguages)
        if (row.language == l) return row.name;
    return "Unknown";
}

const char* Application::LanguageCode(SystemLanguage l) {
    for (const auto& row : kLanguages)
        if (row.language == l) return row.code;
    return "";
}

std::string Application::version() { return EXPOSURE_VERSION; }

void Application::Quit() {
    if (World* w = World::Current()) w->RequestQuit();
}

// Reports only the local-network or unreachable value; the carrier value is never returned here.
NetworkReachability Application::internetReachability() {
    World* w = World::Current();
    if (!w) return NetworkReachability::NotReachable;
    return w->GetSubsystem<OnlineServices>().reachable() ? NetworkReachability::ReachableViaLocalAreaNetwork
                                                         : NetworkReachability::NotReachable;
}

}  // namespace exposure
