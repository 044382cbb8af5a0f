#pragma once
// Chooses the interface language once per run and tells whether this is the PC player.
#include <string>

#include "engine/scene/Engine.h"
#include "core/GameConfigState.h"
#include "engine/scene/Reflection.h"

class GameConfig : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<GameConfig>& t);
    // True only on the desktop (PC) player; false in phone mode. Refreshes Platform first.
    static bool IsPc() { return GameConfigState::IsPc(); }
    static inline std::string& Platform = GameConfigState::Platform;
    static inline std::string& currentLanguage = GameConfigState::currentLanguage;
    static inline bool& setting = GameConfigState::setting;
    void Start() override;
};

// Keeps its object active only on the platform its IsPc names.
class PlatformActivation : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<PlatformActivation>& t);
    bool IsPc = true;
    void Awake() override;
};

// Keeps its object active only once the intro has been cleared.
class ActiveBySetting : public exposure::Behaviour {
public:
    void Start() override;
};
