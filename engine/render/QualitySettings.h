#pragma once
// Quality levels (content/quality.json), vertical sync, multisampling, the target frame
// rate, and the display: screen modes, resolution and full-screen mode.
#include <string>
#include <vector>

namespace exposure {

struct QualityLevel {
    std::string name;
    int pixelLightCount = 8;      // lights per pixel (at most 16)
    int shadowResolution = 1024;  // 0: no shadows
    int antiAliasing = 2;         // multisample count: 0/1 none, 2, 4, 8
    int vSyncCount = 1;
    float lodBias = 1.0f;
};

class QualitySettings {
public:
    // Names of the levels, in order.
    static std::vector<std::string> names();
    static const std::vector<QualityLevel>& levels();
    static int GetQualityLevel() { return _level; }
    // Takes the level's light, shadow and sample counts; with applyExpensiveChanges also
    // its vertical sync (as the settings screens expect). An index outside the table is
    // clamped into it.
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    static const QualityLevel& current();

    static inline int vSyncCount = 1;
    static inline int antiAliasing = 2;
    static inline int pixelLightCount = 8;
    static inline int shadowResolution = 1024;
    // Frames per second the player is held to when vertical sync is off; -1: unlimited.
    static inline int targetFrameRate = -1;

    // Reads content/quality.json again (a damaged file falls back to built-in levels).
    static void Reload();

private:
    static inline int _level = 0;
};

enum class FullScreenMode { ExclusiveFullScreen, FullScreenWindow, MaximizedWindow, Windowed };

struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 60;
};

class Display {
public:
    // The display's modes, smallest first (a fixed list of common modes when headless).
    static std::vector<Resolution> resolutions();
    static Resolution currentResolution();
    static FullScreenMode fullScreenMode();
    static bool fullScreen() { return fullScreenMode() != FullScreenMode::Windowed; }
    // Resizes the window (or the offscreen target) and switches the full-screen mode.
    static void SetResolution(int width, int height, FullScreenMode mode, int refreshRate = 0);
    static void SetResolution(int width, int height, bool fullscreen) {
        SetResolution(width, height, fullscreen ? FullScreenMode::FullScreenWindow : FullScreenMode::Windowed);
    }
};

}  // namespace exposure
