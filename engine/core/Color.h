/*
 * Holds an RGBA colour as four floats, with presets, blending, hex parsing and componentwise
 * arithmetic. Each operation returns a new value and leaves its operands alone. Only the blend
 * factor is clamped: the channels themselves may leave 0..1 through arithmetic, so a caller that
 * needs the range must restore it.
 */
#pragma once
// RGBA colours, floats 0..1.
#include <cstdint>
#include <optional>
#include <string_view>

#include "Mathf.h"

namespace exposure {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }

    // A t outside 0..1 gives one of the end colours rather than a colour beyond them. Alpha is
    // blended like the other channels.
    static Color Lerp(Color x, Color y, float t) {
        t = Mathf::Clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // Parses "#rrggbb" or "#rrggbbaa" (the leading '#' is optional).
    static std::optional<Color> FromHex(std::string_view hex) {
        if (!hex.empty() && hex[0] == '#') hex.remove_prefix(1);
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        auto nib = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // Alpha starts at 1 so that six digits give an opaque colour: "#ff8000" becomes 1, 128/255
        // (about 0.502), 0, 1.
        float ch[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < hex.size() / 2; ++i) {
            int hi = nib(hex[i * 2]), lo = nib(hex[i * 2 + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        return Color(ch[0], ch[1], ch[2], ch[3]);
    }

    // Alpha is multiplied too, so tinting by a half-transparent colour also halves the alpha.
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    // The tolerance absorbs rounding, yet is far below one hex step (1/255, about 0.0039), so
    // colours parsed from different bytes stay unequal.
    bool operator==(Color o) const {
        return Mathf::Abs(r - o.r) < 1e-5f && Mathf::Abs(g - o.g) < 1e-5f && Mathf::Abs(b - o.b) < 1e-5f &&
               Mathf::Abs(a - o.a) < 1e-5f;
    }
    bool operator!=(Color o) const { return !(*this == o); }
};

}  // namespace exposure
