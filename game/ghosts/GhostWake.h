#pragma once
// Wakes the ghost a moment after the scene starts, for houses that have no library event to
// do it (the ghost demo): the hub lets it loose at `spawn`, as the library event would, and
// with `wakeBlackGhost` lets the black ghost out too, as half of the souls freed would (the hub
// keeps it away on the easiest difficulty).
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

class GhostWake : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<GhostWake>& t);

    exposure::Ref<exposure::Transform> spawn;
    float delay = 2.0f;         // game seconds after the start
    std::string noticeKey;      // a "Tip" text shown as it wakes; empty for none
    float noticeSeconds = 5.0f;
    bool wakeBlackGhost = false;

    void Start() override;

private:
    exposure::Sequence WakeCroutine();
};
