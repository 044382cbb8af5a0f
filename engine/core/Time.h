#pragma once
// Frame timing, read by game code as plain statics. The frame loop (World) writes them.
#include <cstdint>

namespace exposure {

struct Time {
    // Game time of this frame: real frame time x timeScale, capped at maximumDeltaTime.
    // Inside FixedUpdate it reads fixedDeltaTime.
    static inline float deltaTime = 0.0f;
    static inline float unscaledDeltaTime = 0.0f;
    static inline float timeScale = 1.0f;
    static inline float time = 0.0f;          // game seconds since start
    static inline float unscaledTime = 0.0f;  // real seconds since start
    static inline float fixedDeltaTime = 0.02f;
    static inline float maximumDeltaTime = 1.0f / 3.0f;
    static inline float fixedTime = 0.0f;
    // The clocks themselves. A float that adds a frame time every frame drifts (an hour of
    // 1/60 s frames read 3597 s), so the world sums in double and the floats above are these
    // rounded once per frame.
    static inline double timeAsDouble = 0.0;
    static inline double unscaledTimeAsDouble = 0.0;
    static inline double fixedTimeAsDouble = 0.0;
    static inline int64_t frameCount = 0;
    static inline bool inFixedTimeStep = false;

    static void Reset() {
        deltaTime = unscaledDeltaTime = 0.0f;
        timeScale = 1.0f;
        time = unscaledTime = fixedTime = 0.0f;
        timeAsDouble = unscaledTimeAsDouble = fixedTimeAsDouble = 0.0;
        fixedDeltaTime = 0.02f;
        maximumDeltaTime = 1.0f / 3.0f;
        frameCount = 0;
        inFixedTimeStep = false;
    }
};

}  // namespace exposure
