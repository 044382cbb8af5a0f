// exposure_synth RECIPE.json OUT.wav — renders one sound recipe (see Synth.h).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Synth.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RECIPE.json OUT.wav\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open\n", argv[1]);
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        auto sound = exposure::synth::Render(ss.str(), argv[1]);
        auto bytes = exposure::synth::EncodeWav(sound);
        std::filesystem::path out(argv[2]);
        if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path());
        std::string tmp = out.string() + ".part";
        {
            std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
            o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!o) {
                std::fprintf(stderr, "%s: cannot write\n", tmp.c_str());
                return 1;
            }
        }
        std::filesystem::rename(tmp, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
