// exposure_combine PIECES.json OUT_DIR — merges a template's pieces into OUT_DIR/meshes/<Name>/
// (see Combine.h).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Combine.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PIECES.json OUT_DIR\n", argv[0]);
        return 2;
    }
    // Binary mode hands the parser the file's bytes unchanged.
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open\n", argv[1]);
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // Merging and writing report trouble by throwing, and both end here as exit code 1; code 2 is
    // kept for a wrong number of arguments.
    try {
        auto parts = exposure::combine::CombineTemplate(ss.str(), argv[1]);
        // The file's stem names the output folder: Table.json goes to meshes/Table.
        exposure::combine::Write(std::filesystem::path(argv[1]).stem().string(), parts, argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
