#pragma once
// GameConfig's state, which lasts for the process: the platform, the locale last applied and
// whether the language was chosen in this run. Apart from the behaviour, so the text lookup
// can read and write it without depending on the behaviour that starts a language change.
#include <string>

#include "engine/scene/World.h"

struct GameConfigState {
    static inline std::string Platform = "desktop";
    static inline std::string currentLanguage;
    static inline bool setting = false;

    // The desktop player is the PC player; phone mode (--platform phone) is the phone.
    static bool IsPc() {
        exposure::World* w = exposure::World::Current();
        const char* engine = w && w->isPhone() ? "phone" : "desktop";
        if (Platform != engine) Platform = engine;
        return Platform == "desktop";
    }
};
