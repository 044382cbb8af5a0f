#pragma once
// Where the game's content lives. Nothing is compiled in: the content is found relative to the
// running program, so a copied or moved checkout (or an installed game) reads its own files.
//
// Authored content: SetContentRoot, else $EXPOSURE_CONTENT, else the first folder of
// ContentSearch() that holds layers.json:
//   <program folder>/content                  a game folder shipped with its data beside it
//   <program folder>/../share/exposure/content an installed game (prefix/bin/exposure)
//   <each of the 4 folders above the program's>/content
//                                             the checkout a build tree lives in
//                                             (build/<preset>/app/exposure -> ../../../content)
// Generated content (sounds built from recipes): SetGeneratedRoot, else
// $EXPOSURE_GENERATED_CONTENT, else content/ of the build tree holding the program (the
// nearest folder at or above it with a CMakeCache.txt), else the authored content folder (an
// installed game keeps the built files with the authored ones).
#include <filesystem>
#include <string>
#include <vector>

namespace exposure {

struct Paths {
    static std::filesystem::path ContentRoot();
    static void SetContentRoot(std::filesystem::path p);
    static std::filesystem::path GeneratedRoot();
    static void SetGeneratedRoot(std::filesystem::path p);
    // A content file by relative path: the authored tree first, then the generated one.
    static std::filesystem::path Content(const std::string& relative);

    // The folder of the running program (empty when the system cannot say).
    static std::filesystem::path ProgramDir();
    // The folders tried for the authored content of a program in `programDir`, in order.
    static std::vector<std::filesystem::path> ContentSearch(const std::filesystem::path& programDir);
    // The first of those that holds content, or empty.
    static std::filesystem::path FindContent(const std::filesystem::path& programDir);
    static std::filesystem::path FindGenerated(const std::filesystem::path& programDir);
    // Where the content was looked for, for error messages: "content folder X (from
    // EXPOSURE_CONTENT)", "content folder X", or "no content folder found (searched A, B, ...)".
    static std::string DescribeContent();
};

}  // namespace exposure
