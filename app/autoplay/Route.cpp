#include "autoplay/Route.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <stdexcept>

#include "engine/core/Time.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "flow/FlowEvents.h"
#include "flow/GameManager.h"
#include "engine/physics/Physics.h"
#include "ghosts/Ghost.h"
#include "ghosts/MusicBox.h"
#include "ghosts/Soul.h"
#include "puzzles/LibraryEvent.h"
#include "puzzles/Obj_WireBox.h"
#include "ui/Semi_StaticUI.h"
#include "ui/UI.h"
#include "ui/WireBox.h"
#include "world/GetItemUse.h"
#include "world/BatteryRecovery.h"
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
constexpr float kGhostTooNear = 2.8f;   // m: the bot steps back from the ghost
constexpr float kGhostAround = 5.0f;    // m: headway does not count while the ghost is this near

// The nearest ghost's distance on the player's floor, as the reflexes saw it last frame.
float ghostDistance = 1e9f;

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

// The height of the floor a thing at `y` stands on (ground, upper floor, attic).
float FloorOf(float y) {
    constexpr float kFloors[] = {0.0f, 3.2f, 6.0f};
    float floor = kFloors[0];
    for (float f : kFloors)
        if (y >= f - 0.3f) floor = f;
    return floor;
}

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
        if ((Flat(p - last)).magnitude() > kHeadway || ghostDistance < kGhostAround) last = p, lastFrame = d.frame;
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

// Doorways the navigation mesh leads through but the furniture blocks, with the way round by
// other openings between the same rooms: the points from the side `normal` points away from.
struct Detour {
    Vector3 blocked;
    Vector3 normal;
    std::vector<Vector3> way;
};
const Detour kDetours[] = {
    // The parlour's door to the corridor, behind its fireplace: round by the hall's passage.
    {{3.5f, 0, 22.0f}, {0, 0, 1}, {{20.0f, 0, 20.8f}, {20.0f, 0, 23.5f}}},
    // The library's door to the study, half behind the study's fireplace: round by the corridor.
    {{12.0f, 0, 30.0f}, {1, 0, 0}, {{5.0f, 0, 26.2f}, {5.0f, 0, 23.5f}, {15.5f, 0, 23.5f}, {15.5f, 0, 26.2f}}},
    // The pantry's door into the scullery, behind the pantry's shelf: round by the servants'
    // hall and the scullery's east door.
    {{29.5f, 0, 30.0f}, {0, 0, 1}, {{29.5f, 0, 26.0f}, {29.5f, 0, 23.6f}, {36.0f, 0, 23.6f}, {36.0f, 0, 26.5f}, {33.2f, 0, 32.5f}, {31.0f, 0, 32.5f}}},
    // The scullery's door into the laundry, with the laundry's table just inside: along the
    // wall and round the table's east end.
    {{28.5f, 0, 35.0f}, {0, 0, 1}, {{28.5f, 0, 34.2f}, {28.5f, 0, 35.3f}, {29.6f, 0, 35.3f}, {29.6f, 0, 36.9f}}},
};

float DistanceToSegment(Vector3 p, Vector3 a, Vector3 b) {
    const Vector3 ab = Flat(b - a), ap = Flat(p - a);
    const float t = Mathf::Clamp01(Vector3::Dot(ap, ab) / std::max(1e-6f, Vector3::Dot(ab, ab)));
    return Flat(p - (a + ab * t)).magnitude();
}

struct Detour;
void Go(Driver& d, Vector3 to, const char* what, float arrive = 0.25f, float within = 0, const Detour* taking = nullptr);

// A detour the way through `corners` needs, or null.
const Detour* DetourFor(const std::vector<Vector3>& corners, const Detour* taking) {
    for (const Detour& detour : kDetours) {
        if (&detour == taking) continue;
        for (size_t i = 1; i < corners.size(); ++i)
            if (DistanceToSegment(detour.blocked, corners[i - 1], corners[i]) < 1.0f) return &detour;
    }
    return nullptr;
}

