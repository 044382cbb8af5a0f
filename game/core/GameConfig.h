#pragma once
// Chooses the interface language once per run and tells whether this is the PC player.
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/World.h"

class GameConfig : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<GameConfig>& t);
    // True only on the desktop (PC) player; false in phone mode. Refreshes Platform from the
    // engine first. (Inline: the text lookup asks it, and the language choice here uses the
    // text lookup.)
    static bool IsPc() {
        exposure::World* w = exposure::World::Current();
        const char* engine = w && w->isPhone() ? "phone" : "desktop";
        if (Platform != engine) Platform = engine;
        return Platform == "desktop";
    }
    static inline std::string Platform = "desktop";
    static inline std::string currentLanguage;
    static inline bool setting = false;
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
