#pragma once
// The run report's "library" section: how the library's trial went over the run — started,
// attempts, failures, the totems shown and lit now (the current attempt's, or the clearing
// one's), whether and when (game time since the scene began) it was cleared. Watched every
// frame, since a failure resets the room. Sits beside the LibraryEvent it reports on.
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class ReportValue;
}
class LibraryEvent;

class LibraryReport : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<LibraryReport>&) {}

    void Start() override;
    void LateUpdate() override;

    exposure::ReportValue Section() const;

private:
    exposure::Ref<LibraryEvent> _event;
    bool _running = false;
    int _attempts = 0;
    int _failures = 0;
    int _totemsShown = 0;
    bool _totemsCounted = false;
    int _totemsLit = 0;
    int _soulsWoken = -1;     // bound souls awake once cleared; -1 before
    float _startedAt = -1.0f;    // s of game time; -1 for never
    float _completedAt = -1.0f;
    float _sceneStart = 0.0f;
};

// Starts the main game as soon as the scene does, for houses played without the title's
// tutorial choice (the library demo): the library note only starts the trial in a started game.
// The music starts and the player's flashlight comes on, as on waking into the main game.
class MainGameOnLoad : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<MainGameOnLoad>&) {}
    void Start() override;

private:
    exposure::Sequence StartMainGame();
};