// Walks the navigation mesh's way to `to`.
// With `within`, done as soon as the player is that near `to` (a thing on a table, say).
// `taking`: the detour whose way this is, not to be taken again on it.
void Go(Driver& d, Vector3 to, const char* what, float arrive, float within, const Detour* taking) {
    for (int attempt = 0; attempt < kPathTries; ++attempt) {
        NavMeshPath path;
        NavMeshHit start, goal;
        Vector3 from = d.Feet();
        if (NavMesh::SamplePosition(from, start, 2.0f, NavMesh::AllAreas)) from = start.position;
        // Things on walls and tables are walked to on their own floor.
        Vector3 target(to.x, FloorOf(to.y) + 0.1f, to.z);
        if (NavMesh::SamplePosition(target, goal, 2.0f, NavMesh::AllAreas)) target = goal.position;
        std::vector<Vector3> corners;
        if (NavMesh::CalculatePath(from, target, NavMesh::AllAreas, path) || path.status() == NavMeshPathStatus::PathPartial)
            corners = path.corners();
        if (corners.empty()) corners = {to};
        corners.back() = Vector3(to.x, corners.back().y, to.z);
        if (std::getenv("AUTOPLAY_TRACE")) {
            std::string way;
            for (const Vector3& c : corners) way += fmt::format(" ({:.1f} {:.1f} {:.1f})", c.x, c.y, c.z);
            Log::Info("trace: {}: way{}", what, way);
        }
        if (const Detour* detour = DetourFor(corners, taking)) {
            std::vector<Vector3> way = detour->way;
            if (Vector3::Dot(Flat(d.Feet() - detour->blocked), detour->normal) > 0) std::reverse(way.begin(), way.end());
            // The way round's own legs are walked as they are.
            for (const Vector3& p : way) Go(d, p, what, 0.4f, 0, detour);
            Go(d, to, what, arrive, within, detour);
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

bool GameFrozen() {
    GameManager* gm = GameManager::Instance.get();
    return gm && gm->FrozenGame;
}

// The equipment lying in the hall (the camera and the flashlight), the detectors in the music
// room and the parlour.
void TakeEquipment(Game& g, bool detectors) {
    Driver& d = g.d;
    auto pickups = [] {
        std::vector<GetItemUse*> all = FindObjectsOfType<GetItemUse>();
        return all;
    };
    for (;;) {
        GetItemUse* next = nullptr;
        float nearest = 1e9f;
        for (GetItemUse* p : pickups()) {
            if (!detectors && (p->mMeter || p->mCrystal)) continue;
            const float distance = Flat(p->GetPivotPosition() - d.Feet()).magnitude();
            if (distance < nearest) nearest = distance, next = p;
        }
        if (!next) break;
        const Ref<GetItemUse> item(next);
        GoAndUse(d, next, &Frame::function, "take the equipment", [item] { return !item || !item->gameObject()->activeInHierarchy(); }, 1.0f);
        d.Hold(0.3f);
    }
    g.Mark("equipment taken");
}

bool CameraUp() {
    PlayerEvent* pe = PlayerEvent::instance.get();
    return pe && pe->cameraEquipState;
}

void RaiseCamera(Driver& d, bool up) {
    if (CameraUp() == up) return;
    d.Press(&Frame::cameraView);
    d.WaitFor(up ? "raise the camera" : "lower the camera", [up] { return CameraUp() == up; }, 5.0f);
    d.Hold(0.2f);
}

// Takes the picture that frees `soul`: the camera up, the soul in the middle of the view.
bool Photograph(Game& g, Soul* soul) {
    Driver& d = g.d;
    const Ref<Soul> keep(soul);
    RaiseCamera(d, true);
    bool freed = false;
    for (int tries = 0; tries < 4 && !freed; ++tries) {
        d.Until("aim at the soul", [&](Frame& f) {
            if (!keep) return true;
            return d.LookToward(keep->GetPosition() + Vector3(0, 0.9f, 0), f.look, true);
        }, 8.0f);
        if (!keep) break;
        const float battery = PlayerEvent::instance ? PlayerEvent::instance->camBattery : 0;
        d.Press(&Frame::grab);
        d.Hold(0.3f);
        if (PlayerEvent::instance && PlayerEvent::instance->camBattery < battery) ++g.result.pictures;
        freed = !keep || keep->Ascending;
        if (!freed) d.Hold(1.0f);
    }
    RaiseCamera(d, false);
    if (freed) {
        ++g.result.soulsAscended;
        g.Mark("a soul ascends");
    }
    return freed;
}

WireBox* WirePanel() {
    CustomUI::Semi_StaticUI* semi = CustomUI::UI::semiStaticUI.get();
    return semi && semi->go_WireBox ? semi->go_WireBox->GetComponent<WireBox>() : nullptr;
}

// Where a press would land on the next frame, as a share of the hit window (0 one end, 1 the
// other): the player watches the dot run toward the arc.
float NextPress(const WireBox* p) {
    const float next = std::fmod(p->_dotAngle + replay_driver::kFrameTime * p->_applyDotSpeed + 90.0f, 360.0f);
    const float width = 360.0f * p->_randomRange;
    return (next - (p->_randomAngle - width)) / width;
}

void RepairWireBox(Game& g, Obj_WireBox* box) {
    Driver& d = g.d;
    GoAndUse(d, box, &Frame::function, "open a wire box", [] { return GameFrozen(); }, 1.2f);
    d.Hold(0.5f);
    WireBox* panel = WirePanel();
    if (!panel) d.Fail("a wire box", "no panel");
    d.Until("repair the wire box", [&](Frame& f) {
        if (!GameFrozen() || !panel->gameObject()->activeSelf()) return true;
        const float at = NextPress(panel);
        f.grab = at > 0.35f && at < 0.65f;
        return false;
    }, 60.0f);
    d.Hold(1.5f);
}

// The pliers from the kitchen, then every box of the east wing; the last box's soul.
void WireBoxes(Game& g) {
    Driver& d = g.d;
    InteractionObjects* pliers = nullptr;
    for (InteractionObjects* o : FindObjectsOfType<InteractionObjects>())
        if (o->NAME == "Pliers") pliers = o;
    if (!pliers) d.Fail("the pliers", "not in the house");
    GoAndUse(d, pliers, &Frame::grab, "take the pliers", [&] { return d.fpc->heldObject() == pliers; }, 1.0f);
    g.Mark("pliers taken");
    for (;;) {
        Obj_WireBox* next = nullptr;
        float nearest = 1e9f;
        for (Obj_WireBox* box : FindObjectsOfType<Obj_WireBox>()) {
            if (box->repaired) continue;
            const float distance = Flat(box->GetPivotPosition() - d.Feet()).magnitude();
            if (distance < nearest) nearest = distance, next = box;
        }
        if (!next) break;
        const Ref<Soul> soul = next->soul;
        RepairWireBox(g, next);
        if (!next->repaired) continue;
        g.Mark("a wire box repaired");
        if (soul && soul->gameObject()->activeInHierarchy()) {
            // Its soul stands where the box let it out.
            d.Press(&Frame::grab);  // the pliers down
            d.Hold(0.5f);
            Photograph(g, soul.get());
        }
    }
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
    TakeEquipment(g, false);
    LibraryTrial(g);
    WireBoxes(g);
    result.gameSeconds = Time::time - g.sceneStart;
    d.Fail("the route", "goes no further yet");
}

void Reflexes(Driver& d, Frame& f) {
    PlayerEvent* pe = PlayerEvent::instance.get();
    if (!d.fpc || !pe || pe->isDead) return;
    static const bool trace = std::getenv("AUTOPLAY_TRACE") != nullptr;
    if (trace && d.frame % 60 == 0) {
        std::string ghosts;
        for (Ghost* ghost : FindObjectsOfType<Ghost>()) {
            const Vector3 p = ghost->transform()->position();
            ghosts += fmt::format(" ghost ({:.1f} {:.1f} {:.1f}) pursuit {}", p.x, p.y, p.z, static_cast<int>(ghost->pursuit()));
        }
        const Vector3 p = d.Feet();
        Log::Info("trace {}: feet ({:.1f} {:.1f} {:.1f}) breath {}{}", d.frame, p.x, p.y, p.z, pe->GetHoldOnBreath(), ghosts);
    }
    // The ghost sees along a clear line from its eyes to the chest, on its floor, within its
    // range and cone: a held breath hides the player from that test.
    ghostDistance = 1e9f;
    for (Ghost* ghost : FindObjectsOfType<Ghost>()) {
        const Vector3 me = ghost->transform()->position(), them = pe->GetPosition();
        if (std::fabs(me.y - them.y) > 0.9f) continue;
        const float distance = Vector3::Distance(me, them);
        ghostDistance = std::min(ghostDistance, distance);
        if (distance < kGhostTooNear && !GameFrozen()) {
            // Out of its way, backwards from it in the player's own frame.
            const Vector3 away = Flat(them - me).normalized();
            const Vector3 fw = Flat(d.fpc->transform()->forward()).normalized();
            const Vector3 right(fw.z, 0, -fw.x);
            f.move = Vector2(Vector3::Dot(away, right), Vector3::Dot(away, fw));
        }
        if (distance > ghost->chaseRange + 2.0f) continue;
        const bool hunting = ghost->pursuit() == Ghost::Pursuit::Player;
        const Vector3 toPlayer = Flat(them - me).normalized();
        const bool facing = Vector3::Dot(Flat(ghost->transform()->forward()).normalized(), toPlayer) > 0.2f;
        if (!hunting && !facing && distance > 3.0f) continue;
        if (Physics::Linecast(me + Vector3(0, ghost->eyeHeight, 0), them + Vector3(0, 1.0f, 0), ghost->sightBlockers,
                              QueryTriggerInteraction::Ignore))
            continue;
        f.breath = true;
    }
}

void VisitSettings(Driver& d) { (void)d; }

}  // namespace autoplay
