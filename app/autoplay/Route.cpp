#include "autoplay/Route.h"

#include "autoplay/RouteKit.h"
#include "autoplay/KeysAndSafe.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <stdexcept>

#include "engine/core/Time.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "flow/FlowEvents.h"
#include "core/Calculator.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/RectTransform.h"
#include "ghosts/Ghost.h"
#include "ghosts/GhostBlack.h"
#include "ghosts/MusicBox.h"
#include "ghosts/MusicboxSpawn.h"
#include "ghosts/Soul.h"
#include "ghosts/Well.h"
#include "intro/IntroFixtures.h"
#include "puzzles/EndingMuse.h"
#include "puzzles/GoalDoor.h"
#include "puzzles/ItemBox.h"
#include "puzzles/Tutorial.h"
#include "world/GateFixture.h"
#include "scenes/DifficultyButton.h"
#include "puzzles/LibraryEvent.h"
#include "puzzles/Outro.h"
#include "world/GoToTitleDoor.h"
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

Ref<FirstPersonController> playing;  // the controller of the game being played
bool leaving = false;                // the front gate has been used: the title is next
GameResult* current = nullptr;       // the game being played, kept up to date every frame
float currentStart = 0;

constexpr float kGameTimeout = 3600.0f;  // s of game time
constexpr float kDoorReach = 1.6f;      // m: a closed door this near on the way is opened
constexpr float kStuckSeconds = 2.5f;   // s without headway before the bot backs off
constexpr float kHeadway = 0.3f;        // m that count as headway
constexpr int kPathTries = 5;
constexpr float kSameFloor = 1.5f;      // m of height within which two things share a floor
constexpr float kGhostTooNear = 1.8f;   // m: the bot steps back from the ghost
constexpr float kGhostHide = 6.0f;      // m: the bot holds its breath at most this far from the ghost
constexpr float kWalkNoise = 3.0f;      // m: a walk's noise, before the ghost's hearing
constexpr float kGhostAround = 5.0f;    // m: headway does not count while the ghost is this near
constexpr float kFleeFrom = 10.0f;       // m: a ghost after the player this near (in sight, or behind a wall within 3 m) is fled

// The nearest ghost's distance on the player's floor, as the reflexes saw it last frame.
float ghostDistance = 1e9f;
bool ghostAfter = false;  // and whether it is after the player (by sight or by a noise)
const char* doing = "";   // the step of the route under way, for the log
// The last seconds of the chase, told when the ghost catches the player.
std::vector<std::string> lastMoments;

}  // namespace

void Game::Mark(const char* step) {
    result.steps.push_back({step, Time::time - sceneStart});
    Log::Info("autoplay: {} at {:.1f} s", step, Time::time - sceneStart);
}

Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

float FloorOf(float y) {
    constexpr float kFloors[] = {0.0f, 3.2f, 6.0f};
    float floor = kFloors[0];
    for (float f : kFloors)
        if (y >= f - 0.3f) floor = f;
    return floor;
}

