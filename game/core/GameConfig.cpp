/*
 * Applies the system language at the first start of a run and switches objects off by platform or
 * by intro progress. The language choice is guarded by a flag that outlives scenes, so later
 * GameConfig components remove themselves.
 */
#include "GameConfig.h"

#include "DataSet.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Localization.h"
#include "core/LocalLanguageSetting.h"

using namespace exposure;

EXPOSURE_REGISTER(GameConfig)
EXPOSURE_REGISTER(PlatformActivation)
EXPOSURE_REGISTER(ActiveBySetting)

void GameConfig::Reflect(TypeBuilder<GameConfig>&) {}

void GameConfig::Start() {
    // The system language decides the text only once per launch; later the player chooses.
    if (setting) {
        // Removes only this component; its object stays.
        Destroy(this);
        return;
    }
    auto& localization = Localization::Get();
    currentLanguage = localization.selectedLocale().name;
    int index = 0;
    switch (Application::systemLanguage()) {
        case SystemLanguage::Japanese: index = 1; break;
        case SystemLanguage::Korean: index = 2; break;
        // Any other system language falls back to locale 0.
        default: index = 0; break;
    }
    LocalLanguageSetting::Instance().ChangeLocale(index);
    setting = true;
    IsPc();  // refreshes Platform from the engine before it is logged
    Log::Warning("Game Config 설정 < Language{0} | {1}>", currentLanguage, Platform);
}

void PlatformActivation::Reflect(TypeBuilder<PlatformActivation>& t) { t.Field("IsPc", &PlatformActivation::IsPc); }

void PlatformActivation::Awake() {
    // Works both ways: with IsPc false the object stays active only in phone mode.
    if (GameConfig::IsPc() != IsPc) gameObject()->SetActive(false);
}

void ActiveBySetting::Start() {
    if (!DataSet::Instance().SettingValue.IntroClear) gameObject()->SetActive(false);
}
