// exposure_icons [--size N] RECIPE.json OUT.png — paints one icon recipe (see Icons.h), at the
// recipe's own size or at N pixels.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Icons.h"

// Paints one recipe into a PNG file and reports through the exit code: 2 for a bad command line, 1
// for an exception while painting or writing, 0 for success.
int main(int argc, char** argv) {
    int pixels = 0;
    if (argc == 5 && std::strcmp(argv[1], "--size") == 0) {
        char* end = nullptr;
        const long n = std::strtol(argv[2], &end, 10);
        // An empty argument leaves end on its terminator and would pass as 0 digits read, so it is
        // tested apart from trailing text such as "64px".
        if (*argv[2] == '\0' || *end != '\0' || n < exposure::icons::kMinSize || n > exposure::icons::kMaxSize) {
            std::fprintf(stderr, "error: --size must be a whole number from %d to %d, not '%s'\n", exposure::icons::kMinSize,
                         exposure::icons::kMaxSize, argv[2]);
            return 2;
        }
        pixels = static_cast<int>(n);
        // Puts the recipe at argv[1] in both forms.
        argv += 2;
        argc -= 2;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s [--size N] RECIPE.json OUT.png\n", argv[0]);
        return 2;
    }
    try {
        namespace icons = exposure::icons;
        icons::WriteFile(argv[2], icons::EncodePng(icons::RenderFile(argv[1], pixels)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