namespace {

// Where to look to aim at a door: its leaf's middle (the hinge is at the floor).
Vector3 DoorAimPoint(Door* door) {
    if (door->collider_Default) return door->collider_Default->bounds().center;
    return door->GetPivotPosition() + Vector3(0, 1.0f, 0);
}

// The live objects of a kind, looked up again every second or so of frames rather than every
// frame: the reflexes ask each frame, and the house changes slowly.
template <typename T>
const std::vector<T*>& Live() {
    static std::vector<Ref<T>> refs;
    static std::vector<T*> live;
    static int64_t lookedUp = -1000;
    if (Time::frameCount - lookedUp > 60 || std::any_of(refs.begin(), refs.end(), [](const Ref<T>& r) { return !r; })) {
        lookedUp = Time::frameCount;
        refs.clear();
        for (T* t : FindObjectsOfType<T>()) refs.emplace_back(t);
    }
    live.clear();
    for (const Ref<T>& r : refs)
        if (r && r->isActiveAndEnabled()) live.push_back(r.get());
    return live;
}

// The house's doors, gathered once per game (the house never adds any).
std::vector<Ref<Door>> doors;
const std::vector<Ref<Door>>& Doors() {
    if (doors.empty() || !doors.front())
        for (Door* door : FindObjectsOfType<Door>()) doors.emplace_back(door);
    return doors;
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
    for (const Ref<Door>& ref : Doors()) {
        Door* door = ref.get();
        if (!door || !door->IsClosed()) continue;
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

// A loose thing (a chair, a crate) just ahead is stepped round rather than shoved along: a
// chair pushed from the music room ended up against the front gate. The sideways share of the
// walk, in the player's frame.
float StepRound(Driver& d, Vector3 dir) {
    const Vector3 feet = d.Feet();
    const Vector3 fw = Flat(d.fpc->transform()->forward()).normalized();
    const Vector3 right(fw.z, 0, -fw.x);
    for (InteractionObjects* o : Live<InteractionObjects>()) {
        if (o == d.fpc->heldObject()) continue;
        Rigidbody* body = o->GetComponent<Rigidbody>();
        if (!body || body->isKinematic()) continue;
        const Vector3 at = o->transform()->position();
        if (std::fabs(at.y - feet.y) > 1.0f) continue;
        const Vector3 to = Flat(at - feet);
        const float along = Vector3::Dot(to, dir);
        if (along < 0.1f || along > 1.1f || (to - dir * along).magnitude() > 0.7f) continue;
        return Vector3::Dot(to, right) > 0 ? -0.8f : 0.8f;
    }
    return 0.0f;
}

// Set once the ways are known (below): gets away from a ghost that hunts the player.
bool GetAway(Driver& d);
bool fleeing = false;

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
        if (goal && Flat(*goal - p).magnitude() < within && std::fabs(FloorOf(goal->y) - FloorOf(p.y)) < 0.5f) return true;
        if (!fleeing && GetAway(d)) {
            last = d.Feet(), lastFrame = d.frame;
            return false;
        }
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
            f.move = Vector2(s * speed + StepRound(d, way / distance), c * speed);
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

// Doorways the navigation mesh leads through but nobody passes: ways through them are replaced
// by ways round through other doorways.
const Vector3 kBlockedDoorways[] = {
    {20.0f, 0, 12.0f},  // the hall's main doors, stuck for good since the intro
};
// Openings without a door, which the ways round may go through as well as the doors.
const Vector3 kPassages[] = {{20.0f, 0, 22.0f}};
// Doorways a player passes that the navigation mesh does not cross (too narrow for its agents):
// the two sides of each.
const std::pair<Vector3, Vector3> kLinks[] = {
    {{10.5f, 0.1f, 12.9f}, {10.5f, 0.1f, 11.1f}},  // the music room's side door to the front yard
};

float DistanceToSegment(Vector3 p, Vector3 a, Vector3 b) {
    const Vector3 ab = Flat(b - a), ap = Flat(p - a);
    const float t = Mathf::Clamp01(Vector3::Dot(ap, ab) / std::max(1e-6f, Vector3::Dot(ab, ab)));
    return Flat(p - (a + ab * t)).magnitude();
}

// The ghost where the way is planned: ways that pass it are taken only when there is no other.
std::vector<Vector3> ghostsInTheWay;

bool Blocked(const std::vector<Vector3>& corners) {
    for (size_t i = 1; i < corners.size(); ++i) {
        for (const Vector3& doorway : kBlockedDoorways)
            if (std::fabs(corners[i].y - doorway.y) < 1.5f && DistanceToSegment(doorway, corners[i - 1], corners[i]) < 0.9f) return true;
        for (const Vector3& ghost : ghostsInTheWay)
            if (std::fabs(corners[i].y - ghost.y) < 2.0f && DistanceToSegment(ghost, corners[i - 1], corners[i]) < 3.0f) return true;
    }
    return false;
}

float Length(const std::vector<Vector3>& corners) {
    float total = 0;
    for (size_t i = 1; i < corners.size(); ++i) total += (corners[i] - corners[i - 1]).magnitude();
    return total;
}

// The navigation mesh's corners from `from` to `to` (empty when there is no way).
// A partial way counts only when it ends next to `to` (a thing just off the mesh, on a table or
// against a wall); one that stops short anywhere else leads nowhere.
std::vector<Vector3> NavWay(Vector3 from, Vector3 to) {
    NavMeshPath path;
    if (NavMesh::CalculatePath(from, to, NavMesh::AllAreas, path)) return path.corners();
    if (path.status() == NavMeshPathStatus::PathPartial && !path.corners().empty()) {
        const Vector3 end = path.corners().back();
        if (Flat(end - to).magnitude() < 1.0f && std::fabs(end.y - to.y) < 1.0f) return path.corners();
    }
    return {};
}

// A way from `from` to `to` through no blocked doorway: the mesh's own, else through one or two
// doorways of the house, the shortest; the mesh's own when there is none.
std::vector<Vector3> PlanWay(Vector3 from, Vector3 to, bool roundTheGhost = true) {
    ghostsInTheWay.clear();
    for (Ghost* ghost : roundTheGhost ? FindObjectsOfType<Ghost>() : std::vector<Ghost*>{}) {
        const Vector3 at = ghost->transform()->position();
        // Not when the goal itself is beside it: there is no way round that.
        if (Flat(at - to).magnitude() > 4.0f && Flat(at - from).magnitude() > 2.0f) ghostsInTheWay.push_back(at);
    }
    std::vector<Vector3> direct = NavWay(from, to);
    if (direct.empty() || !Blocked(direct)) return direct;
    std::vector<Vector3> vias(std::begin(kPassages), std::end(kPassages));
    for (Door* door : FindObjectsOfType<Door>()) {
        const Vector3 at = DoorAimPoint(door);
        NavMeshHit hit;
        if (NavMesh::SamplePosition(Vector3(at.x, FloorOf(at.y - 1.0f) + 0.1f, at.z), hit, 1.0f, NavMesh::AllAreas))
            vias.push_back(hit.position);
    }
    std::vector<Vector3> best;
    float bestLength = 1e9f;
    auto consider = [&](std::vector<Vector3> a, const std::vector<Vector3>& b) {
        if (a.empty() || b.empty() || Blocked(a) || Blocked(b)) return;
        a.insert(a.end(), b.begin() + 1, b.end());
        const float length = Length(a);
        if (length < bestLength) bestLength = length, best = std::move(a);
    };
    std::vector<std::vector<Vector3>> fromStart, toEnd;
    for (const Vector3& v : vias) fromStart.push_back(NavWay(from, v)), toEnd.push_back(NavWay(v, to));
    for (size_t i = 0; i < vias.size(); ++i) consider(fromStart[i], toEnd[i]);
    for (const auto& [a, b] : kLinks)
        for (const auto& [in, out] : {std::pair(a, b), std::pair(b, a)}) {
            std::vector<Vector3> start = NavWay(from, in);
            if (start.empty()) continue;
            start.push_back(out);
            consider(start, NavWay(out, to));
        }
    if (best.empty())
        for (size_t i = 0; i < vias.size(); ++i)
            for (size_t j = 0; j < vias.size(); ++j) {
                if (i == j || fromStart[i].empty() || toEnd[j].empty()) continue;
                std::vector<Vector3> a = fromStart[i], middle = NavWay(vias[i], vias[j]);
                if (middle.empty() || Blocked(middle)) continue;
                a.insert(a.end(), middle.begin() + 1, middle.end());
                consider(a, toEnd[j]);
            }
    if (std::getenv("AUTOPLAY_TRACE")) {
        std::string v;
        for (size_t i = 0; i < vias.size(); ++i)
            v += fmt::format(" ({:.1f} {:.1f}{}{})", vias[i].x, vias[i].z, fromStart[i].empty() ? " nofrom" : Blocked(fromStart[i]) ? " bfrom" : "",
                             toEnd[i].empty() ? " noto" : Blocked(toEnd[i]) ? " bto" : "");
        Log::Info("trace: round: {} ghosts, best {} corners; vias{}", ghostsInTheWay.size(), best.size(), v);
    }
    if (best.empty() && !ghostsInTheWay.empty()) {
        // No way round the ghost: round the furniture at least.
        ghostsInTheWay.clear();
        return Blocked(direct) ? PlanWay(from, to, false) : direct;
    }
    return best.empty() ? direct : best;
}

Ghost* NearestGhost(Vector3 at, float& distance) {
    Ghost* best = nullptr;
    distance = 1e9f;
    for (Ghost* ghost : Live<Ghost>()) {
        const Vector3 g = ghost->transform()->position();
        if (std::fabs(g.y - at.y) > 0.9f) continue;
        const float dist = Vector3::Distance(g, at);
        if (dist < distance) distance = dist, best = ghost;
    }
    return best;
}

bool GetAway(Driver& d) {
    float distance = 0;
    Ghost* ghost = NearestGhost(d.Feet(), distance);
    if (!ghost || distance > kFleeFrom) return false;
    const Ghost::Pursuit p = ghost->pursuit();
    if (p != Ghost::Pursuit::Player && p != Ghost::Pursuit::LocalSound) return false;
    // Behind a wall it is no threat yet.
    const Vector3 eye = ghost->transform()->position() + Vector3(0, ghost->eyeHeight, 0);
    if (distance > 3.0f && Physics::Linecast(eye, d.Feet() + Vector3(0, 1.0f, 0), ghost->sightBlockers, QueryTriggerInteraction::Ignore))
        return false;
    // Somewhere by a doorway on this floor, far from the ghost, by a way that does not pass it.
    const Vector3 feet = d.Feet(), g = ghost->transform()->position();
    std::vector<Vector3> best;
    float bestScore = -1e9f;
    for (Door* door : FindObjectsOfType<Door>()) {
        const Vector3 at = DoorAimPoint(door);
        if (std::fabs(FloorOf(at.y - 1.0f) - FloorOf(feet.y)) > 0.5f) continue;
        NavMeshHit hit;
        if (!NavMesh::SamplePosition(Vector3(at.x, FloorOf(feet.y) + 0.1f, at.z), hit, 1.0f, NavMesh::AllAreas)) continue;
        std::vector<Vector3> way = NavWay(feet, hit.position);
        if (way.size() < 2 || Blocked(way) || Length(way) > 20.0f) continue;
        bool passes = false;
        for (size_t i = 1; i < way.size() && !passes; ++i) passes = DistanceToSegment(g, way[i - 1], way[i]) < 2.0f;
        if (passes) continue;
        const float score = Flat(hit.position - g).magnitude() - 0.3f * Length(way);
        if (score > bestScore) bestScore = score, best = std::move(way);
    }
    if (best.empty()) return false;
    fleeing = true;
    for (size_t i = 1; i < best.size(); ++i) {
        WalkLeg(d, best[i], 0.35f);
        NearestGhost(d.Feet(), distance);
        if (distance > kFleeFrom + 3.0f) break;
    }
    fleeing = false;
    return true;
}

}  // namespace

void Go(Driver& d, Vector3 to, const char* what, float arrive, float within) {
    doing = what;
    for (int attempt = 0; attempt < kPathTries; ++attempt) {
        NavMeshHit start, goal;
        Vector3 from = d.Feet();
        if (NavMesh::SamplePosition(from, start, 2.0f, NavMesh::AllAreas)) from = start.position;
        // Things on walls and tables are walked to on their own floor.
        Vector3 target(to.x, FloorOf(to.y) + 0.1f, to.z);
        // The nearest point of the mesh on that floor (a wider search may find the floor above).
        for (float radius : {0.5f, 1.0f, 2.0f, 3.0f})
            if (NavMesh::SamplePosition(target, goal, radius, NavMesh::AllAreas) && std::fabs(goal.position.y - target.y) < 1.0f) {
                target = goal.position;
                break;
            }
        std::vector<Vector3> corners = PlanWay(from, target);
        if (corners.empty()) corners = {to};
        corners.back() = Vector3(to.x, corners.back().y, to.z);
        if (std::getenv("AUTOPLAY_TRACE")) {
            std::string way;
            for (const Vector3& c : corners) way += fmt::format(" ({:.1f} {:.1f} {:.1f})", c.x, c.y, c.z);
            Log::Info("trace: {}: way{}", what, way);
        }
        bool ok = true;
        const Vector3* near = within > 0 ? &to : nullptr;
        for (size_t i = 1; i < corners.size() && ok; ++i)
            ok = WalkLeg(d, corners[i], i + 1 == corners.size() ? arrive : 0.35f, near, within);
        if (corners.size() == 1) ok = WalkLeg(d, corners[0], arrive, near, within);
        const float left = Flat(d.Feet() - to).magnitude();
        const bool sameFloor = std::fabs(FloorOf(to.y) - FloorOf(d.Feet().y)) < 0.5f;
        if (ok && sameFloor && (left < arrive + 0.2f || (within > 0 && left < within + 0.6f))) return;
        Unstick(d, attempt);
    }
    d.Fail(what, "the way there is blocked");
}

void Operate(Driver& d, InteractionObjects* object, bool Frame::*button, const char* what, const std::function<bool()>& done,
             float timeout) {
    if (!object) d.Fail(what, "the object is not in the scene");
    doing = what;
    d.AimAt(object, what);
    d.Press(button);
    d.WaitFor(what, done, timeout);
}

void GoAndUse(Driver& d, InteractionObjects* object, bool Frame::*button, const char* what, const std::function<bool()>& done,
              float standOff) {
    if (!object) d.Fail(what, "the object is not in the scene");
    Go(d, object->GetPivotPosition(), what, 0.25f, standOff);
    Operate(d, object, button, what, done);
}

void WaitInPlay(Driver& d, const char* what, float timeout) {
    d.WaitFor(what, [] {
        GameManager* gm = GameManager::Instance.get();
        PlayerEvent* pe = PlayerEvent::instance.get();
        return gm && pe && gm->GameStarted && !gm->DontMove && !gm->FrozenGame && !pe->isDead;
    }, timeout);
}

namespace {

// The library's note, the matches and every totem shown, nearest first.
void LibraryTrial(Game& g) {
    Driver& d = g.d;
    LibraryEvent* trial = FindObjectOfType<LibraryEvent>();
    LibraryPaper* note = FindObjectOfType<LibraryPaper>();
    InteractionObjects* matches = replay_driver::Named<InteractionObjects>("Matches");
    if (LibraryEvent::Activation) return;
    if (!trial || !note || !matches) d.Fail("the library", "an object of the trial is missing");
    if (trial->isActivation) d.WaitFor("the last attempt ends", [trial] { return !trial->isActivation; }, 120.0f);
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

bool GameFrozen() {
    GameManager* gm = GameManager::Instance.get();
    return gm && gm->FrozenGame;
}

namespace {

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
            // One the house's ways do not reach (the tutorial room's, apart from the house) is not
            // for this game.
            NavMeshPath path;
            NavMeshHit hit;
            const Vector3 at = p->GetPivotPosition();
            if (!NavMesh::SamplePosition(Vector3(at.x, FloorOf(at.y) + 0.1f, at.z), hit, 2.0f, NavMesh::AllAreas) ||
                !NavMesh::CalculatePath(d.Feet(), hit.position, NavMesh::AllAreas, path))
                continue;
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

float Battery() { return PlayerEvent::instance ? PlayerEvent::instance->camBattery : 0.0f; }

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

// Whether a picture taken now frees a soul, as the camera decides it: a bound soul in the
// view, the nearest such, with nothing that stops the flash between the lens and its body. A
// picture that frees nothing still costs its share of the battery for good, and on hard the
// budget leaves room for one or two of those in the whole game.
Soul* SoulThePictureFrees() {
    PlayerEvent* pe = PlayerEvent::instance.get();
    EventManager* hub = EventManager::instance.get();
    if (!pe || !hub || pe->flashTimeout > 0.0f || pe->camBattery < pe->cam_TakePicture) return nullptr;
    const Vector3 from = pe->GetPosition() + Vector3(0, pe->GetViewHeight() * 0.5f, 0);
    Soul* best = nullptr;
    float nearest = 1e9f;
    for (const Ref<Behaviour>& ref : hub->list_Soul) {
        Behaviour* soul = ref.get();
        if (!soul || !Calculator::ObjectInViewport(soul->transform()->position() + Vector3(0, 0.8f, 0))) continue;
        const float distance = Vector3::Distance(soul->transform()->position(), from);
        if (distance < nearest) nearest = distance, best = static_cast<Soul*>(soul);
    }
    if (!best) return nullptr;
    Transform* rig = pe->body.live() && pe->body.viewRig ? pe->body.viewRig() : nullptr;
    const Vector3 lens = rig ? rig->position() : pe->GetPosition();
    if (Physics::Linecast(lens, best->GetPosition() + Vector3(0, 0.8f, 0), pe->FlashDisturbeObject)) return nullptr;
    return best;
}

// The soul is bound and waits for its picture.
bool ReadyToAscend(Soul* soul) {
    EventManager* hub = EventManager::instance.get();
    return hub && std::any_of(hub->list_Soul.begin(), hub->list_Soul.end(), [soul](const Ref<Behaviour>& r) { return r.get() == soul; });
}

// Takes the picture that frees `soul`: the camera up, the soul in the middle of the view, the
// shutter only when the picture would free it.
bool Photograph(Game& g, Soul* soul) {
    Driver& d = g.d;
    const Ref<Soul> keep(soul);
    RaiseCamera(d, true);
    doing = "photographing a soul";
    bool freed = false;
    for (int tries = 0; tries < 6 && !freed; ++tries) {
        if (!keep || !ReadyToAscend(keep.get())) break;
        // Aimed for a few seconds at most: a soul behind a pillar may step out.
        Soul* hit = nullptr;
        for (int i = 0; i < static_cast<int>(4.0f / replay_driver::kFrameTime); ++i) {
            if (!keep || !ReadyToAscend(keep.get())) break;
            Frame f;
            const bool centred = d.LookToward(keep->GetPosition() + Vector3(0, 0.9f, 0), f.look, true);
            hit = SoulThePictureFrees();
            if (centred && hit) break;
            d.Step(f);
        }
        if (!keep || !ReadyToAscend(keep.get())) break;
        if (!hit) {
            // Something stands between, or the soul is out of the view: nearer, and again.
            RaiseCamera(d, false);
            Go(d, keep->GetPosition(), "nearer the soul", 0.25f, 1.5f);
            RaiseCamera(d, true);
            continue;
        }
        const float battery = Battery();
        d.Press(&Frame::grab);
        d.Hold(0.3f);
        if (Battery() < battery) ++g.result.pictures;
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
    doing = "repairing a wire box";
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
    const std::vector<Obj_WireBox*> boxes = FindObjectsOfType<Obj_WireBox>();
    if (std::all_of(boxes.begin(), boxes.end(), [](const Obj_WireBox* b) { return b->repaired; })) return;
    InteractionObjects* pliers = nullptr;
    for (InteractionObjects* o : FindObjectsOfType<InteractionObjects>())
        if (o->NAME == "Pliers") pliers = o;
    if (!pliers) d.Fail("the pliers", "not in the house");
    auto takePliers = [&] {
        if (d.fpc->heldObject() == pliers) return;
        PutDown(d);
        GoAndUse(d, pliers, &Frame::grab, "take the pliers", [&] { return d.fpc->heldObject() == pliers; }, 1.0f);
        g.Mark("pliers taken");
    };
    std::vector<Obj_WireBox*> unreachable;
    for (;;) {
        Obj_WireBox* next = nullptr;
        float nearest = 1e9f;
        for (Obj_WireBox* box : FindObjectsOfType<Obj_WireBox>()) {
            if (box->repaired || std::find(unreachable.begin(), unreachable.end(), box) != unreachable.end()) continue;
            const float distance = Flat(box->GetPivotPosition() - d.Feet()).magnitude();
            if (distance < nearest) nearest = distance, next = box;
        }
        if (!next) break;
        const Ref<Soul> soul = next->soul;
        const Ref<Obj_WireBox> box(next);  // a repaired box may go
        try {
            takePliers();
            RepairWireBox(g, next);
        } catch (const GameOver&) {
            throw;
        } catch (const std::runtime_error& e) {
            // Left for later: the rest of the house goes on.
            Log::Info("autoplay: {}", e.what());
            unreachable.push_back(next);
            continue;
        }
        if (box && !box->repaired) continue;
        g.Mark("a wire box repaired");
        d.Hold(1.5f);
        // The last box's soul comes a moment after the panel lets the game go on again.
        const std::vector<Obj_WireBox*> left = FindObjectsOfType<Obj_WireBox>();
        const bool last = std::all_of(left.begin(), left.end(), [](const Obj_WireBox* b) { return b->repaired; });
        for (int i = 0; last && i < 300 && soul && !soul->isEmpty; ++i) d.Hold(1.0f / 60.0f);
        if (soul && soul->isEmpty && !soul->Ascending) {
            // The third box lets its soul out where it stands, bound already.
            d.Press(&Frame::grab);  // the pliers down
            d.Hold(0.5f);
            Photograph(g, soul.get());
        }
    }
}

// Batteries the bot could not get at, this game.
std::vector<Ref<BatteryRecovery>> batteriesOutOfReach;

float Damage() { return PlayerEvent::instance ? PlayerEvent::instance->camPermanentDamage : 0.0f; }

// Pictures the battery's budget has room for beyond one for each soul left (the game ends when
// it has none): a picture's damage is its cost times the damage rate.
float SparePictures() {
    PlayerEvent* pe = PlayerEvent::instance.get();
    GameManager* gm = GameManager::Instance.get();
    if (!pe || !gm) return 1e9f;
    if (pe->cam_TakePicture * pe->cam_PermanentDamageRate <= 0.0f) return 1e9f;
    return pe->PicturesLeft() - static_cast<float>(gm->GetRemainSouls());
}

// The nearest battery shown in the house, taken when the camera runs low or the budget runs
// short (a battery takes back some of the damage, never more than there is).
void TopUpBattery(Game& g, float below) {
    Driver& d = g.d;
    const float recovery = DataSet::Instance().GameDifficulty.CameraRecovery;
    while (Battery() < below || (SparePictures() < 2.5f && Damage() >= recovery)) {
        BatteryRecovery* next = nullptr;
        float nearest = 1e9f;
        for (BatteryRecovery* b : FindObjectsOfType<BatteryRecovery>()) {
            if (std::any_of(batteriesOutOfReach.begin(), batteriesOutOfReach.end(), [b](const Ref<BatteryRecovery>& r) { return r.get() == b; }))
                continue;
            const Vector3 at = b->GetPivotPosition();
            const float distance = Flat(at - d.Feet()).magnitude() + std::fabs(at.y - d.Feet().y) * 4.0f;
            if (distance < nearest) nearest = distance, next = b;
        }
        if (!next) return;
        const Ref<BatteryRecovery> keep(next);
        const float before = Battery(), damage = Damage();
        try {
            GoAndUse(d, next, &Frame::function, "take a battery", [keep, before, damage] {
                return !keep || !keep->gameObject()->activeInHierarchy() || Battery() > before || Damage() < damage;
            }, 1.0f);
        } catch (const GameOver&) {
            throw;
        } catch (const std::runtime_error& e) {
            Log::Info("autoplay: a battery left: {}", e.what());
            batteriesOutOfReach.emplace_back(next);
            continue;
        }
        g.Mark("battery taken");
        d.Hold(0.3f);
    }
}

}  // namespace

void PutDown(Driver& d) {
    if (!d.fpc->heldObject()) return;
    d.Press(&Frame::grab);
    d.WaitFor("put it down", [&] { return d.fpc->heldObject() == nullptr; }, 3.0f);
    d.Hold(0.3f);
}

namespace {

bool Wandering(Soul* s) {
    return s && s->gameObject()->activeInHierarchy() && !s->Ascending && !s->DontMove && s->nav;
}

// Boxes lying where the bot could not get at them, this game.
std::vector<Ref<MusicBox>> outOfReach;

// A music box in the hand: one left lying about (dropped in a faint, say) or the back hall's
// spawner's next; the spawner makes no more while three are about.
MusicBox* FetchMusicBox(Game& g) {
    Driver& d = g.d;
    PutDown(d);
    MusicboxSpawn* spawner = FindObjectOfType<MusicboxSpawn>();
    if (!spawner || !spawner->spawnPoint) d.Fail("the music boxes", "no spawner in the house");
    // The celebration's own box in the gallery is the epilogue's, not one to carry.
    EndingMuse* muse = FindObjectOfType<EndingMuse>(true);
    auto idle = [&] {
        MusicBox* best = nullptr;
        float nearest = 1e9f;
        for (MusicBox* b : FindObjectsOfType<MusicBox>()) {
            if (b->isPlay || b->destroy || b->TYPE == InteractionType::None) continue;
            if (std::any_of(outOfReach.begin(), outOfReach.end(), [b](const Ref<MusicBox>& r) { return r.get() == b; })) continue;
            if (muse && Flat(b->transform()->position() - muse->transform()->position()).magnitude() < 4.0f) continue;
            const Vector3 at = b->transform()->position();
            const float distance = Flat(at - d.Feet()).magnitude() + std::fabs(at.y - d.Feet().y) * 6.0f;
            if (distance < nearest) nearest = distance, best = b;
        }
        return best;
    };
    MusicBox* box = idle();
    if (!box) {
        Go(d, spawner->spawnPoint->position(), "to the music boxes", 0.25f, 1.3f);
        d.WaitFor("a music box", [&] { return (box = idle()) != nullptr; }, 10.0f);
    }
    const Ref<MusicBox> keep(box);
    try {
        GoAndUse(d, box, &Frame::grab, "take a music box", [&] { return !keep || d.fpc->heldObject() == box; }, 1.2f);
    } catch (const GameOver&) {
        throw;
    } catch (const std::runtime_error&) {
        // Left somewhere the bot cannot get at (behind a door it holds shut, say): the others.
        if (keep && Flat(keep->transform()->position() - spawner->spawnPoint->position()).magnitude() > 1.5f)
            outOfReach.emplace_back(box);
        throw;
    }
    if (!keep) d.Fail("take a music box", "it broke");
    return box;
}

// Carries a music box to `soul`, sets it playing beside it and photographs the soul it binds.
bool FreeWithMusicBox(Game& g, Soul* soul) {
    Driver& d = g.d;
    const Ref<Soul> keep(soul);
    MusicBox* box = FetchMusicBox(g);
    const Ref<MusicBox> held(box);
    // The soul wanders: walk at where it is now, again and again, until it is near.
    for (int i = 0; i < 8 && keep; ++i) {
        const Vector3 at = keep->GetPosition();
        if (Flat(at - d.Feet()).magnitude() < 3.0f && std::fabs(FloorOf(at.y) - FloorOf(d.Feet().y)) < 0.5f) break;
        Go(d, at, "to a soul", 0.25f, 2.5f);
    }
    if (!keep || !held || d.fpc->heldObject() != held.get()) return false;  // dropped in a faint
    // Used in the hand, the box starts playing and is let go.
    d.Press(&Frame::function);
    d.WaitFor("the box plays", [held] { return !held || held->isPlay; }, 3.0f);
    bool bound = false;
    doing = "waiting by the playing box";
    // A bound soul walks to the box; one that is not may be out of the box's reach, or fleeing.
    for (int i = 0; i < static_cast<int>(15.0f / replay_driver::kFrameTime); ++i) {
        if (!keep || !held || held->destroy) break;
        bound = keep->musicbox.get() == held.get();
        if (bound && Flat(keep->GetPosition() - held->transform()->position()).magnitude() < 1.6f) break;
        d.Step(Frame{});
    }
    if (!keep) return true;
    if (!bound) return false;
    return Photograph(g, keep.get());
}

// Every soul that wanders, nearest the music boxes first.
void FreeWanderingSouls(Game& g) {
    Driver& d = g.d;
    for (int attempts = 0; attempts < 24; ++attempts) {
        Soul* next = nullptr;
        float nearest = 1e9f;
        for (Soul* s : FindObjectsOfType<Soul>()) {
            if (!Wandering(s)) continue;
            const Vector3 at = s->GetPosition();
            const float distance = Flat(at - d.Feet()).magnitude() + std::fabs(at.y - d.Feet().y) * 6.0f;
            if (distance < nearest) nearest = distance, next = s;
        }
        if (!next) return;
        TopUpBattery(g, 40.0f);
        try {
            FreeWithMusicBox(g, next);
        } catch (const GameOver&) {
            throw;
        } catch (const std::runtime_error& e) {
            Log::Info("autoplay: a soul again after: {}", e.what());
            WaitInPlay(d, "back in play", 90.0f);
        }
    }
    d.Fail("the souls", "some would not be freed");
}

// Steps and looks until the held thing hangs over `top` (looking at the far side: the hand
// reaches out further than when looking down).
void HoldOver(Driver& d, Vector3 top) {
    d.Until("hold it over its place", [&](Frame& f) {
        const Vector3 hand = d.fpc->GrabPoint ? d.fpc->GrabPoint->position() : d.Feet();
        d.LookToward(top + Flat(top - d.Feet()).normalized() * 0.8f, f.look, true);
        const Vector3 off = Flat(top - hand);
        if (off.magnitude() < 0.3f) return true;
        const Vector3 fw = Flat(d.fpc->transform()->forward()).normalized();
        const Vector3 right(fw.z, 0, -fw.x);
        f.move = Vector2(Mathf::Clamp(Vector3::Dot(off, right) * 2.0f, -0.6f, 0.6f), Mathf::Clamp(Vector3::Dot(off, fw) * 2.0f, -0.6f, 0.6f));
        return false;
    }, 6.0f);
}

// The doll thrown into the back garden's well raises its soul.
void FreeWellSoul(Game& g) {
    Driver& d = g.d;
    Well* well = FindObjectOfType<Well>();
    if (!well || !well->_Soul || well->_Soul->Ascending) return;
    const Ref<Soul> soul = well->_Soul;
    PutDown(d);
    InteractionObjects* doll = nullptr;
    float nearest = 1e9f;
    for (InteractionObjects* o : FindObjectsOfType<InteractionObjects>()) {
        if (o->NAME != well->TargetObjectName) continue;
        const Vector3 at = o->GetPivotPosition();
        const float distance = Flat(at - well->transform()->position()).magnitude() + std::fabs(at.y) * 6.0f;
        if (distance < nearest) nearest = distance, doll = o;
    }
    if (!doll) d.Fail("the well", "no offering in the house");
    GoAndUse(d, doll, &Frame::grab, "take the offering", [&] { return d.fpc->heldObject() == doll; }, 1.0f);
    g.Mark("offering taken");
    Go(d, well->transform()->position(), "to the well", 0.25f, 1.6f);
    const Ref<InteractionObjects> offering(doll);
    const Vector3 top = well->transform()->position() + Vector3(0, 0.8f, 0);
    for (int i = 0; i < 5 && offering && soul && !soul->isEmpty; ++i) {
        if (d.fpc->heldObject() != doll) {
            GoAndUse(d, doll, &Frame::grab, "take the offering again", [&] { return d.fpc->heldObject() == doll; }, 1.0f);
            Go(d, well->transform()->position(), "to the well", 0.25f, 1.2f);
        }
        // The held thing over the well's mouth, then let go: it drops onto the water.
        HoldOver(d, top);
        d.Press(&Frame::grab);
        d.Hold(2.0f);
    }
    d.WaitFor("the well's soul rises", [soul] { return !soul || soul->isEmpty; }, 10.0f);
    d.Hold(2.5f);
    if (soul) Photograph(g, soul.get());
}

}  // namespace

void WaitMovable(Driver& d, const char* what, float timeout) {
    d.WaitFor(what, [] {
        GameManager* gm = GameManager::Instance.get();
        return gm && !gm->DontMove && !gm->FrozenGame;
    }, timeout);
}

// The outro's scene, the celebration in the gallery and the gate in the front yard back to the
// title.
void Ending(Game& g) {
    Driver& d = g.d;
    d.WaitFor("the outro", [] { return GameManager::Instance && GameManager::Instance->GetRemainSouls() <= 0; }, 20.0f);
    g.Mark("all souls freed");
    d.Hold(2.0f);
    WaitInPlay(d, "the outro ends", 120.0f);
    g.Mark("outro watched");
    // The keys, the locked rooms and the safe in the epilogue, with the ghosts gone: none of them
    // is needed to free the souls, and on the way there they only keep the player longer in the
    // ghost's house.
    Retry(g, "the keys and the safe", [&] { KeysAndSafe(g); });
    if (EndingMuse* muse = FindObjectOfType<EndingMuse>()) {
        const Ref<EndingMuse> keep(muse);
        GoAndUse(d, muse, &Frame::function, "greet the celebration", [keep] { return !keep || keep->stage > 0; }, 1.2f);
        d.WaitFor("the dance", [keep] { return !keep || keep->stage >= 4; }, 60.0f);
        d.Hold(3.0f);
        g.Mark("epilogue");
    }
    if (std::getenv("AUTOPLAY_TRACE")) {
        std::string way;
        for (const Vector3& c : NavWay({10.5f, 0.1f, 14.0f}, {10.5f, 0.1f, 10.0f})) way += fmt::format(" ({:.1f} {:.1f} {:.1f})", c.x, c.y, c.z);
        Log::Info("trace: side door way{}", way);
    }
    GoToTitleDoor* gate = FindObjectOfType<GoToTitleDoor>();
    if (!gate) d.Fail("the front gate", "not in the house");
    leaving = true;
    PutDown(d);
    WaitMovable(d, "the celebration ends", 90.0f);
    Go(d, gate->GetPivotPosition(), "to the front gate", 0.25f, 1.2f);
    if (std::getenv("AUTOPLAY_TRACE"))
        Log::Info("trace: at the gate: dont move {} frozen {} dead {} aimed {}", GameManager::Instance->DontMove, GameManager::Instance->FrozenGame,
                  PlayerEvent::instance->isDead, gate->gameObject()->layer());
    // The night outside the gate takes a while before the title loads.
    d.AimAt(gate, "aim at the front gate");
    for (int i = 0; i < 20 && playing; ++i) {
        // Pressed again now and then: a press can come while the controls still ignore it.
        d.Press(&Frame::function);
        for (int f = 0; f < 120 && playing; ++f) {
            Frame look;
            d.LookToward(gate->GetPivotPosition(), look.look, true);
            d.Step(look);
        }
    }
    if (playing) d.Fail("leave by the front gate", "the gate does not open");
    d.WaitFor("the title", [] { return FindObjectOfType<DifficultyButton>() != nullptr; }, 60.0f);
    g.Mark("back at the title");
}

// The tutorial's bedroom: the synopsis, the lens, the flash and the film into the box, the
// candle, the closed box carried to the goal door.
void TutorialRoom(Game& g) {
    Driver& d = g.d;
    d.WaitFor("the tutorial", [] { return FindObjectOfType<::Tutorial>() != nullptr; }, 30.0f);
    ::Tutorial* opening = FindObjectOfType<::Tutorial>();
    const Ref<::Tutorial> keep(opening);
    d.Hold(1.5f);
    d.Press(&Frame::function);
    d.WaitFor("wake up", [keep] { return !keep || keep->awake(); }, 30.0f);
    d.Hold(0.5f);
    g.Mark("tutorial: awake");
    ItemBox* box = FindObjectOfType<ItemBox>();
    GoalDoor* door = FindObjectOfType<GoalDoor>();
    GateFixture* candle = replay_driver::Named<GateFixture>("TutorialCandle");
    if (!box || !door || !candle) d.Fail("the tutorial room", "an object of the room is missing");
    // The room's plan, from the box's corner of the room (the bed and the desk stand between).
    const Vector3 o = box->transform()->position() - Vector3(2.4f, 0, 3.4f);
    auto at = [o](float x, float z) { return std::pair(o.x + x, o.z + z); };
    auto intoBox = [&](const char* name, std::initializer_list<std::pair<float, float>> way) {
        InteractionObjects* item = replay_driver::Named<InteractionObjects>(name);
        if (!item) d.Fail("the tutorial room", "a thing for the box is missing");
        for (auto [x, z] : way) d.WalkTo(x, z, name);
        Operate(d, item, &Frame::grab, "take a thing for the box", [&] { return d.fpc->heldObject() == item; });
        if (d.Feet().x > o.x + 3.0f) d.Walk({at(3.4f, 3.0f)}, name);  // round the foot of the bed
        const auto [sx, sz] = at(2.4f, 2.8f);
        d.WalkTo(sx, sz, name);
        d.LookAt(Vector3(sx, 1.2f, sz + 2.0f), name);
        const Ref<GameObject> held(item->gameObject());
        d.Press(&Frame::grab);
        d.WaitFor("into the box", [held] { return !held; }, 5.0f);
        d.Hold(0.3f);
    };
    intoBox("Lens", {at(1.0f, 3.7f)});
    intoBox("Flash", {at(1.2f, 2.6f)});
    intoBox("Film", {at(3.4f, 3.0f), at(3.6f, 1.0f)});
    d.WaitFor("the box closes", [box] { return box->completed; }, 10.0f);
    d.Hold(1.2f);
    g.Mark("tutorial: box filled");
    d.Walk({at(3.9f, 3.2f)}, "to the candle");
    Operate(d, candle, &Frame::function, "light the candle", [candle] { return candle->done; });
    d.Walk({at(3.3f, 3.4f)}, "to the box");
    Operate(d, box, &Frame::grab, "pick up the box", [&] { return d.fpc->heldObject() == box; });
    d.Walk({at(4.1f, 4.2f)}, "to the goal door");
    Operate(d, door, &Frame::function, "open the goal door", [door] { return door->activated; });
    d.WaitFor("through the goal door", [door] { return door->passed(); }, 20.0f);
    g.Mark("tutorial: goal door");
}

// The intro's steps asked for so far, heard from the start of the game. The world outlives the
// game (a run plays game after game in it), so the handlers come off again with the listener.
struct IntroSteps {
    std::shared_ptr<std::vector<int>> steps = std::make_shared<std::vector<int>>();
    std::shared_ptr<bool> ended = std::make_shared<bool>(false);
    IntroSteps() = default;
    IntroSteps(const IntroSteps&) = delete;
    IntroSteps& operator=(const IntroSteps&) = delete;
    ~IntroSteps() {
        if (!_events) return;
        _events->Action_IntroStep.Remove(_step);
        _events->Action_IntroEnd.Remove(_end);
    }
    void Listen() {
        _events = &FlowEvents::Get();
        _step = _events->Action_IntroStep.Add([steps = steps](int step) { steps->push_back(step); });
        _end = _events->Action_IntroEnd.Add([ended = ended] { *ended = true; });
    }

private:
    FlowEvents* _events = nullptr;
    ActionHandle _step = 0, _end = 0;
};

// The intro's steps through the mansion, from the gimbal in the yard to the cellar door.
void Intro(Game& g, const IntroSteps& heard) {
    Driver& d = g.d;
    const auto steps = heard.steps;
    const auto ended = heard.ended;
    auto reached = [steps](int step) { return std::find(steps->begin(), steps->end(), step) != steps->end(); };
    auto waitStep = [&](int step, const char* what, float timeout) { d.WaitFor(what, [&] { return reached(step); }, timeout); };
    waitStep(0, "the yard", 20.0f);
    WaitMovable(d, "in the yard");
    Gimbal* gimbal = FindObjectOfType<Gimbal>();
    MainDoor* mainDoor = FindObjectOfType<MainDoor>();
    if (!gimbal || !mainDoor) d.Fail("the intro", "an object of the intro is missing");
    GoAndUse(d, gimbal, &Frame::grab, "pick up the gimbal", [&] { return d.fpc->heldObject() == gimbal || reached(1); }, 1.0f);
    Go(d, {20.0f, 0, 10.6f}, "to the porch");
    Operate(d, mainDoor, &Frame::function, "try the main doors", [mainDoor] { return mainDoor->tryNum >= 1 && mainDoor->canTry; });
    Operate(d, mainDoor, &Frame::function, "try them again", [&] { return reached(2); });
    g.Mark("intro: main doors");
    const Vector3 walk[] = {{10.5f, 0, 11.0f}, {10.5f, 0, 13.4f}, {10.5f, 0, 16.4f}, {15.4f, 0, 17.0f},
                           {16.6f, 0, 19.0f}, {20.0f, 0, 21.2f}, {7.2f, 0, 23.5f}};
    for (size_t i = 0; i < std::size(walk); ++i) {
        const int step = static_cast<int>(i) + 3;
        // Each trigger is walked to once its step is live; the scripted beats between take the
        // controls for a while.
        WaitMovable(d, "the intro goes on", 60.0f);
        Go(d, walk[i], "along the intro", 0.4f);
        d.WaitFor("the intro's next step", [&] { return reached(step); }, 30.0f);
    }
    WaitMovable(d, "the corridor", 60.0f);
    Step9* latch = FindObjectOfType<Step9>();
    if (!latch) d.Fail("the cellar door", "its latch is not live");
    GoAndUse(d, latch, &Frame::function, "try the cellar door", [latch] { return latch->activation; }, 1.0f);
    d.WaitFor("the intro ends", [ended] { return *ended; }, 40.0f);
    g.Mark("intro: ended");
}

void Retry(Game& g, const char* name, const std::function<void()>& step, int tries) {
    for (int i = 1;; ++i) {
        try {
            step();
            return;
        } catch (const GameOver&) {
            throw;
        } catch (const std::runtime_error& e) {
            if (i >= tries) throw;
            Log::Info("autoplay: {} again after: {}", name, e.what());
            g.d.Hold(1.0f);
            WaitInPlay(g.d, "back in play", 90.0f);
        }
    }
}

void PlayGame(Driver& d, GameResult& result, const Options&) {
    d.WaitFor("the game scene", [&] {
        GameManager* gm = GameManager::Instance.get();
        return gm && (gm->GameStarted || result.tutorial) && PlayerEvent::instance &&
               PlayerEvent::instance->GetComponent<FirstPersonController>();
    }, 60.0f);
    d.fpc = PlayerEvent::instance->GetComponent<FirstPersonController>();
    playing = d.fpc;
    doors.clear();
    outOfReach.clear();
    batteriesOutOfReach.clear();
    leaving = false;
    current = &result;
    currentStart = Time::time;
    Game g{d, result, Time::time};
    g.Mark("game started");
    if (result.tutorial) {
        IntroSteps heard;
        heard.Listen();
        TutorialRoom(g);
        Intro(g, heard);
    }
    WaitInPlay(d, "in play");
    Retry(g, "the equipment", [&] { TakeEquipment(g, false); });
    Retry(g, "the library", [&] { LibraryTrial(g); });
    Retry(g, "the wire boxes", [&] { WireBoxes(g); });
    Retry(g, "the souls", [&] { FreeWanderingSouls(g); });
    // Until none is left: a soul that fled, a picture that missed, the well's soul bound but not
    // yet freed.
    auto left = [] { return GameManager::Instance ? GameManager::Instance->GetRemainSouls() : 0; };
    for (int round = 0; round < 4 && left() > 0; ++round) {
        if (round > 0) Retry(g, "the wire boxes", [&] { WireBoxes(g); });
        Retry(g, "the well", [&] { FreeWellSoul(g); });
        Retry(g, "the souls", [&] { FreeWanderingSouls(g); });
        for (Soul* s : FindObjectsOfType<Soul>())
            if (s->isEmpty && !s->Ascending && left() > 0) {
                const Ref<Soul> bound(s);
                Retry(g, "a bound soul", [&] {
                    if (bound && !bound->Ascending) {
                        Go(d, bound->GetPosition(), "to a bound soul", 0.25f, 2.0f);
                        Photograph(g, bound.get());
                    }
                });
            }
    }
    Ending(g);
    current = nullptr;
}

void CheckPlayer(Driver& d) {
    if (current && playing) {
        if (GameManager* gm = GameManager::Instance.get()) {
            current->chancesLeft = gm->RemainChance();
            const int deaths = kStartingChances - gm->RemainChance();
            if (deaths > current->deaths) {
                Log::Info("autoplay: caught while {} (ghost {:.1f} m away{})", doing, ghostDistance, fleeing ? ", fleeing" : "");
                for (const std::string& moment : lastMoments) Log::Info("autoplay:   {}", moment);
            }
            current->deaths = deaths;
        }
        current->gameSeconds = Time::time - currentStart;
        // A game that goes round in circles this long will not end.
        if (current->gameSeconds > kGameTimeout && !leaving) throw GameOver("the game took more than an hour of game time");
    }
    if (!d.fpc) return;
    if (!playing && leaving) {
        d.fpc = nullptr;
        return;
    }
    if (!playing) {
        d.fpc = nullptr;
        throw PlayerGone("the game ended before its plan: the player is gone");
    }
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
            if (ghost->nav)
                ghosts += fmt::format(" [dest ({:.1f} {:.1f} {:.1f}) rem {:.2f} stop {:.2f} status {} stopped {} speed {:.2f}]", ghost->nav->destination().x,
                                      ghost->nav->destination().y, ghost->nav->destination().z, ghost->nav->remainingDistance(),
                                      ghost->nav->stoppingDistance, static_cast<int>(ghost->nav->pathStatus()), ghost->nav->isStopped(),
                                      ghost->nav->velocity().magnitude());
        }
        for (GhostBlack* black : FindObjectsOfType<GhostBlack>()) {
            const Vector3 p = black->transform()->position();
            ghosts += fmt::format(" black ({:.1f} {:.1f} {:.1f}) state {} lit {}", p.x, p.y, p.z, static_cast<int>(black->state()), black->Lit());
        }
        if (d.frame % 300 == 0)
            for (Soul* soul : Live<Soul>()) {
                const Vector3 at = soul->GetPosition();
                Log::Info("trace soul {} ({:.1f} {:.1f} {:.1f}) state {} target ({:.1f} {:.1f} {:.1f}) remaining {:.4f}", soul->gameObject()->name(),
                          at.x, at.y, at.z, static_cast<int>(soul->state()), soul->target.x, soul->target.y, soul->target.z,
                          soul->nav ? soul->nav->remainingDistance() : -1.0f);
            }
        const Vector3 p = d.Feet();
        GameObject* held = d.fpc->heldObject() ? d.fpc->heldObject()->gameObject() : nullptr;
        Log::Info("trace {}: feet ({:.1f} {:.1f} {:.1f}) breath {} held {}{}", d.frame, p.x, p.y, p.z, pe->GetHoldOnBreath(),
                  held ? held->name() : "-", ghosts);
    }
    // The ghost sees along a clear line from its eyes to the chest, on its floor, within its
    // range and cone: a held breath hides the player from that test.
    ghostDistance = 1e9f;
    ghostAfter = false;
    const std::vector<Ghost*> ghosts = Live<Ghost>();
    if (d.frame % 30 == 0 && !ghosts.empty()) {
        const Vector3 p = d.Feet(), g = ghosts.front()->transform()->position();
        lastMoments.push_back(fmt::format("{:.1f} s: feet ({:.1f} {:.1f} {:.1f}) ghost ({:.1f} {:.1f} {:.1f}) pursuit {} breath {} can {} {}{}",
                                          Time::time - currentStart, p.x, p.y, p.z, g.x, g.y, g.z, static_cast<int>(ghosts.front()->pursuit()),
                                          pe->GetHoldOnBreath(), pe->CanHoldOnBreath, doing, fleeing ? " fleeing" : ""));
        if (lastMoments.size() > 16) lastMoments.erase(lastMoments.begin());
    }
    // The black ghost, out and in reach of the beam with nothing between: the light held on it
    // until it burns away (its calls bring the other ghost to the player).
    if (GhostBlack::activation && !GameFrozen() && !CameraUp())
        for (GhostBlack* black : Live<GhostBlack>()) {
            if (black->state() != GhostBlack::State::Active) continue;
            const Vector3 body = (black->go_Body ? black->go_Body->transform()->position() : black->transform()->position()) +
                                 Vector3(0, 1.0f, 0);
            const Vector3 eye = d.fpc->CameraRoot->position();
            if (Vector3::Distance(body, eye) > 9.0f) continue;
            if (Physics::Linecast(eye, body, 1, QueryTriggerInteraction::Ignore)) continue;
            d.LookToward(body, f.look, true);
            f.move = Vector2(0, 0);
            f.flash = (d.frame % 30) == 0;
            break;
        }
    for (Ghost* ghost : ghosts) {
        const Vector3 me = ghost->transform()->position(), them = pe->GetPosition();
        if (std::fabs(me.y - them.y) > 1.3f) continue;
        const float distance = Vector3::Distance(me, them);
        if (distance < ghostDistance) {
            ghostDistance = distance;
            ghostAfter = ghost->pursuit() == Ghost::Pursuit::Player || ghost->pursuit() == Ghost::Pursuit::LocalSound;
        }
        // Within earshot of a walk: the breath held, which walks silently. The bot keeps moving
        // then: standing still makes the faintest noise, enough for a ghost at arm's length to
        // come and wait there until the breath gives out.
        const float earshot = kWalkNoise * DataSet::Instance().GameDifficulty.SoundSensitivity + 1.0f;
        if (distance < std::min(kGhostHide, earshot) && !GameFrozen()) f.breath = true;
        if (distance < kGhostTooNear && !GameFrozen()) {
            // Out of its way, backwards from it in the player's own frame.
            const Vector3 away = Flat(them - me).normalized();
            const Vector3 fw = Flat(d.fpc->transform()->forward()).normalized();
            const Vector3 right(fw.z, 0, -fw.x);
            f.move = Vector2(Vector3::Dot(away, right), Vector3::Dot(away, fw)) * 0.6f;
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

void VisitSettings(Driver& d) {
    d.WaitFor("the title", [] { return FindObjectOfType<DifficultyButton>() != nullptr; }, 60.0f);
    d.Hold(1.0f);
    // A page is open when it shows (active objects only are found by name).
    auto shown = [](const char* page) { return replay_driver::Named<RectTransform>(page) != nullptr; };
    Click(d, "Settings", "open the settings");
    for (const auto& [tab, page] : {std::pair("TabGraphics", "GraphicsPage"), std::pair("TabSound", "SoundPage"),
                                    std::pair("TabControls", "ControlsPage")}) {
        Click(d, tab, "open a settings page");
        d.WaitFor("the settings page shows", [&, page = page] { return shown(page); }, 5.0f);
    }
    Click(d, "Settings", "close the settings");
    d.WaitFor("the settings close", [&] { return !shown("GraphicsPage") && !shown("SoundPage") && !shown("ControlsPage"); }, 5.0f);
}

}  // namespace autoplay
