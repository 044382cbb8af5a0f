/*
 * Carries out the steps that settings pages have in common, working on the shared DataSet and on
 * the running scene. A page first stores its sliders with StoreSoundPage, which also settles a
 * language change, and then calls ApplyVolumes to bring the stored volume to the scene. Brightness
 * previews touch only the ambient light, never the saved value, so they can be undone.
 */
#include "settings/SettingPages.h"

#include "core/DataSet.h"
#include "core/GameConfig.h"
#include "core/Setting.h"
#include "engine/audio/Audio.h"
#include "engine/platform/Localization.h"
#include "engine/render/Light.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "player/PlayerEvent.h"

using namespace exposure;

namespace {
constexpr float kFlashFadePerSecond = 5.0f;
}  // namespace

namespace SettingPages {

bool MayPreviewBrightness() {
    if (!PlayerEvent::instance) return true;
    if (PlayerEvent::instance->cameraEquipState) return false;
    // A missing GameManager counts as a game that has not started, so the preview is refused.
    return GameManager::Instance && GameManager::Instance->GameStarted;
}

void PreviewBrightness(float brightness) {
    // The preview scales the default colour and not the current ambient one, so dragging the
    // slider does not compound: 0.5 gives half of Color_Default however often it is set.
    if (MayPreviewBrightness()) RenderSettings::ambientLight = DataSet::Instance().Color_Default * brightness;
}

void UndoBrightnessPreview() {
    if (MayPreviewBrightness()) RenderSettings::ambientLight = DataSet::Instance().GetDefaultColor();
}

void TakeOverLanguage() {
    Localization& localization = Localization::Get();
    const auto& locales = localization.availableLocales();
    const int selected = localization.selectedLocaleIndex();
    // An index outside the list, such as -1 with no locale selected, leaves the language as it
    // was.
    if (selected < 0 || selected >= static_cast<int>(locales.size())) return;
    const std::string& name = locales[static_cast<size_t>(selected)].name;
    if (GameConfig::currentLanguage == name) return;
    // Handlers run while currentLanguage still holds the old name.
    FlowEvents::Get().Action_LanguageChanged.Invoke();
    GameConfig::currentLanguage = name;
}

void StoreSoundPage(const Slider* bgm, const Slider* effect, const Slider* sensitivity) {
    TakeOverLanguage();
    SettingValue& saved = DataSet::Instance().SettingValue;
    if (bgm) saved.BGMVoulme = bgm->value();
    if (effect) saved.Volume = effect->value();
    if (sensitivity) saved.MouseSensitivity = sensitivity->value();
}

void ApplyVolumes() {
    const float volume = DataSet::Instance().SettingValue.Volume;
    for (AudioSource* source : FindObjectsOfType<AudioSource>()) source->volume = volume;
    if (Action<>& changed = Setting::Action_SoundChanger()) changed.Invoke();
}

Sequence ApplyFlash(Ref<Image> img, bool* delay) {
    *delay = true;
    if (img) {
        img->gameObject()->SetActive(true);
        img->color.a = 1.0f;
    }
    while (img && img->color.a > 0.0f) {
        // Unscaled time lets the flash fade while game time stands still. At 5 per second it lasts
        // 0.2 seconds, about 12 frames at 60 per second; the clamp stops a long frame from making
        // alpha negative.
        img->color.a = std::max(0.0f, img->color.a - kFlashFadePerSecond * Time::unscaledDeltaTime);
        co_await NextFrame();
    }
    if (img) img->gameObject()->SetActive(false);
    *delay = false;
}

}  // namespace SettingPages
