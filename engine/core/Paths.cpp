#include "Paths.h"

#include <cstdlib>

#ifndef EXPOSURE_CONTENT_DIR
#define EXPOSURE_CONTENT_DIR "content"
#endif
#ifndef EXPOSURE_GENERATED_CONTENT_DIR
#define EXPOSURE_GENERATED_CONTENT_DIR "build/release/content"
#endif

namespace exposure {

namespace {
std::filesystem::path& ContentOverride() {
    static std::filesystem::path p;
    return p;
}
std::filesystem::path& GeneratedOverride() {
    static std::filesystem::path p;
    return p;
}
}  // namespace

std::filesystem::path Paths::ContentRoot() {
    if (!ContentOverride().empty()) return ContentOverride();
    if (const char* env = std::getenv("EXPOSURE_CONTENT"); env && *env) return env;
    return EXPOSURE_CONTENT_DIR;
}

void Paths::SetContentRoot(std::filesystem::path p) { ContentOverride() = std::move(p); }

std::filesystem::path Paths::GeneratedRoot() {
    if (!GeneratedOverride().empty()) return GeneratedOverride();
    if (const char* env = std::getenv("EXPOSURE_GENERATED_CONTENT"); env && *env) return env;
    return EXPOSURE_GENERATED_CONTENT_DIR;
}

void Paths::SetGeneratedRoot(std::filesystem::path p) { GeneratedOverride() = std::move(p); }

std::filesystem::path Paths::Content(const std::string& relative) {
    std::filesystem::path a = ContentRoot() / relative;
    std::error_code ec;
    if (std::filesystem::exists(a, ec)) return a;
    std::filesystem::path b = GeneratedRoot() / relative;
    if (std::filesystem::exists(b, ec)) return b;
    return a;
}

}  // namespace exposure
