// exposure_synth RECIPE.json OUT.wav — renders one sound recipe (see Synth.h).
// exposure_synth --table RECIPE_DIR DOC.md — renders every recipe and rewrites the mix table
// in DOC.md (see Measure.h).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Measure.h"
#include "Synth.h"

namespace {

// Written beside the target and renamed over it, so a failed write leaves the old file.
bool WriteFile(const std::filesystem::path& out, const char* data, size_t size) {
    if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path());
    std::string tmp = out.string() + ".part";
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        o.write(data, static_cast<std::streamsize>(size));
        if (!o) {
            std::fprintf(stderr, "%s: cannot write\n", tmp.c_str());
            return false;
        }
    }
    std::filesystem::rename(tmp, out);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool table = argc == 4 && std::string(argv[1]) == "--table";
    if (argc != 3 && !table) {
        std::fprintf(stderr, "usage: %s RECIPE.json OUT.wav\n       %s --table RECIPE_DIR DOC.md\n", argv[0], argv[0]);
        return 2;
    }
    try {
        if (table) {
            const auto doc = exposure::synth::ReadText(argv[3]);
            if (!doc) {
                std::fprintf(stderr, "%s: cannot open\n", argv[3]);
                return 1;
            }
            const std::string out = exposure::synth::ReplaceTable(*doc, exposure::synth::MixTable(argv[2]));
            return WriteFile(argv[3], out.data(), out.size()) ? 0 : 1;
        }
        const auto recipe = exposure::synth::ReadText(argv[1]);
        if (!recipe) {
            std::fprintf(stderr, "%s: cannot open\n", argv[1]);
            return 1;
        }
        auto bytes = exposure::synth::EncodeWav(exposure::synth::Render(*recipe, argv[1]));
        return WriteFile(argv[2], reinterpret_cast<const char*>(bytes.data()), bytes.size()) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
