#include "autoplay/Route.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Time.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "puzzles/LibraryEvent.h"
#include "puzzles/LibraryPaper.h"
#include "world/Door.h"
#include "world/Totem.h"

using namespace exposure;
using replay_driver::Driver;
using replay_driver::Frame;

namespace autoplay {

namespace {

constexpr float kDoorReach = 1.6f;      // m: a closed door this near on the way is opened
constexpr float kStuckSeconds = 2.5f;   // s without headway before the bot backs off
constexpr float kHeadway = 0.3f;        // m that count as headway
constexpr int kPathTries = 5;
constexpr float kSameFloor = 1.5f;      // m of height within which two things share a floor

// The game's clock and what it has seen, for the result.
struct Game {
    Driver& d;
    GameResult& result;
    float sceneStart = 0;  // Time::time when the game scene came

    void Mark(const char* step) {
        result.steps.push_back({step, Time::time - sceneStart});
        Log::Info("autoplay: {} at {:.1f} s", step, Time::time - sceneStart);
    }
};

Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

// Where to look to aim at a door: its leaf's middle (the hinge is at the floor).
Vector3 DoorAimPoint(Door* door) {
    if (door->collider_Default) return door->collider_Default->bounds().center;
    return door->GetPivotPosition() + Vector3(0, 1.0f, 0);
}

// A closed door of the house on the way to `next`, within reach.
Door* DoorAhead(Driver& d, Vector3 next) {
    const Vector3 feet = d.Feet();
    const Vector3 way = Flat(next - feet);
    const float length = way.magnitude();
    if (length < 0.05f) return nullptr;
    const Vector3 dir = way / length;
    Door* best = nullptr;
    float nearest = 1e9f;
    for (Door* door : FindObjectsOfType<Door>()) {
        if (!door->IsClosed()) continue;
        const Vector3 leaf = DoorAimPoint(door);
        if (std::fabs(leaf.y - feet.y - 1.0f) > kSameFloor) continue;
        const Vector3 to = Flat(leaf - feet);
        const float along = Vector3::Dot(to, dir);
        if (along < -0.2f || along > std::min(length + 0.5f, kDoorReach)) continue;
        const float aside = (to - dir * along).magnitude();
        if (aside > 0.9f) continue;
        if (along < nearest) best = door, nearest = along;
    }
    return best;
}

// Opens `door` by its use key; false when it does not give (locked, or held by the game).
bool OpenDoor(Driver& d, Door* door) {
    const Ref<Door> keep(door);
    d.Until("aim at a door", [&](Frame& f) {
        if (!keep) return true;
        d.LookToward(DoorAimPoint(door), f.look, d.aimByLens);
        return d.fpc->aimedObject() == door;
    }, 4.0f);
    if (!keep) return true;
    d.Press(&Frame::function);
    // Step back out of the leaf's swing.
    for (int i = 0; i < 30; ++i) {
        Frame f;
        f.move = Vector2(0, -0.6f);
        d.Step(f);
        if (!keep || !door->IsClosed()) break;
    }
    bool opened = false;
    for (int i = 0; i < 90 && !opened; ++i) {
        d.Step(Frame{});
        opened = !keep || !door->IsClosed();
    }
    d.Hold(0.8f);
    return opened;
}

// Walks straight to `to` (a corner of a path), opening the doors on the way; false when it
// makes no headway.
bool WalkLeg(Driver& d, Vector3 to, float arrive, const Vector3* goal = nullptr, float within = 0) {
    Vector3 last = d.Feet();
    int64_t lastFrame = d.frame;
    bool stuck = false;
    d.Until("walk", [&](Frame& f) {
        const Vector3 p = d.Feet();
        const Vector3 way = Flat(to - p);
        const float distance = way.magnitude();
        if (distance < arrive) return true;
        if (goal && Flat(*goal - p).magnitude() < within) return true;
        if (Door* door = DoorAhead(d, to)) {
            if (!OpenDoor(d, door)) {
                stuck = true;
                return true;
            }
            last = d.Feet(), lastFrame = d.frame;
            return false;
        }
        if ((Flat(p - last)).magnitude() > kHeadway) last = p, lastFrame = d.frame;
        else if (static_cast<float>(d.frame - lastFrame) * replay_driver::kFrameTime > kStuckSeconds) {
            stuck = true;
            return true;
        }
        const Vector3 ahead = d.fpc->CameraRoot->position() + way.normalized() * 2.0f;
        d.LookToward(Vector3(ahead.x, d.fpc->CameraRoot->position().y, ahead.z), f.look);
        const float yaw = std::atan2(way.x, way.z) * Mathf::Rad2Deg;
        const float off = replay_driver::WrapDegrees(yaw - d.fpc->GetRotationCameraView().y);
        if (std::fabs(off) < 35.0f) {
            const float s = std::sin(off * Mathf::Deg2Rad), c = std::cos(off * Mathf::Deg2Rad);
            const float speed = Mathf::Clamp(distance / 0.6f, 0.3f, 1.0f);
            f.move = Vector2(s * speed, c * speed);
        }
        return false;
    }, 120.0f);
    return !stuck;
}

// Backs off and sidesteps after getting stuck on something.
void Unstick(Driver& d, int attempt) {
    const float side = attempt % 2 == 0 ? 0.8f : -0.8f;
    for (int i = 0; i < 25; ++i) {
        Frame f;
        f.move = Vector2(0, -0.8f);
        d.Step(f);
    }
    for (int i = 0; i < 25; ++i) {
        Frame f;
        f.move = Vector2(side, 0);
        d.Step(f);
    }
}

// Doorways the navigation mesh leads through but the furniture blocks, with the way round: the
// two sides' points of another opening between the same rooms.
struct Detour {
    Vector3 blocked;
    Vector3 near, far;  // on the blocked doorway's south side, its north side
};
const Detour kDetours[] = {
    // The parlour's door to the corridor, behind its fireplace: round by the hall's passage.
    {{3.5f, 0, 22.0f}, {20.0f, 0, 20.8f}, {20.0f, 0, 23.5f}},
};

float DistanceToSegment(Vector3 p, Vector3 a, Vector3 b) {
    const Vector3 ab = Flat(b - a), ap = Flat(p - a);
    const float t = Mathf::Clamp01(Vector3::Dot(ap, ab) / std::max(1e-6f, Vector3::Dot(ab, ab)));
    return Flat(p - (a + ab * t)).magnitude();
}

void Go(Driver& d, Vector3 to, const char* what, float arrive = 0.25f, float within = 0);

// A detour the way through `corners` needs, or null.
const Detour* DetourFor(const std::vector<Vector3>& corners) {
    for (const Detour& detour : kDetours)
        for (size_t i = 1; i < corners.size(); ++i)
            if (DistanceToSegment(detour.blocked, corners[i - 1], corners[i]) < 1.0f) return &detour;
    return nullptr;
}

// Walks the navigation mesh's way to `to`.
// With `within`, done as soon as the player is that near `to` (a thing on a table, say).
void Go(Driver& d, Vector3 to, const char* what, float arrive, float within) {
    for (int attempt = 0; attempt < kPathTries; ++attempt) {
        NavMeshPath path;
        NavMeshHit start, goal;
        Vector3 from = d.Feet();
        if (NavMesh::SamplePosition(from, start, 2.0f, NavMesh::AllAreas)) from = start.position;
        Vector3 target = to;
        if (NavMesh::SamplePosition(to, goal, 2.0f, NavMesh::AllAreas)) target = goal.position;
        std::vector<Vector3> corners;
        if (NavMesh::CalculatePath(from, target, NavMesh::AllAreas, path) || path.status() == NavMeshPathStatus::PathPartial)
            corners = path.corners();
        if (corners.empty()) corners = {to};
        corners.back() = Vector3(to.x, corners.back().y, to.z);
        if (const Detour* detour = DetourFor(corners)) {
            const bool south = d.Feet().z < detour->blocked.z;
            Go(d, south ? detour->near : detour->far, what, 0.5f);
            Go(d, south ? detour->far : detour->near, what, 0.5f);
            Go(d, to, what, arrive, within);
            return;
        }
        bool ok = true;
        const Vector3* near = within > 0 ? &to : nullptr;
        for (size_t i = 1; i < corners.size() && ok; ++i)
            ok = WalkLeg(d, corners[i], i + 1 == corners.size() ? arrive : 0.35f, near, within);
        if (corners.size() == 1) ok = WalkLeg(d, corners[0], arrive, near, within);
        const float left = Flat(d.Feet() - to).magnitude();
        if (ok && (left < arrive + 0.2f || (within > 0 && left < within + 0.6f))) return;
        Unstick(d, attempt);
    }
    d.Fail(what, "the way there is blocked");
}

// Aims at `object`, presses `button` and waits for `done`.
void Operate(Driver& d, InteractionObjects* object, bool Frame::*button, const char* what, const std::function<bool()>& done,
         float timeout = 10.0f) {
    if (!object) d.Fail(what, "the object is not in the scene");
    d.AimAt(object, what);
    d.Press(button);
    d.WaitFor(what, done, timeout);
}

// Walks to a point `standOff` m from `object` on the side of the player and uses it.
void GoAndUse(Driver& d, InteractionObjects* object, bool Frame::*button, const char* what, const std::function<bool()>& done,
              float standOff = 1.0f) {
    if (!object) d.Fail(what, "the object is not in the scene");
    Go(d, object->GetPivotPosition(), what, 0.25f, standOff);
    Operate(d, object, button, what, done);
}

void WaitInPlay(Driver& d, const char* what, float timeout = 60.0f) {
    d.WaitFor(what, [] {
        GameManager* gm = GameManager::Instance.get();
        PlayerEvent* pe = PlayerEvent::instance.get();
        return gm && pe && gm->GameStarted && !gm->DontMove && !gm->FrozenGame && !pe->isDead;
    }, timeout);
}

// The library's note, the matches and every totem shown, nearest first.
void LibraryTrial(Game& g) {
    Driver& d = g.d;
    LibraryEvent* trial = FindObjectOfType<LibraryEvent>();
    LibraryPaper* note = FindObjectOfType<LibraryPaper>();
    InteractionObjects* matches = replay_driver::Named<InteractionObjects>("Matches");
    if (!trial || !note || !matches) d.Fail("the library", "an object of the trial is missing");
    GoAndUse(d, note, &Frame::function, "read the library's note", [note] { return note->GRAB; }, 0.9f);
    d.Hold(1.5f);
    d.Press(&Frame::function);
    d.WaitFor("the trial starts", [trial] { return trial->isActivation; });
    g.Mark("library trial started");
    d.Hold(1.5f);
    GoAndUse(d, matches, &Frame::grab, "take the matches", [&] { return d.fpc->heldObject() == matches; }, 0.9f);
    for (;;) {
        Totem* next = nullptr;
        float nearest = 1e9f;
        for (Totem* t : FindObjectsOfType<Totem>()) {
            if (t->gameObject()->layer() != DataSet::Instance().Layers.Object) continue;  // lit, or not shown
            const float distance = Flat(t->transform()->position() - d.Feet()).magnitude();
            if (distance < nearest) nearest = distance, next = t;
        }
        if (!next || trial->clear) break;
        const int lit = trial->ActivatedTotem;
        GoAndUse(d, next, &Frame::function, "light a totem", [trial, lit] { return trial->ActivatedTotem > lit || trial->clear; }, 0.95f);
        d.Hold(0.3f);
    }
    d.WaitFor("the trial is cleared", [] { return LibraryEvent::Activation; }, 20.0f);
    g.Mark("library trial cleared");
    WaitInPlay(d, "the shelf's scene ends");
}

}  // namespace

void PlayGame(Driver& d, GameResult& result, const Options& options) {
    d.WaitFor("the game scene", [] {
        GameManager* gm = GameManager::Instance.get();
        return gm && gm->GameStarted && PlayerEvent::instance && PlayerEvent::instance->GetComponent<FirstPersonController>();
    }, 60.0f);
    d.fpc = PlayerEvent::instance->GetComponent<FirstPersonController>();
    Game g{d, result, Time::time};
    g.Mark("game started");
    (void)options;
    WaitInPlay(d, "in play");
    LibraryTrial(g);
    result.gameSeconds = Time::time - g.sceneStart;
    d.Fail("the route", "goes no further yet");
}

void VisitSettings(Driver& d) { (void)d; }

}  // namespace autoplay
