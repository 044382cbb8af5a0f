#pragma once
// The settings panel's shared parts: applying the saved settings when a scene starts, and
// the notification that volumes changed. (The screens themselves come with the settings
// screens.)
#include "engine/core/Action.h"

class Setting {
public:
    static void LoadInitializeSetting();
    // The volumes changed. Emptied at every change of scene (kept by GameServices).
    static exposure::Action<>& Action_SoundChanger();
};
