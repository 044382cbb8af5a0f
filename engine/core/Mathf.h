/*
 * Clamps, interpolates, wraps, steps and rounds scalars, with no state and no required order of
 * calls. The interpolating helpers limit t to 0..1, apart from LerpUnclamped. The angle helpers
 * rest on DeltaAngle, which uses Repeat to turn two headings into the signed shortest turn between
 * them.
 */
#pragma once
// Scalar helpers shared by engine and game. Angles at this API are degrees.
#include <algorithm>
#include <cmath>
#include <limits>

namespace exposure {

struct Mathf {
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // The smallest positive subnormal float, far below rounding error near 1, so it is no use as a
    // general tolerance.
    static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static float InverseLerp(float a, float b, float v) {
        // Works for a > b too: InverseLerp(10, 0, 2.5) is -7.5 / -10 = 0.75.
        return a != b ? Clamp01((v - a) / (b - a)) : 0.0f;
    }
    // Wraps t into [0, length).
    static float Repeat(float t, float length) {
        // Floor, unlike truncation, wraps negatives upwards: -90 with length 360 gives -90 + 360 =
        // 270. length must not be 0.
        return Clamp(t - std::floor(t / length) * length, 0.0f, length);
    }
    static float PingPong(float t, float length) {
        t = Repeat(t, length * 2.0f);
        // A triangle wave: with length 5, t = 7 folds back to 5 - |7 - 5| = 3.
        return length - std::fabs(t - length);
    }
    static float MoveTowards(float current, float target, float maxDelta) {
        if (std::fabs(target - current) <= maxDelta) return target;
        return current + (target > current ? maxDelta : -maxDelta);
    }
    static float DeltaAngle(float current, float target) {
        float d = Repeat(target - current, 360.0f);
        // Brings the turn into -180..180: from 10 to 350 the wrap gives 340, which becomes -20.
        if (d > 180.0f) d -= 360.0f;
        return d;
    }
    static float MoveTowardsAngle(float current, float target, float maxDelta) {
        float d = DeltaAngle(current, target);
        // Within reach, target comes back as passed; otherwise the result is not wrapped: 350
        // towards 10 by 15 gives 365.
        if (-maxDelta < d && d < maxDelta) return target;
        return MoveTowards(current, current + d, maxDelta);
    }
    static float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
    static float SmoothStep(float from, float to, float t) {
        t = Clamp01(t);
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1.0f - t);
    }
    // Rounds halves to the nearest even integer (2.5 -> 2, 3.5 -> 4).
    static float Round(float v) { return std::nearbyint(v); }
    static int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
    static int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
    static int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
    // Zero counts as positive.
    static float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
    static float Abs(float v) { return std::fabs(v); }
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static float Sqrt(float v) { return std::sqrt(v); }
    static float Pow(float a, float b) { return std::pow(a, b); }
    // Sin and Cos take radians; multiply degrees by Deg2Rad first.
    static float Sin(float r) { return std::sin(r); }
    static float Cos(float r) { return std::cos(r); }
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    // True when a and b differ by less than a tiny, magnitude-relative amount.
    static bool Approximately(float a, float b) {
        // The Epsilon term keeps the tolerance above zero when both are 0, where the strict <
        // would otherwise fail.
        return std::fabs(b - a) <
               std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
    }
};

}  // namespace exposure
