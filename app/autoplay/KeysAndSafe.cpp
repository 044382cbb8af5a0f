#include "autoplay/KeysAndSafe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "autoplay/Route.h"
#include "engine/navigation/NavMesh.h"
#include "engine/render/Camera.h"
#include "puzzles/LibraryEvent.h"
#include "puzzles/SafeBox.h"
#include "world/Locking.h"

using namespace exposure;
using replay_driver::Driver;
using replay_driver::Frame;

namespace autoplay {

namespace {

constexpr int kTries = 3;               // of each lock and of the safe, after a faint say
constexpr float kLockStand = 1.8f;      // m from a lock: nearer, the walk would try its door
constexpr float kLockReach = 1.1f;      // m from a lock to use the key on it
constexpr float kThroughDoor = 1.3f;    // m past a doorway, to be through it
constexpr float kViewRings[] = {1.2f, 2.2f, 3.5f, 5.0f};  // m round a counting place to look from
constexpr int kViewAngles = 12;
constexpr size_t kViewTries = 3;        // spots tried for one place
constexpr float kSafeStand = 0.9f;      // m in front of the safe
constexpr int kLookEvery = 4;           // frames between two looks while walking

// Where the player's eye is: the main camera, else the controller's camera root.
Vector3 Eye(Driver& d) {
    if (Camera* cam = Camera::main()) return cam->transform()->position();
    return d.fpc->CameraRoot->position();
}

bool InPlay() {
    PlayerEvent* pe = PlayerEvent::instance.get();
    return pe && !pe->isDead && !GameFrozen();
}

// While it lives, the bot keeps looking round as it goes: what comes into view is counted.
class Watch {
public:
    Watch(Driver& d, SafeTally& tally) : _d(d), _before(d.afterStep) {
        d.afterStep = [this, &tally] {
            if (_before) _before();
            if (_d.fpc && _d.frame % kLookEvery == 0 && InPlay()) tally.Look(Eye(_d));
        };
    }
    ~Watch() { _d.afterStep = _before; }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    Driver& _d;
    std::function<void()> _before;
};

// Tries `part` a few times (a faint, a way the ghost stood in); gives it up after that, so the
// rest of the game goes on without it.
bool Attempt(Game& g, const char* name, const std::function<void()>& part) {
    for (int i = 1; i <= kTries; ++i) {
        try {
            part();
            return true;
        } catch (const GameOver&) {
            throw;
        } catch (const std::runtime_error& e) {
            Log::Info("autoplay: {} {} after: {}", name, i < kTries ? "again" : "left", e.what());
            g.d.Hold(1.0f);
            WaitInPlay(g.d, "back in play", 90.0f);
        }
    }
    return false;
}

Key* KeyFor(const Locking* lock) {
    for (Key* key : FindObjectsOfType<Key>())
        if (key->NAME == lock->TargetObjectName) return key;
    return nullptr;
}

// The doorway of a lock's door seen from the house's side: where the ways end in front of it,
// and the way in.
struct Doorway {
    Ref<Door> door;
    Vector3 front;  // on the navigation mesh, in front of the door
    Vector3 in;     // flat, into the room
    Vector3 at;     // the lock
};

Doorway DoorwayOf(Driver& d, const Locking* lock) {
    Doorway w;
    w.door = lock->door;
    w.at = lock->GetPivotPosition();
    // The lock hangs on the leaf's outer face: the way in is from the lock through the leaf.
    const Door* door = lock->door.get();
    const Vector3 leaf = door && door->collider_Default ? door->collider_Default->bounds().center : lock->transform()->parent()->position();
    w.in = Flat(leaf - w.at).normalized();
    if (w.in.magnitude() < 0.5f) d.Fail("a locked door", "the lock is not on its door");
    NavMeshHit hit;
    // The room behind a locked door is the player's alone: the mesh ends in front of it.
    const Vector3 floor(w.at.x, FloorOf(w.at.y) + 0.1f, w.at.z);
    if (!NavMesh::SamplePosition(floor - w.in * 0.6f, hit, 2.0f, NavMesh::AllAreas)) d.Fail("a locked door", "no way leads to it");
    w.front = hit.position;
    if (std::getenv("AUTOPLAY_TRACE") && door && door->collider_Default) {
        const Bounds b = door->collider_Default->bounds();
        Log::Info("trace: lock ({:.2f} {:.2f} {:.2f}) in ({:.2f} {:.2f}) front ({:.2f} {:.2f}) leaf ({:.2f} {:.2f})-({:.2f} {:.2f}) handle ({:.2f} {:.2f} {:.2f})",
                  w.at.x, w.at.y, w.at.z, w.in.x, w.in.z, w.front.x, w.front.z, b.min().x, b.min().z, b.max().x, b.max().z,
                  door->GetPivotPosition().x, door->GetPivotPosition().y, door->GetPivotPosition().z);
    }
    return w;
}

// Opens or shuts `door` by its handle: the middle of the leaf is taken by what is left of its lock.
void SwingDoor(Driver& d, Door* door, bool open) {
    if (!door || door->IsClosed() != open) return;
    const Ref<Door> keep(door);
    d.AimAt(door, open ? "aim at an unlocked door" : "aim at a door to shut");
    d.Press(&Frame::function);
    // A step back out of the leaf's swing.
    for (int i = 0; i < 20 && keep && keep->IsClosed() == open; ++i) {
        Frame f;
        f.move = Vector2(0, -0.5f);
        d.Step(f);
    }
    d.WaitFor(open ? "the door opens" : "the door shuts", [&] { return !keep || keep->IsClosed() != open; }, 4.0f);
    d.Hold(0.8f);
}

// Into the room behind an unlocked door and out again, with `inside` done in between. The door is
// shut again behind: the house's ways end in front of it, and the route keeps out of a room they
// do not cover.
void Visit(Driver& d, const Doorway& way, const std::function<void()>& inside = {}) {
    Go(d, way.front, "to an unlocked door");
    SwingDoor(d, way.door.get(), true);
    const Vector3 in = way.front + way.in * (kThroughDoor + Flat(way.at - way.front).magnitude());
    Go(d, in, "through the unlocked door");
    if (inside) {
        inside();
        d.WalkTo(in.x, in.z, "back to the door");
    }
    Go(d, way.front, "out of the room");
    SwingDoor(d, way.door.get(), false);
}

// Takes the key of `lock`, carries it to the lock and turns it; the door is opened and walked
// through.
void Unlock(Game& g, Locking* lock) {
    Driver& d = g.d;
    const Ref<Locking> keepLock(lock);
    const Ref<Door> door = lock->door;
    Key* key = KeyFor(lock);
    if (!key || !door) d.Fail("a locked door", "its key or its door is not in the house");
    const Ref<Key> keepKey(key);
    const Doorway way = DoorwayOf(d, lock);
    if (d.fpc->heldObject() != key) {
        PutDown(d);
        GoAndUse(d, key, &Frame::grab, "take a key", [&] { return d.fpc->heldObject() == key; }, 1.0f);
        g.Mark("key taken");
    }
    Go(d, way.at, "to a locked door", 0.25f, kLockStand);
    // The last steps straight at it: the way's walk would try the locked door first.
    const Vector3 reach = way.at - way.in * kLockReach;
    d.WalkTo(reach.x, reach.z, "up to the lock");
    if (d.fpc->heldObject() != key) d.Fail("a locked door", "the key was dropped on the way");
    // Used with the key in the hand, the lock takes it and drops off the door.
    Operate(d, lock, &Frame::function, "turn the key", [&] { return !keepKey || !keepLock || lock->gameObject()->layer() != DataSet::Instance().Layers.Object; });
    d.WaitFor("the door unlocks", [&] { return !door || !door->isLocked; }, 15.0f);
    g.Mark("door unlocked");
    d.Hold(0.5f);
    Visit(d, way);
}

// The point of a counting place to look at.
Vector3 LookPoint(const SafeTally::Place& p) { return p.at + Vector3(0, 0.08f, 0); }

// Turns the view onto `place` and looks; true when the place has been seen.
bool LookAtPlace(Driver& d, SafeTally& tally, SafeTally::Place& place) {
    try {
        d.Until("look at a counting place", [&](Frame& f) { return d.LookToward(LookPoint(place), f.look, true); }, 3.0f);
    } catch (const GameOver&) {
        throw;
    } catch (const std::runtime_error&) {
        // Turned as far as the hand allows: what is in view is still seen.
    }
    d.Hold(0.2f);
    if (InPlay()) tally.Look(Eye(d));
    return place.looked;
}

// Spots on the house's ways from which `place` is in sight past the walls, the nearest by the way
// there first.
std::vector<Vector3> Viewpoints(Driver& d, const SafeTally::Place& place) {
    const float eyeHeight = d.fpc->CameraRoot->position().y - d.Feet().y;
    NavMeshHit start;
    if (!NavMesh::SamplePosition(d.Feet(), start, 2.0f, NavMesh::AllAreas)) return {};
    std::vector<std::pair<float, Vector3>> spots;
    for (float r : kViewRings)
        for (int a = 0; a < kViewAngles; ++a) {
            const float t = static_cast<float>(a) * 2.0f * Mathf::PI / kViewAngles;
            const Vector3 p = place.at + Vector3(std::cos(t) * r, 0.1f, std::sin(t) * r);
            NavMeshHit hit;
            if (!NavMesh::SamplePosition(p, hit, 0.4f, NavMesh::AllAreas) || std::fabs(hit.position.y - place.at.y) > 0.6f) continue;
            if (!SafeTally::ClearLine(hit.position + Vector3(0, eyeHeight, 0), LookPoint(place), false)) continue;
            NavMeshPath path;
            if (!NavMesh::CalculatePath(start.position, hit.position, NavMesh::AllAreas, path) || path.status() != NavMeshPathStatus::PathComplete)
                continue;
            float length = r;
            for (size_t i = 1; i < path.corners().size(); ++i) length += (path.corners()[i] - path.corners()[i - 1]).magnitude();
            spots.push_back({length, hit.position});
        }
    std::sort(spots.begin(), spots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Vector3> best;
    for (size_t i = 0; i < spots.size() && best.size() < kViewTries; ++i) best.push_back(spots[i].second);
    return best;
}

// Round every place not seen yet, nearest first, each looked at from the nearest spot it is in
// sight from (a closed door or the ghost in the way: the next spot). A place no look reaches is
// left out of the count.
void CountingRound(Game& g, SafeTally& tally) {
    Driver& d = g.d;
    std::vector<SafeTally::Place*> given;
    for (;;) {
        SafeTally::Place* next = nullptr;
        float nearest = 1e9f;
        for (SafeTally::Place& p : tally.places()) {
            if (p.looked || std::find(given.begin(), given.end(), &p) != given.end()) continue;
            const float distance = Flat(p.at - d.Feet()).magnitude() + std::fabs(p.at.y - d.Feet().y) * 6.0f;
            if (distance < nearest) nearest = distance, next = &p;
        }
        if (!next) break;
        SafeTally::Place& place = *next;
        for (const Vector3& spot : Viewpoints(d, place)) {
            try {
                Go(d, spot, "to a counting place", 0.3f);
            } catch (const GameOver&) {
                throw;
            } catch (const std::runtime_error& e) {
                Log::Info("autoplay: {}", e.what());
                WaitInPlay(d, "back in play", 90.0f);
            }
            if (place.looked || LookAtPlace(d, tally, place)) break;
        }
        if (!place.looked) {
            given.push_back(&place);
            Log::Info("autoplay: a counting place is never seen: {} ({:.1f} {:.1f} {:.1f})", place.member ? place.member->name() : "?",
                      place.at.x, place.at.y, place.at.z);
        }
    }
}

// The wheels set with the panel's buttons, the shorter way round each, and the pair confirmed.
void EnterCode(Driver& d, int left, int right) {
    auto turn = [&](int digit, const char* up, const char* down) {
        const bool forward = digit <= 5;
        for (int i = 0; i < (forward ? digit : 10 - digit); ++i) Click(d, forward ? up : down, "turn a wheel of the safe");
    };
    turn(left, "UpLeft", "DownLeft");
    turn(right, "UpRight", "DownRight");
    Click(d, "Decide", "confirm the code");
}

// Walks to the front of the safe, in its room (behind the unlocked door `way` when it has one),
// does `atSafe` there and comes out again.
void AtSafe(Driver& d, SafeBox* safe, const Doorway* way, const std::function<void()>& atSafe) {
    const Vector3 front = safe->GetPivotPosition();
    const Vector3 out = Flat(front - safe->transform()->position()).normalized();
    const Vector3 stand = Flat(front) + out * kSafeStand;
    if (!way) {
        Go(d, Vector3(stand.x, front.y, stand.z), "to the safe");
        atSafe();
        return;
    }
    Visit(d, *way, [&] {
        d.WalkTo(stand.x, stand.z, "to the safe");
        atSafe();
    });
}

// Counts, opens the panel, enters the count; on a wrong entry counts once more.
void OpenSafe(Game& g, SafeBox* safe, SafeTally& tally, const Doorway* way) {
    Driver& d = g.d;
    const Ref<SafeBox> keep(safe);
    for (int round = 0; round < 2 && keep && !keep->opened(); ++round) {
        if (round > 0) {
            // Something was miscounted: every place looked at again.
            Log::Info("autoplay: the safe's code was wrong: counting again");
            tally = SafeTally(*keep->safeBox);
        }
        CountingRound(g, tally);
        const int left = tally.Count(0), right = tally.Count(1);
        AtSafe(d, keep.get(), way, [&] {
            if (keep->isWrong) d.WaitFor("the safe's lock ends", [&] { return !keep || !keep->isWrong; }, 6.0f);
            Operate(d, keep.get(), &Frame::function, "open the safe's panel", [&] { return keep && keep->GRAB && GameFrozen(); }, 5.0f);
            EnterCode(d, left, right);
            d.WaitFor("the safe answers", [&] { return !keep || keep->opened() || keep->isWrong; }, 5.0f);
            if (keep && keep->opened()) {
                g.Mark("safe opened");
                WaitInPlay(d, "the safe opens", 20.0f);
            }
        });
    }
    // Counted wrong twice: the safe stays shut (a count of a place never seen, say).
    if (keep && !keep->opened()) Log::Info("autoplay: the safe left shut: the count was wrong twice");
}

}  // namespace

void KeysAndSafe(Game& g) {
    Driver& d = g.d;
    // Locks and the safe answer only once the library's trial is cleared.
    if (!LibraryEvent::Activation) return;
    SafeBox* safe = FindObjectOfType<SafeBox>();
    SafeTally tally;
    if (safe && safe->safeBox) tally = SafeTally(*safe->safeBox);
    if (std::getenv("AUTOPLAY_TRACE"))
        for (const SafeTally::Place& p : tally.places())
            Log::Info("trace: counting place {} ({:.2f} {:.2f} {:.2f}) shown {} inside something {}", p.member ? p.member->name() : "?", p.at.x, p.at.y, p.at.z,
                      p.member && p.member->activeInHierarchy(), Physics::CheckSphere(p.at + Vector3(0, 0.08f, 0), 0.04f, ~0, QueryTriggerInteraction::Ignore));
    const Watch watch(d, tally);
    // The safe's room's lock, for the way in.
    Locking* safeLock = nullptr;  // only while sorting: a lock goes once it is opened
    Ref<Door> safeDoor;
    std::vector<Locking*> locks = FindObjectsOfType<Locking>();
    std::optional<Doorway> safeWay;
    if (safe)
        for (Locking* lock : locks) {
            if (!lock->door) continue;
            const Doorway w = DoorwayOf(d, lock);
            const Vector3 toSafe = Flat(safe->transform()->position() - w.at);
            if (Vector3::Dot(toSafe, w.in) > 0 && toSafe.magnitude() < 12.0f && std::fabs(FloorOf(w.at.y) - FloorOf(safe->transform()->position().y)) < 0.5f)
                safeLock = lock, safeWay = w, safeDoor = lock->door;
        }
    // The keys, nearest first, the safe's room's first of all: its key is what a player finds
    // the room's use by.
    std::sort(locks.begin(), locks.end(), [&](Locking* a, Locking* b) {
        if ((a == safeLock) != (b == safeLock)) return a == safeLock;
        Key* ka = KeyFor(a);
        Key* kb = KeyFor(b);
        const float da = ka ? Flat(ka->GetPivotPosition() - d.Feet()).magnitude() : 1e9f;
        const float db = kb ? Flat(kb->GetPivotPosition() - d.Feet()).magnitude() : 1e9f;
        return da < db;
    });
    for (Locking* lock : locks) {
        const Ref<Locking> keep(lock);
        Attempt(g, "a locked door", [&] {
            if (keep && keep->gameObject()->layer() == DataSet::Instance().Layers.Object) Unlock(g, keep.get());
        });
    }
    PutDown(d);
    if (!safe || safe->opened() || !safe->safeBox) return;
    // The safe's room still locked (its key never reached): the safe waits.
    if (safeDoor && safeDoor->isLocked) return;
    const Ref<SafeBox> keepSafe(safe);
    Attempt(g, "the safe", [&] {
        if (keepSafe && !keepSafe->opened()) OpenSafe(g, keepSafe.get(), tally, safeWay ? &*safeWay : nullptr);
    });
}

}  // namespace autoplay
