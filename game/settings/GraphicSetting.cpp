/*
 * Loads the display and quality state into the page's widgets when it is shown, and on Apply
 * writes the widgets back to that state and to the saved data. Active(true) runs both fill
 * methods, which set widgets without notification so that loading does not fire the listeners
 * added in Awake. Before Apply, the full-screen toggle only changes a field and the brightness
 * slider only drives a preview. FillResolutions also leaves the mode list and current size that
 * Apply compares against, so it has to run before Apply can change the window.
 */
#include "settings/GraphicSetting.h"

#include <algorithm>
#include <cmath>

#include "core/DataSet.h"
#include "core/GameConfig.h"
#include "engine/scene/Screen.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "settings/SettingPages.h"

using namespace exposure;

EXPOSURE_REGISTER(GraphicSetting)

namespace {
constexpr int kMinRefresh = 56;
constexpr int kMaxRefresh = 64;
constexpr float kMinAspect = 1.6977776f;
constexpr float kMaxAspect = 1.8577777f;
constexpr int kMinFrameRate = 30;
constexpr int kMaxFrameRate = 240;
constexpr int kFullScreenWindow = static_cast<int>(FullScreenMode::FullScreenWindow);
constexpr int kWindowed = static_cast<int>(FullScreenMode::Windowed);
}  // namespace

void GraphicSetting::Reflect(TypeBuilder<GraphicSetting>& t) {
    t.Field("dropdown_resolution", &GraphicSetting::dropdown_resolution)
        .Field("toggle_fullScreen", &GraphicSetting::toggle_fullScreen)
        .Field("toggle_Vsync", &GraphicSetting::toggle_Vsync)
        .Field("dropdown_AntiAliasing", &GraphicSetting::dropdown_AntiAliasing)
        .Field("dropdown_Quality", &GraphicSetting::dropdown_Quality)
        .Field("slider_Brightness", &GraphicSetting::slider_Brightness)
        .Field("slider_FPS", &GraphicSetting::slider_FPS);
    t.Method("Apply", &GraphicSetting::Apply)
        .Method("SetBrightness", &GraphicSetting::SetBrightness)
        .Method("FullScreenToggle", &GraphicSetting::FullScreenToggle);
}

bool GraphicSetting::IsOffered(int modeWidth, int modeHeight, float refreshRate) {
    // Guards the division below; a mode without a height is not offered.
    if (modeHeight <= 0) return false;
    // Rounding up lets 59.94 Hz count as 60. 55.2 becomes 56 and passes, while 64.1 becomes 65 and
    // is refused.
    const int hz = static_cast<int>(std::ceil(refreshRate));
    const float aspect = static_cast<float>(modeWidth) / static_cast<float>(modeHeight);
    // The aspect bounds are exclusive: 1920 x 1080 (1.778) and 1366 x 768 (1.779) pass, 1920 x
    // 1200 (1.6) does not.
    return hz >= kMinRefresh && hz <= kMaxRefresh && aspect > kMinAspect && aspect < kMaxAspect;
}

int GraphicSetting::AntiAliasingOption(int samples) {
    switch (samples) {
        case 2: return 0;
        case 4: return 1;
        case 8: return 2;
        default: return 3;
    }
}

// Clamping first keeps the shift within 1 to 4, so an option of -1 gives 2 samples and one of 9
// gives 16.
int GraphicSetting::AntiAliasingSamples(int option) { return 1 << (std::clamp(option, 0, 3) + 1); }

void GraphicSetting::Awake() {
    // Both handlers ignore the event's argument and read the widget itself, so they also work when
    // called without one.
    if (toggle_fullScreen) toggle_fullScreen->onValueChanged.AddListener(this, [this](bool) { FullScreenToggle(); });
    if (slider_Brightness) slider_Brightness->onValueChanged.AddListener(this, [this](float) { SetBrightness(); });
}

void GraphicSetting::Active(bool b) {
    gameObject()->SetActive(b);
    if (!b) {
        // Setting hides its pages on each tab change and on closing, so a brightness that was
        // tried but not applied is given up here.
        SettingPages::UndoBrightnessPreview();
        return;
    }
    FillResolutions();
    FillQuality();
}

