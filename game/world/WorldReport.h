#pragma once
// The run report's "world" section: what the player did with the house's doors, keys, locks,
// notes and gated tasks over the run. Watched every frame rather than read at the end, since a
// used key and an opened lock are gone by then. Scenes without any of these objects write no
// "world" at all, and a run that asked for no report watches nothing.
#include <string>
#include <vector>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"

namespace exposure {
class ReportValue;
}
class Door;
class Key;
class Locking;
class Paper;
class ProgressObjectManager;

class WorldReport : public exposure::Behaviour {
public:
    static void Reflect(exposure::TypeBuilder<WorldReport>&) {}

    void Start() override;
    void LateUpdate() override;

    exposure::ReportValue Section() const;

private:
    template <typename T>
    struct Watched {
        exposure::Ref<T> object;
        std::string name;
        bool seen = false;  // the happening has been counted
    };
    struct WatchedDoor {
        exposure::Ref<Door> door;
        std::string name;
        bool seen = false;
        bool restKnown = false;
        exposure::Quaternion rest;  // the hinge's local rotation when first watched
    };
    struct WatchedLock {
        exposure::Ref<Locking> lock;
        exposure::Ref<Door> door;
        std::string name;
        bool seen = false;
    };

    std::vector<WatchedDoor> _doors;
    std::vector<Watched<Key>> _keys;
    std::vector<WatchedLock> _locks;
    std::vector<Watched<Paper>> _notes;
    std::vector<Watched<ProgressObjectManager>> _gates;
    // In the order they happened.
    std::vector<std::string> _doorsOpened, _keysTaken, _locksOpened, _notesRead, _gatesCompleted;
};
