// exposure_icons RECIPE.json OUT.png — paints one icon recipe (see Icons.h).
#include <cstdio>

#include "Icons.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RECIPE.json OUT.png\n", argv[0]);
        return 2;
    }
    try {
        namespace icons = exposure::icons;
        icons::WriteFile(argv[2], icons::EncodePng(icons::RenderFile(argv[1])));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
