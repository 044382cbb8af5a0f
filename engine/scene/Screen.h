#pragma once
// The screen the game draws to, and the mouse cursor. The renderer writes the screen size
// (window or offscreen target) and applies the cursor state to its window every frame;
// everything else reads them.
namespace exposure {

struct Screen {
    static inline int width = 1280;
    static inline int height = 720;
    static inline float dpi = 96.0f;
};

enum class CursorLockMode { None, Locked, Confined };

struct Cursor {
    static inline bool visible = true;
    static inline CursorLockMode lockState = CursorLockMode::None;
};

}  // namespace exposure
