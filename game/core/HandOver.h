#pragma once
// The scenes that end by handing the player on (a death scene, the closing scene) run the
// caller's end action when they are over. One that cannot start (its holder switched off with
// its set) must hand over at once instead, or the player is left waiting for good.
#include <functional>
#include <utility>

#include "engine/scene/Behaviour.h"

// Starts the sequence `scene(endAction)` on `host`; when it cannot start, `instead(endAction)`
// runs now. True when the sequence started.
template <typename Scene, typename Instead>
bool PlayOrHandOver(exposure::Behaviour& host, const std::function<void()>& endAction, Scene&& scene, Instead&& instead) {
    if (host.StartCoroutine(std::forward<Scene>(scene)(endAction))) return true;
    std::forward<Instead>(instead)(endAction);
    return false;
}
