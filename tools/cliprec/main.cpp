// exposure_cliprec: records the help clips named in a recipe file from the game's own scenes.
//
//   exposure_cliprec RECIPE OUT_FOLDER [NAME...]
//
// Every clip of the recipe (or only those named) is written to OUT_FOLDER/<name>.webm.
// Exit codes: 0 written, 1 a clip failed, 2 bad arguments or a bad recipe.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "ClipRec.h"

using namespace exposure;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: exposure_cliprec RECIPE OUT_FOLDER [NAME...]\n";
        return 2;
    }
    std::vector<cliprec::Clip> clips;
    std::string error;
    if (!cliprec::ReadRecipe(argv[1], clips, error)) {
        std::cerr << "exposure_cliprec: " << error << "\n";
        return 2;
    }
    std::filesystem::path out = argv[2];
    std::error_code ec;
    if (!std::filesystem::is_directory(out, ec)) {
        std::cerr << "exposure_cliprec: " << out.string() << " is not a folder\n";
        return 2;
    }
    std::vector<std::string> only(argv + 3, argv + argc);
    for (const std::string& name : only) {
        bool known = false;
        for (const auto& c : clips) known = known || c.name == name;
        if (!known) {
            std::cerr << "exposure_cliprec: the recipe has no clip " << name << "\n";
            return 2;
        }
    }
    int failed = 0;
    for (const auto& clip : clips) {
        if (!only.empty() && std::find(only.begin(), only.end(), clip.name) == only.end()) continue;
        auto file = out / (clip.name + ".webm");
        if (!cliprec::Record(clip, file, error)) {
            std::cerr << "exposure_cliprec: " << error << "\n";
            ++failed;
            continue;
        }
        std::cout << file.string() << ": " << std::filesystem::file_size(file, ec) << " bytes\n";
    }
    return failed ? 1 : 0;
}
