// libFuzzer target for the icon painter's recipes (content/icons/*.json).
#include "fuzz_recipes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // At the recipe's own size (the packager's other sizes draw the same shapes).
    return FuzzRecipe(data, size, [](const std::string& text, const std::string& label) { return exposure::icons::Render(text, label); });
}
