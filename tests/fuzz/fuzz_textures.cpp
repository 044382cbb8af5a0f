// libFuzzer target for the texture painter's recipes (content/textures/*.json).
#include "fuzz_recipes.h"
#include "tools/textures/Textures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzRecipe(data, size, exposure::textures::Render);
}