void GraphicSetting::FillResolutions() {
    // Leaving early keeps the mode list as it was; while it is empty, Apply does not touch the
    // window.
    if (!GameConfig::IsPc() || !dropdown_resolution) return;
    // The toggle has two states, so any mode but the full-screen window counts as windowed. If the
    // display is in some third mode, applying a listed resolution will switch it.
    fullScreenMode = static_cast<int>(Display::fullScreenMode()) == kFullScreenWindow ? kFullScreenWindow : kWindowed;
    if (toggle_fullScreen) toggle_fullScreen->SetIsOnWithoutNotify(fullScreenMode == kFullScreenWindow);

    resolutions.clear();
    for (const Resolution& mode : Display::resolutions())
        if (IsOffered(mode.width, mode.height, static_cast<float>(mode.refreshRate))) resolutions.push_back(mode);

    // The size the game draws at (the window's), which is what a mode must match.
    const Resolution screen{Screen::width, Screen::height, 0};
    // -1 means no listed mode matches yet. If it stays, every listed mode differs from it, so
    // Apply will set whichever one is picked.
    width = -1;
    std::vector<std::string> options;
    for (size_t i = 0; i < resolutions.size(); ++i) {
        // Option i must stay mode i, because Apply uses the chosen option as an index into the
        // mode list.
        options.push_back(fmt::format("{0} x {1}", resolutions[i].width, resolutions[i].height));
        // The first match wins, so a size listed at two refresh rates selects the earlier entry.
        if (width == -1 && resolutions[i].width == screen.width && resolutions[i].height == screen.height) {
            _dropdownResolutionNum = static_cast<int>(i);
            width = screen.width;
            height = screen.height;
            Log::Warning("Setting : 현재 대응하는 해상도가 존재합니다. {0} x {1} [{2}]", screen.width, screen.height,
                         QualitySettings::targetFrameRate);
        }
    }
    // The extra entry goes after the modes: with 5 modes it is option 5, past the end of the mode
    // list, which Apply takes as custom and leaves the window alone.
    if (width == -1) {
        const int target = QualitySettings::targetFrameRate;
        options.push_back(fmt::format("Custom [{0}]FPS]", target == -1 ? std::string("Infinite") : std::to_string(target)));
        _dropdownResolutionNum = static_cast<int>(options.size()) - 1;
        Log::Warning("Setting : 현재 대응하는 해상도가 없어 Custom으로 변경 {0} x {1} [{2}]", screen.width, screen.height,
                     target);
    }
    dropdown_resolution->ClearOptions();
    dropdown_resolution->AddOptions(options);
    // The value is an index into the options, so it is set after they are added.
    dropdown_resolution->SetValueWithoutNotify(_dropdownResolutionNum);
    dropdown_resolution->RefreshShownValue();
    // An unlimited rate of -1 is shown as 0, and one above 240 as 240.
    if (slider_FPS) slider_FPS->SetValueWithoutNotify(static_cast<float>(std::clamp(QualitySettings::targetFrameRate, 0, kMaxFrameRate)));
}

void GraphicSetting::FillQuality() {
    if (toggle_Vsync) toggle_Vsync->SetIsOnWithoutNotify(QualitySettings::vSyncCount > 0);
    if (dropdown_AntiAliasing) dropdown_AntiAliasing->SetValueWithoutNotify(AntiAliasingOption(QualitySettings::antiAliasing));
    if (dropdown_Quality) dropdown_Quality->SetValueWithoutNotify(QualitySettings::GetQualityLevel());
    // Brightness is read from the saved data, so a slider position left over from an unapplied try
    // is replaced.
    if (slider_Brightness) slider_Brightness->SetValueWithoutNotify(DataSet::Instance().GraphicSetValue.Brightness);
}

void GraphicSetting::FullScreenToggle() {
    // Only records the choice for Apply. A missing toggle counts as windowed.
    fullScreenMode = toggle_fullScreen && toggle_fullScreen->isOn() ? kFullScreenWindow : kWindowed;
}

void GraphicSetting::SetBrightness() {
    if (slider_Brightness) SettingPages::PreviewBrightness(slider_Brightness->value());
}

void GraphicSetting::Apply() {
    Log::Error("GraphicSetting 변경사항 저장");
    if (!resolutions.empty() && dropdown_resolution) {
        const int chosen = dropdown_resolution->value();
        // The range is tested before the option text is read, so the text lookup cannot run with a
        // negative or too large index.
        const bool custom = chosen < 0 || chosen >= static_cast<int>(resolutions.size()) ||
                            dropdown_resolution->options[static_cast<size_t>(chosen)].text.find("Custom") != std::string::npos;
        if (custom) {
            Log::Warning("현재 사용자 설정을 선택중입니다.");
        } else {
            const Resolution& mode = resolutions[static_cast<size_t>(chosen)];
            // An unchanged size and mode is skipped, so saving other options does not set the
            // window's resolution again.
            if (mode.width != width || mode.height != height || static_cast<int>(Display::fullScreenMode()) != fullScreenMode) {
                width = mode.width;
                height = mode.height;
                Display::SetResolution(width, height, static_cast<FullScreenMode>(fullScreenMode));
                Log::Warning("해상도 변경 완료");
            }
        }
    }

    GraphicSetValue value;
    // The level goes in before anti-aliasing and vertical sync, so the page's own choices have the
    // last word should a level change them. It is read back afterwards to store the level actually
    // in force.
    QualitySettings::SetQualityLevel(dropdown_Quality ? dropdown_Quality->value() : QualitySettings::GetQualityLevel(), false);
    value.Quality = QualitySettings::GetQualityLevel();
    value.AntiAliasing = AntiAliasingSamples(dropdown_AntiAliasing ? dropdown_AntiAliasing->value() : AntiAliasingOption(QualitySettings::antiAliasing));
    QualitySettings::antiAliasing = value.AntiAliasing;
    value.VSync = toggle_Vsync && toggle_Vsync->isOn() ? 1 : 0;
    QualitySettings::vSyncCount = value.VSync;
    value.Brightness = slider_Brightness ? slider_Brightness->value() : DataSet::Instance().GraphicSetValue.Brightness;
    // Rounds to a whole rate and then limits it: 59.6 is stored as 60, 12 as 30.
    value.FPS = std::clamp(static_cast<int>(std::lround(slider_FPS ? slider_FPS->value() : static_cast<float>(QualitySettings::targetFrameRate))),
                           kMinFrameRate, kMaxFrameRate);
    QualitySettings::targetFrameRate = value.FPS;
    DataSet& data = DataSet::Instance();
    // Replaces the stored values as a whole, so a new field has to be assigned above or its saved
    // value is lost.
    data.GraphicSetValue = value;
    data.Save();
}
