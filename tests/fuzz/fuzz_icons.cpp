// libFuzzer target for the icon painter's recipes (content/icons/*.json).
#include "fuzz_recipes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzRecipe(data, size, exposure::icons::Render);
}
