#pragma once
// The texture painter: turns a JSON recipe into a seamless surface picture (boards, wallpaper,
// stone, cloth, plaster, tiles) and a PNG. Deterministic: the same recipe gives the same bytes.
//
// A recipe:
//   { "pattern": "planks", "size": 256, "seed": 7, "dark": "#2a1a10", "light": "#6b4a2c",
//     "accent": "#120a06", "repeat": 4, "noise": 0.5, "stain": 0.3, "comment": "..." }
// "pattern" is one of
//   planks     `repeat` boards side by side along x, each cut into staggered lengths, with grain
//   wallpaper  `repeat` stripes along x with a lattice of oval motifs in `accent` between them
//   ashlar     `repeat` courses of stone blocks, every other course offset by half a block
//   weave      a cloth weave of `repeat` threads each way
//   plaster    blotchy, mottled plaster or bare earth
//   tiles      `repeat` × `repeat` square tiles in a checker of `dark` and `light`, `accent` grout
// "size" is the width and height in pixels (a power of two, kMinSize..kMaxSize); colours
// (#rrggbb or [r, g, b]) run from "dark" to "light", "accent" marks gaps, grout, mortar and
// motifs [dark at a third]. "noise" (0..1 [0.5]) is the fine mottling, "stain" (0..1 [0.25]) the
// broad darkened patches of age. The picture repeats without a seam at its edges, so a
// material's tiling repeats it over a wall. An unknown field or a value out of range fails
// naming the recipe and the field.
#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/icons/Icons.h"

namespace exposure::textures {

using icons::Picture;
using icons::RecipeError;

inline constexpr int kMinSize = 16;
inline constexpr int kMaxSize = 1024;
inline constexpr int kMaxRepeat = 64;

// Throws RecipeError "label: field: reason" (and the line for bad JSON).
Picture Render(const std::string& recipeText, const std::string& label);
Picture RenderFile(const std::filesystem::path& recipe);

}  // namespace exposure::textures
