// exposure_textures RECIPE.json OUT.png — paints one surface texture recipe (see Textures.h).
#include <cstdio>

#include "Textures.h"

// Exits with 2 for a wrong argument count and 1 for an exception. Painting and encoding finish
// before WriteFile is called, so a bad recipe writes nothing.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RECIPE.json OUT.png\n", argv[0]);
        return 2;
    }
    try {
        namespace tx = exposure::textures;
        exposure::icons::WriteFile(argv[2], exposure::icons::EncodePng(tx::RenderFile(argv[1])));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
