#pragma once
// The in-game menu on each settings canvas of the top layer. Only what the top layer calls
// is here so far; the buttons come with the settings screens.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class InGameSetting : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<InGameSetting>& t);
    exposure::Ref<exposure::GameObject> go_Setting;
    exposure::Ref<exposure::GameObject> go_Exit;

    // The menu opens on its first page: both sub-panels hidden.
    void Init();
};
