/*
 * Produces pseudo-random numbers from one static four-word state shared by the whole process.
 * NextUInt advances that state, value scales its output, and the ranges, vectors and rotations are
 * built on those two, so each draw shifts the results of later ones. InitState restarts the
 * sequence from a seed.
 */
#include "Random.h"

#include <cmath>

namespace exposure {

void Random::InitState(uint32_t seed) {
    _seed = seed;
    // xorshift128 seeding with a Knuth multiplier so nearby seeds diverge quickly.
    _s[0] = seed;
    for (int i = 1; i < 4; ++i) _s[i] = 1812433253u * (_s[i - 1] ^ (_s[i - 1] >> 30)) + static_cast<uint32_t>(i);
    // An all-zero state would make NextUInt return 0 forever.
    if ((_s[0] | _s[1] | _s[2] | _s[3]) == 0) _s[3] = 1;
}

uint32_t Random::NextUInt() {
    uint32_t t = _s[0] ^ (_s[0] << 11);
    _s[0] = _s[1];
    _s[1] = _s[2];
    _s[2] = _s[3];
    _s[3] = _s[3] ^ (_s[3] >> 19) ^ t ^ (t >> 8);
    return _s[3];
}

float Random::value() {
    // 24 significant bits mapped onto [0, 1] with both ends reachable.
    return static_cast<float>(NextUInt() >> 8) / static_cast<float>((1u << 24) - 1u);
}

float Random::Range(float a, float b) {
    float t = value();
    float r = a + (b - a) * t;
    // Guard the ends against rounding.
    float lo = a < b ? a : b, hi = a < b ? b : a;
    return r < lo ? lo : (r > hi ? hi : r);
}

int Random::Range(int a, int b) {
    // An empty range draws nothing, so the sequence does not advance.
    if (b <= a) return a;
    // Widened to 64 bits because b - a can overflow int, as from INT_MIN to INT_MAX.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(NextUInt() % span));
}

Vector3 Random::insideUnitSphere() {
    // Rejection sampling: points of the cube outside the sphere are thrown away, so one call may
    // use three draws or many more.
    for (;;) {
        Vector3 v(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (v.sqrMagnitude() <= 1.0f) return v;
    }
}

Vector3 Random::onUnitSphere() {
    for (;;) {
        Vector3 v = insideUnitSphere();
        // Vectors near zero length have no dependable direction to normalise.
        if (v.sqrMagnitude() > 1e-6f) return v.normalized();
    }
}

Vector2 Random::insideUnitCircle() {
    for (;;) {
        Vector2 v(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (v.sqrMagnitude() <= 1.0f) return v;
    }
}

Quaternion Random::rotation() {
    return Quaternion::Euler(Range(0.0f, 360.0f), Range(0.0f, 360.0f), Range(0.0f, 360.0f));
}

}  // namespace exposure
