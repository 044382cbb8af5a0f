#pragma once
// Shared by the picture recipe targets: a recipe either renders a picture of the size it asks
// for or is refused with a RecipeError that names the field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/icons/Icons.h"

template <class RenderFn>
int FuzzRecipe(const uint8_t* data, size_t size, RenderFn render) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const exposure::icons::Picture p = render(text, "fuzz.json");
        if (p.width <= 0 || p.height <= 0 || p.rgba.size() != static_cast<size_t>(p.width) * p.height * 4) std::abort();
    } catch (const exposure::icons::RecipeError& e) {
        if (std::string(e.what()).empty()) std::abort();
    }
    return 0;
}
