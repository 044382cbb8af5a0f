#include "world/WorldReport.h"

#include "engine/core/RunReport.h"
#include "world/Door.h"
#include "world/Locking.h"
#include "world/Paper.h"
#include "world/ProgressObject.h"

using namespace exposure;

EXPOSURE_REGISTER(WorldReport)

namespace {
// A door's behaviour sits on its hinge, inside the placed template: the template's name is the
// one the house gives it.
std::string PlacedName(const Component* c) {
    Transform* parent = c->transform()->parent();
    return parent ? parent->gameObject()->name() : c->gameObject()->name();
}

template <typename T, typename W>
void Collect(std::vector<W>& into, std::string (*name)(const Component*)) {
    for (T* object : FindObjectsOfType<T>(true)) into.push_back({Ref<T>(object), name(object)});
}

std::string OwnName(const Component* c) { return c->gameObject()->name(); }

// Counts a happening once, the first frame it is true.
template <typename W, typename F>
void Note(std::vector<W>& watched, std::vector<std::string>& happened, F&& happening) {
    for (W& w : watched) {
        if (w.seen || !w.object || !happening(*w.object)) continue;
        w.seen = true;
        happened.push_back(w.name);
    }
}
}  // namespace

void WorldReport::Start() {
    // Nobody will read it: a plain game does not pay for watching the house every frame.
    if (!RunReport::Requested()) {
        SetEnabled(false);
        return;
    }
    Collect<Door>(_doors, &PlacedName);
    Collect<Paper>(_notes, &OwnName);
    Collect<ProgressObjectManager>(_gates, &OwnName);
    for (Key* key : FindObjectsOfType<Key>(true)) _keys.push_back({Ref<Key>(key), key->NAME});
    for (Locking* lock : FindObjectsOfType<Locking>(true))
        _locks.push_back({Ref<Locking>(lock), lock->door, lock->door ? PlacedName(lock->door.get()) : OwnName(lock)});
    if (_doors.empty() && _keys.empty() && _locks.empty() && _notes.empty() && _gates.empty()) {
        SetEnabled(false);
        return;
    }
    RunReport::Add("world", this, [this] { return Section(); });
}

void WorldReport::LateUpdate() {
    // A house may hold hundreds of doors: the angle is worked out only for one that has moved.
    for (WatchedDoor& w : _doors) {
        if (w.seen || !w.door) continue;
        const Quaternion now = w.door->transform()->localRotation();
        if (!w.restKnown) {
            w.rest = now;
            w.restKnown = true;
        }
        if (now == w.rest || w.door->IsClosed()) continue;
        w.seen = true;
        _doorsOpened.push_back(w.name);
    }
    Note(_keys, _keysTaken, [](const Key& k) { return k.GRAB; });
    Note(_notes, _notesRead, [](const Paper& p) { return p.GRAB; });
    // A task counts as done once its last step is, by the manager's own rule, before anything
    // asks it; a manager with no objectives at all is a broken one and counts only once it opens.
    Note(_gates, _gatesCompleted,
         [](const ProgressObjectManager& m) { return m.completed || (!m.progressObjects.empty() && m.AllPerformed()); });
    // A lock goes away once it has freed its door; a scene change takes the door with it.
    for (WatchedLock& w : _locks) {
        if (w.seen || w.lock || !w.door || w.door->isLocked) continue;
        w.seen = true;
        _locksOpened.push_back(w.name);
    }
}

ReportValue WorldReport::Section() const {
    return ReportValue::Record()
        .Set("doorsOpened", ReportValue::TextList(_doorsOpened))
        .Set("keysTaken", ReportValue::TextList(_keysTaken))
        .Set("locksOpened", ReportValue::TextList(_locksOpened))
        .Set("notesRead", ReportValue::TextList(_notesRead))
        .Set("gatesCompleted", ReportValue::TextList(_gatesCompleted));
}
