/*
 * Finds the folders that content files are read from. An explicit override wins, then a non-empty
 * environment variable, then a search outward from the running program's folder. The overrides are
 * read again on every call, while the search results are cached for the life of the process.
 * Content joins the two roots by trying the authored tree before the generated one. Missing files
 * and failed lookups give empty paths or fallbacks here, not exceptions.
 */
#include "Paths.h"

#include <cstdlib>

#include "Log.h"

namespace exposure {

namespace fs = std::filesystem;

namespace {

fs::path& ContentOverride() {
    static fs::path p;
    return p;
}
fs::path& GeneratedOverride() {
    static fs::path p;
    return p;
}

// An empty variable counts as unset, so EXPOSURE_CONTENT= falls through to the search.
const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// How many folders above the program's a build tree may sit inside its checkout.
constexpr int kLevelsUp = 4;

// The program does not move while it runs, so the search is done once.
const fs::path& FoundContent() {
    static const fs::path p = Paths::FindContent(Paths::ProgramDir());
    return p;
}
const fs::path& FoundGenerated() {
    static const fs::path p = Paths::FindGenerated(Paths::ProgramDir());
    return p;
}

}  // namespace

fs::path Paths::ProgramDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

// For /src/build/debug/app the list is app/content and share/exposure/content under
// /src/build/debug, then content under /src/build/debug, /src/build, /src and /.
std::vector<fs::path> Paths::ContentSearch(const fs::path& programDir) {
    std::vector<fs::path> out;
    if (programDir.empty()) return out;
    out.push_back(programDir / "content");
    out.push_back((programDir.parent_path() / "share" / "exposure" / "content").lexically_normal());
    fs::path up = programDir;
    // The parent of / is / again, so stopping at the root keeps duplicates out of the list.
    for (int i = 0; i < kLevelsUp && up.has_relative_path(); ++i) {
        up = up.parent_path();
        out.push_back(up / "content");
    }
    return out;
}

fs::path Paths::FindContent(const fs::path& programDir) {
    std::error_code ec;
    for (const fs::path& p : ContentSearch(programDir))
        if (fs::is_regular_file(p / "layers.json", ec)) return p;
    return {};
}

fs::path Paths::FindGenerated(const fs::path& programDir) {
    std::error_code ec;
    fs::path up = programDir;
    // Runs with <=, unlike ContentSearch, because the first pass looks at the program's own
    // folder: five folders in all.
    for (int i = 0; i <= kLevelsUp && !up.empty(); ++i) {
        // The folder is returned without checking that it exists, since a fresh build tree may not
        // have generated anything yet.
        if (fs::is_regular_file(up / "CMakeCache.txt", ec)) return up / "content";
        if (!up.has_relative_path()) break;
        up = up.parent_path();
    }
    return FindContent(programDir);
}

fs::path Paths::ContentRoot() {
    if (!ContentOverride().empty()) return ContentOverride();
    if (const char* env = Env("EXPOSURE_CONTENT")) return env;
    if (!FoundContent().empty()) return FoundContent();
    // Nothing found: say so once, with where we looked, and name a folder that is missing so
    // that every reader fails on a path rather than silently reading the working folder.
    static const bool warned = [] {
        // DescribeContent runs while this static is being initialised, so it must not call
        // ContentRoot: re-entering the initialisation is undefined behaviour.
        Log::Warning("{}", DescribeContent());
        return true;
    }();
    (void)warned;
    auto search = ContentSearch(ProgramDir());
    return search.empty() ? fs::path("content") : search.front();
}

void Paths::SetContentRoot(fs::path p) { ContentOverride() = std::move(p); }

fs::path Paths::GeneratedRoot() {
    if (!GeneratedOverride().empty()) return GeneratedOverride();
    if (const char* env = Env("EXPOSURE_GENERATED_CONTENT")) return env;
    if (!FoundGenerated().empty()) return FoundGenerated();
    return ContentRoot();
}

void Paths::SetGeneratedRoot(fs::path p) { GeneratedOverride() = std::move(p); }

fs::path Paths::Content(const std::string& relative) {
    fs::path a = ContentRoot() / relative;
    std::error_code ec;
    if (fs::exists(a, ec)) return a;
    fs::path b = GeneratedRoot() / relative;
    if (fs::exists(b, ec)) return b;
    // Found in neither tree: the authored path is returned, so the caller's open error names that
    // one.
    return a;
}

std::string Paths::DescribeContent() {
    if (!ContentOverride().empty()) return "content folder " + ContentOverride().string();
    if (const char* env = Env("EXPOSURE_CONTENT")) return "content folder " + std::string(env) + " (from EXPOSURE_CONTENT)";
    if (!FoundContent().empty()) return "content folder " + FoundContent().string();
    std::string searched;
    for (const fs::path& p : ContentSearch(ProgramDir())) searched += (searched.empty() ? "" : ", ") + p.string();
    return "no content folder found (searched " + (searched.empty() ? std::string("nothing: the program's folder is unknown") : searched) +
           "; set EXPOSURE_CONTENT)";
}

}  // namespace exposure
