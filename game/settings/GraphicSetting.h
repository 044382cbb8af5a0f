#pragma once
// The graphics page of the desktop panel: resolution and full screen (applied to the window,
// not stored), vertical sync, anti-aliasing, quality, brightness and the frame-rate cap.
#include <string>
#include <vector>

#include "engine/render/QualitySettings.h"
#include "engine/scene/Reflection.h"
#include "settings/Setter.h"

namespace exposure {
class Dropdown;
class Toggle;
class Slider;
}  // namespace exposure

class GraphicSetting : public Setter {
public:
    static void Reflect(exposure::TypeBuilder<GraphicSetting>& t);

    exposure::Ref<exposure::Dropdown> dropdown_resolution;
    std::vector<exposure::Resolution> resolutions;
    int32_t _dropdownResolutionNum = -1;
    int32_t width = 0;
    int32_t height = 0;
    exposure::Ref<exposure::Toggle> toggle_fullScreen;
    int32_t fullScreenMode = 3;  // the engine's modes: 1 full-screen window, 3 windowed
    exposure::Ref<exposure::Toggle> toggle_Vsync;
    exposure::Ref<exposure::Dropdown> dropdown_AntiAliasing;
    exposure::Ref<exposure::Dropdown> dropdown_Quality;
    exposure::Ref<exposure::Slider> slider_Brightness;
    exposure::Ref<exposure::Slider> slider_FPS;

    // A 16:9 mode near 60 Hz (the refresh rounded up to 56..64, the aspect within ±0.08).
    static bool IsOffered(int modeWidth, int modeHeight, float refreshRate);
    // Option i of the anti-aliasing list stands for 2^(i+1) samples; 3 for any other count.
    static int AntiAliasingOption(int samples);
    static int AntiAliasingSamples(int option);

    void Awake() override;
    void Active(bool b) override;
    void Apply() override;
    void SetBrightness();
    void FullScreenToggle();

private:
    void FillResolutions();
    void FillQuality();
};
