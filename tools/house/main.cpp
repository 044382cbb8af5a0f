// exposure_house [--content DIR] HOUSE.json OUT_DIR — builds one house description into
// OUT_DIR/scenes/<Name>.json and OUT_DIR/meshes/<Name>/ (see House.h and docs/houses.md).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "House.h"

// Exit status is 2 for a wrong argument count, 1 when the description cannot be opened or the
// build or write throws, and 0 on success.
int main(int argc, char** argv) {
    exposure::house::BuildOptions options;
    int first = 1;
    // The option counts only as the first of exactly four arguments, which moves HOUSE.json to
    // argv[3]. Otherwise contentRoot stays empty and template and material names go unchecked.
    if (argc == 5 && std::string(argv[1]) == "--content") {
        options.contentRoot = argv[2];
        first = 3;
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: %s [--content DIR] HOUSE.json OUT_DIR\n", argv[0]);
        return 2;
    }
    const char* file = argv[first];
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open\n", file);
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        auto result = exposure::house::Build(ss.str(), file, options);
        exposure::house::Write(result, argv[first + 1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
