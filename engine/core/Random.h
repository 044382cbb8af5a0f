#pragma once
// The one seeded generator every random choice goes through, so a run is reproducible
// from its seed.
#include <cstdint>

#include "Quaternion.h"
#include "Vector.h"

namespace exposure {

class Random {
public:
    static void InitState(uint32_t seed);
    static uint32_t seed() { return _seed; }
    // Uniform in [a, b], both ends included.
    static float Range(float a, float b);
    // Uniform in [a, b), b excluded; returns a when b <= a.
    static int Range(int a, int b);
    static float value();  // [0, 1] inclusive
    static Vector3 insideUnitSphere();
    static Vector3 onUnitSphere();
    static Vector2 insideUnitCircle();
    static Quaternion rotation();
    static uint32_t NextUInt();

private:
    static inline uint32_t _seed = 0;
    static inline uint32_t _s[4] = {0x12345678u, 0x9abcdef0u, 0x0fedcba9u, 0x87654321u};
};

}  // namespace exposure
