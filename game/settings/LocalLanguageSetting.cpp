/*
 * Fetches texts from the string tables, changes the locale, and fills the language drop-down and
 * sets text sizes. Coroutines that need the tables wait for WaitForLocalization, while
 * GetLocalText looks its key up at once. ChangeLocale and its coroutine share isChanging to keep
 * changes from overlapping; the drop-down sets the locale directly and does not use that flag.
 */
#include "LocalLanguageSetting.h"

#include <cmath>

#include "core/CoroutineHandler.h"
#include "core/GameConfig.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"

using namespace exposure;

EXPOSURE_REGISTER(LocalizationDropDown)
EXPOSURE_REGISTER(TextSizeSet)

namespace {
// Resumes once the string tables are loaded.
WaitUntil WaitForLocalization() {
    // The operation has to exist before it can be asked whether it is done, so the order of the
    // two tests matters.
    return WaitUntil([] {
        auto& localization = Localization::Get();
        return localization.hasInitializationOperation() && localization.initializationOperation()->isDone();
    });
}
}  // namespace

LocalLanguageSetting& LocalLanguageSetting::Instance() {
    // Never deleted, so it can still be used while other statics are destroyed at exit.
    static LocalLanguageSetting* instance = new LocalLanguageSetting();  // lives for the process
    return *instance;
}

std::string LocalLanguageSetting::GetLocalText(const std::string& table, const std::string& key) {
    auto& localization = Localization::Get();
    // Phones may word a text differently (tap instead of a key) under "<key>_Mobile".
    if (!GameConfig::IsPc()) {
        // For the key "Jump" this tries "Jump_Mobile" first; a missing entry, or one with an empty
        // key, falls through to "Jump".
        std::string mobileKey = key + "_Mobile";
        const StringTableEntry* entry = localization.GetTableEntry(table, mobileKey);
        if (entry && !entry->key().empty()) return localization.GetLocalizedString(table, mobileKey);
    }
    return localization.GetLocalizedString(table, key);
}

void LocalLanguageSetting::ChangeLocale(int index) {
    // A request during a change is dropped, not queued.
    if (isChanging) return;
    // On a host of its own, so a change started while a scene is replaced still completes.
    CoroutineHandler::StartCorou(ChageCoroutine(index));
}

Sequence LocalLanguageSetting::ChageCoroutine(int index) {
    isChanging = true;
    // An index past the end leaves the locale alone, yet the code below still refreshes the name
    // and clears the flag, so later changes are not blocked.
    if (index < static_cast<int>(Localization::Get().availableLocales().size())) {
        co_await WaitForLocalization();
        Localization::Get().SetSelectedLocale(index);
    }
    GameConfig::currentLanguage = Localization::Get().selectedLocale().name;
    // Cleared before the last yield, so a new change is accepted without waiting for this
    // coroutine to end.
    isChanging = false;
    co_yield -1;
}

// True as soon as the initialization operation exists, finished or not.
bool LocalLanguageSetting::LoadEnd() const { return Localization::Get().hasInitializationOperation(); }

void LocalizationDropDown::Reflect(TypeBuilder<LocalizationDropDown>& t) {
    t.Field("dropdown", &LocalizationDropDown::dropdown);
}

void LocalizationDropDown::Start() {
    if (!dropdown) return;
    dropdown->onValueChanged.AddListener(this, &LocalizationDropDown::LocaleSelected);
    StartCoroutine(Init());
}

Sequence LocalizationDropDown::Init() {
    co_await WaitForLocalization();
    auto& localization = Localization::Get();
    std::vector<OptionData> options;
    // The first locale stays selected when no index matches the current one.
    int selected = 0;
    const auto& locales = localization.availableLocales();
    for (size_t i = 0; i < locales.size(); ++i) {
        options.push_back(OptionData{locales[i].name, nullptr});
        if (static_cast<int>(i) == localization.selectedLocaleIndex()) selected = static_cast<int>(i);
    }
    // Tested again because the drop-down may have gone during the wait.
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
    text->fontSize = static_cast<int>(std::lround(GameConfig::IsPc() ? size_Default : size_Mobile));
}
