/*
 * Declares the process-wide text lookup and locale switch, together with two scene components for
 * the language drop-down and the text size. GetLocalText returns its text directly, while
 * ChangeLocale only starts a coroutine that finishes later.
 */
#pragma once
// The one way to fetch a text: by string table ("Main", "Tip", "Story") and key.
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class LocalLanguageSetting {
public:
    static LocalLanguageSetting& Instance();
    std::string GetLocalText(const std::string& table, const std::string& key);
    void ChangeLocale(int index);
    exposure::Sequence ChageCoroutine(int index);
    bool LoadEnd() const;
    // True while ChageCoroutine is at work. ChangeLocale tests it, but a direct call to the
    // coroutine does not.
    bool isChanging = false;

private:
    LocalLanguageSetting() = default;
};

namespace exposure {
class Dropdown;
}

class LocalizationDropDown : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<LocalizationDropDown>& t);
    exposure::Ref<exposure::Dropdown> dropdown;
    void Start() override;
    exposure::Sequence Init();
    void LocaleSelected(int index);
};

class TextSizeSet : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<TextSizeSet>& t);
    float size_Default = 30.0f;
    float size_Mobile = 40.0f;
    void Start() override;
};
