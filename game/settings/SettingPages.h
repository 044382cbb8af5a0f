#pragma once
// What the settings pages share: the brightness preview, taking over a new language, raising
// the volume change, and the short flash after an apply.
#include "engine/scene/Engine.h"

namespace exposure {
class Image;
class Slider;
}

namespace SettingPages {

// The brightness may be previewed unless the game is on and the camera is raised, or the game
// scene has not started its main game yet (the ambient colour belongs to others then).
bool MayPreviewBrightness();
void PreviewBrightness(float brightness);
// Back to the saved brightness, when previewing is allowed.
void UndoBrightnessPreview();
// The language drop-down switches the locale at once; the notes that cached their text are
// told on apply, once per change.
void TakeOverLanguage();
// The steps both sound pages share: the language, then the three sliders into the saved
// settings (a missing slider keeps its value).
void StoreSoundPage(const exposure::Slider* bgm, const exposure::Slider* effect, const exposure::Slider* sensitivity);
// Every sound source of the scene takes the saved effects volume; then the notification.
void ApplyVolumes();
// Shows `img` at full opacity and fades it out in real time while `delay` is set.
exposure::Sequence ApplyFlash(exposure::Ref<exposure::Image> img, bool* delay);

}  // namespace SettingPages
