#pragma once
// Where the game's content lives. Authored content is in the source tree's content/;
// content derived at build time (generated sounds and the like) is in the build tree.
#include <filesystem>
#include <string>

namespace exposure {

struct Paths {
    // content/ of the source tree, or $EXPOSURE_CONTENT, or what SetContentRoot chose.
    static std::filesystem::path ContentRoot();
    static void SetContentRoot(std::filesystem::path p);
    // Build-time generated content, or $EXPOSURE_GENERATED_CONTENT.
    static std::filesystem::path GeneratedRoot();
    static void SetGeneratedRoot(std::filesystem::path p);
    // A content file by relative path: the authored tree first, then the generated one.
    static std::filesystem::path Content(const std::string& relative);
};

}  // namespace exposure
