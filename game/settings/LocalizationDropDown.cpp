/*
 * Fills the language drop-down once the string tables are loaded and passes a choice on to
 * Localization; a second component picks the font size for the platform. Start adds the listener
 * before the list exists, and Init later sets the selection silently, so filling the list does not
 * change the locale.
 */
#include "settings/LocalizationDropDown.h"

#include <cmath>

#include "core/GameConfig.h"
#include "core/LocalLanguageSetting.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"

using namespace exposure;

EXPOSURE_REGISTER(LocalizationDropDown)
EXPOSURE_REGISTER(TextSizeSet)

void LocalizationDropDown::Reflect(TypeBuilder<LocalizationDropDown>& t) {
    t.Field("dropdown", &LocalizationDropDown::dropdown);
}

void LocalizationDropDown::Start() {
    if (!dropdown) return;
    dropdown->onValueChanged.AddListener(this, &LocalizationDropDown::LocaleSelected);
    StartCoroutine(Init());
}

Sequence LocalizationDropDown::Init() {
    co_await LocalLanguageSetting::WaitForLocalization();
    auto& localization = Localization::Get();
    std::vector<OptionData> options;
    int selected = 0;
    const auto& locales = localization.availableLocales();
    for (size_t i = 0; i < locales.size(); ++i) {
        // Options follow the order of the locales, so the index LocaleSelected receives is the
        // locale's index.
        options.push_back(OptionData{locales[i].name, nullptr});
        if (static_cast<int>(i) == localization.selectedLocaleIndex()) selected = static_cast<int>(i);
    }
    // Start tested this too, but the drop-down may have gone during the wait.
    if (!dropdown) co_return;
    dropdown->ClearOptions();
    dropdown->AddOptions(options);
    // Showing the current locale is not a choice: no value-change notice.
    dropdown->SetValueWithoutNotify(selected);
    dropdown->RefreshShownValue();
}

void LocalizationDropDown::LocaleSelected(int index) { Localization::Get().SetSelectedLocale(index); }

void TextSizeSet::Reflect(TypeBuilder<TextSizeSet>& t) {
    t.Field("size_Default", &TextSizeSet::size_Default).Field("size_Mobile", &TextSizeSet::size_Mobile);
}

void TextSizeSet::Start() {
    auto* text = GetComponent<Text>();
    if (!text) return;
    // Rounds to the nearest whole size, so 30.5 gives 31.
    text->fontSize = static_cast<int>(std::lround(GameConfig::IsPc() ? size_Default : size_Mobile));
}
