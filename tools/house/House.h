#pragma once
// The house builder: turns a compact house description (content/houses/<Name>.json) into the
// scene file the engine loads (scenes/<Name>.json) and one combined mesh per room and per
// staircase (meshes/<Name>/<Part>.json), all under the generated content folder. The
// description language is documented in docs/houses.md.
//
// Same description, same bytes: the output depends on nothing but the description text and
// the names of the templates and materials it refers to.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace exposure::house {

// An error in a description: "<file>: <place>: <what>", or "<file>:<line>:<column>: ..." for
// JSON syntax, where the place is a path such as `rooms[2] "Kitchen".openings[0]`.
class HouseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OutputFile {
    std::string path;  // relative to the generated content folder: "scenes/X.json", "meshes/X/Hall.json"
    std::string text;
};

struct BuildOptions {
    // Authored content, to check that the templates and materials named exist
    // (prefabs/<Name>.json, materials/<Name>.json). Empty skips the check.
    std::filesystem::path contentRoot;
};

struct BuildResult {
    std::string sceneName;
    std::vector<OutputFile> files;  // the scene first, then the meshes
};

// `file` names the description in errors; its stem is the scene's name.
BuildResult Build(std::string_view text, const std::string& file, const BuildOptions& options = {});

// Writes a result under `outRoot`, replacing the house's previous meshes. Each file is
// written to a temporary name and renamed, so a failed build leaves no half-written file.
void Write(const BuildResult& result, const std::filesystem::path& outRoot);

}  // namespace exposure::house
