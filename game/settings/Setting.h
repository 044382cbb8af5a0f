#pragma once
// The settings panel's shared parts: applying the saved settings when a scene starts, and
// the notification that volumes changed. (The screens themselves come with the settings
// screens.)
#include "engine/core/Action.h"

class Setting {
public:
    static void LoadInitializeSetting();
    // Emptied at every change of scene.
    static inline exposure::Action<> Action_SoundChanger;

    // Makes sure the current world empties Action_SoundChanger when it changes scene (before
    // the old scene is torn down, so handlers the new scene adds as it wakes are kept).
    // DataSet::Instance calls it; cheap when already done.
    static void WatchSceneChanges();
};
