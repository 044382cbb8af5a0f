#pragma once
// The one way to fetch a text: by string table ("Main", "Tip", "Story") and key.
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

// Lives as long as the run's world (the game has one world per process; each test a fresh
// one), owned by GameServices.
class LocalLanguageSetting {
public:
    static LocalLanguageSetting& Instance();
    std::string GetLocalText(const std::string& table, const std::string& key);
    void ChangeLocale(int index);
    exposure::Sequence ChageCoroutine(int index);
    bool LoadEnd() const;
    // Resumes once the string tables are loaded.
    static exposure::WaitUntil WaitForLocalization();
    bool isChanging = false;

private:
    friend class GameServices;
    LocalLanguageSetting() = default;
};
