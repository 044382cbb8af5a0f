#pragma once
// The in-game menu on each settings canvas of the top layer: the settings panel and the exit
// confirmation, one at a time. The top layer freezes the game while the menu is shown.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class InGameSetting : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<InGameSetting>& t);
    exposure::Ref<exposure::GameObject> go_Setting;
    exposure::Ref<exposure::GameObject> go_Exit;

    // The menu opens on its first page: both sub-panels hidden.
    void Init();
    void _ButtonSetting();
    void _ButtonExit();
    // Back from the menu: an open sub-panel closes first, then the menu itself.
    void Back();
};
