/*
 * Looks up texts in the string tables and switches the selected locale. Both go through the shared
 * Localization object. A locale change runs as a coroutine that waits for localization to
 * initialize, and isChanging keeps a second request from starting meanwhile.
 */
#include "LocalLanguageSetting.h"

#include <cmath>

#include "core/CoroutineHandler.h"
#include "core/GameConfigState.h"
#include "engine/platform/Localization.h"

using namespace exposure;

WaitUntil LocalLanguageSetting::WaitForLocalization() {
    // The && order matters: the operation is asked whether it is done only once it exists.
    return WaitUntil([] {
        auto& localization = Localization::Get();
        return localization.hasInitializationOperation() && localization.initializationOperation()->isDone();
    });
}

std::string LocalLanguageSetting::GetLocalText(const std::string& table, const std::string& key) {
    auto& localization = Localization::Get();
    // Phones may word a text differently (tap instead of a key) under "<key>_Mobile".
    if (!GameConfigState::IsPc()) {
        std::string mobileKey = key + "_Mobile";
        const StringTableEntry* entry = localization.GetTableEntry(table, mobileKey);
        // A missing entry, or one with an empty key, falls through to the plain key.
        if (entry && !entry->key().empty()) return localization.GetLocalizedString(table, mobileKey);
    }
    return localization.GetLocalizedString(table, key);
}

void LocalLanguageSetting::ChangeLocale(int index) {
    if (isChanging) return;
    // On a host of its own, so a change started while a scene is replaced still completes.
    CoroutineHandler::StartCorou(ChageCoroutine(index));
}

Sequence LocalLanguageSetting::ChageCoroutine(int index) {
    isChanging = true;
    // An index past the last locale switches nothing; the current name is still recorded below.
    if (index < static_cast<int>(Localization::Get().availableLocales().size())) {
        co_await WaitForLocalization();
        Localization::Get().SetSelectedLocale(index);
    }
    GameConfigState::currentLanguage = Localization::Get().selectedLocale().name;
    isChanging = false;
    co_yield -1;
}

bool LocalLanguageSetting::LoadEnd() const { return Localization::Get().hasInitializationOperation(); }
