// The hunters' and the souls' share of a frame.
//
// BM_HouseSimulation: one whole frame of the game world in a house of forty rooms on two
// floors (4 x 5 rooms of 5 m on each, stairs in the first room), made by the house builder from
// a description generated below: the ghost hunting (it never catches the player here, so the
// hunt goes on), the black ghost in its active phase walking at the player, seven souls
// wandering, three music boxes playing (one soul bound to each), both detectors out and the
// player walking from room to room with the keyboard. Argument: the one system left out (0 none,
// 7 all of them: the house, its managers, the HUD and the player standing), so that each
// system's share is the whole frame less the frame without it.
//
// BM_PeerHouseWorkload: a fixed workload any engine can run, navigation and agents only. A
// one-floor house of 8 x 5 rooms of 5 m (walls 0.2 m thick and 3 m high, a 1.4 m doorway in
// the middle of every interior wall). At frame f (1/60 s each) the player stands at
// x = 2.5 + 17.5 (1 + sin 0.01 f), z = 12.5 + 10 sin 0.013 f; two hunters plan a new path to
// the player every frame and walk it at 3.5 m/s; seven souls walk at 1.5 m/s to a random room
// centre (seeded) and pick a new one on arrival; and the walking distance from the player to
// each soul is measured every frame. One iteration is one frame. Agents are 0.3 m in radius
// so that the 1.4 m doorways stay open on the navmesh. The frame is the world's whole frame,
// and the world holds nothing but the agents.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "core/DataSet.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Random.h"
#include "engine/input/InputSystem.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"
#include "flow/EventManager.h"
#include "ghosts/Ghost.h"
#include "ghosts/GhostBlack.h"
#include "ghosts/GhostMeter.h"
#include "ghosts/MusicBox.h"
#include "ghosts/Soul.h"
#include "player/FirstPersonController.h"
#include "player/PlayerEvent.h"
#include "tools/house/House.h"

namespace exposure {
namespace {

constexpr int kColumns = 8, kRows = 5, kSouls = 7, kHunters = 2;
constexpr float kRoom = 5.0f, kWall = 0.2f, kHeight = 3.0f, kDoor = 1.4f, kFrame = 1.0f / 60.0f;
constexpr float kHunterSpeed = 3.5f, kSoulSpeed = 1.5f, kArrived = 0.3f;

// Walls along z at x = `x` (or along x at z = `x` when `alongX`), with a doorway in the
// middle of every room's side when `doors`.
void Wall(NavMeshBuildInput& in, float at, int rooms, bool alongX, bool doors) {
    auto box = [&](float from, float to) {
        if (to <= from) return;
        const float mid = (from + to) / 2, len = to - from;
        if (alongX) in.AddBox(Vector3(mid, kHeight / 2, at), Vector3(len, kHeight, kWall));
        else in.AddBox(Vector3(at, kHeight / 2, mid), Vector3(kWall, kHeight, len));
    };
    for (int i = 0; i < rooms; ++i) {
        const float a = i * kRoom, b = a + kRoom, c = a + kRoom / 2;
        if (doors) {
            box(a, c - kDoor / 2);
            box(c + kDoor / 2, b);
        } else {
            box(a, b);
        }
    }
}

NavMeshBuildInput PeerHouse() {
    NavMeshBuildInput in;
    const float w = kColumns * kRoom, d = kRows * kRoom;
    in.AddBox(Vector3(w / 2, -0.1f, d / 2), Vector3(w, 0.2f, d));
    for (int i = 0; i <= kColumns; ++i) Wall(in, i * kRoom, kRows, false, i > 0 && i < kColumns);
    for (int i = 0; i <= kRows; ++i) Wall(in, i * kRoom, kColumns, true, i > 0 && i < kRows);
    return in;
}

Vector3 RoomCentre(int index) { return Vector3((index % kColumns) * kRoom + kRoom / 2, 0, (index / kColumns) * kRoom + kRoom / 2); }

Vector3 PlayerAt(int64_t f) {
    const float t = static_cast<float>(f);
    return Vector3(2.5f + 17.5f * (1 + std::sin(0.01f * t)), 0, 12.5f + 10 * std::sin(0.013f * t));
}

struct PeerHouseRun {
    std::unique_ptr<World> world;
    std::vector<NavMeshAgent*> hunters, souls;
    std::mt19937 rng{16};
    std::uniform_int_distribution<int> room{0, kColumns * kRows - 1};
    NavMeshPath path;
    int64_t frame = 0;
    double walked = 0;  // sum of the measured walking distances
    int64_t unreachable = 0;

    PeerHouseRun() {
        Log::SetConsole(false);
        world = std::make_unique<World>();
        NavMeshBuildSettings settings = NavMesh::settings();
        settings.agentRadius = 0.3f;
        NavMesh::Build(PeerHouse(), settings);
        const Vector3 hunterStarts[kHunters] = {RoomCentre(kColumns * (kRows - 1)), RoomCentre(kColumns - 1)};
        for (const Vector3& p : hunterStarts) hunters.push_back(Agent("Hunter", p, kHunterSpeed));
        for (int i = 0; i < kSouls; ++i) {
            NavMeshAgent* s = Agent("Soul", RoomCentre(room(rng)), kSoulSpeed);
            s->SetDestination(RoomCentre(room(rng)));
            souls.push_back(s);
        }
    }
    NavMeshAgent* Agent(const char* name, Vector3 at, float speed) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        auto* a = go->AddComponent<NavMeshAgent>();
        a->radius = 0.3f;
        a->speed = speed;
        a->acceleration = 20;
        a->angularSpeed = 720;
        a->Warp(at);
        return a;
    }

    void Frame() {
        const Vector3 player = PlayerAt(frame++);
        for (NavMeshAgent* h : hunters) h->SetDestination(player);
        for (NavMeshAgent* s : souls) {
            if (s->remainingDistance() <= kArrived) s->SetDestination(RoomCentre(room(rng)));
            if (NavMesh::CalculatePath(player, s->transform()->position(), NavMesh::AllAreas, path)) walked += path.Length();
            else ++unreachable;
        }
        world->Step(kFrame);  // the world holds nothing but the agents
    }
};

void BM_PeerHouseWorkload(benchmark::State& state) {
    PeerHouseRun run;
    for (int i = 0; i < 60; ++i) run.Frame();  // everyone under way
    run.walked = 0;
    run.unreachable = 0;
    const int64_t first = run.frame;
    for (auto _ : state) run.Frame();
    const double frames = static_cast<double>(run.frame - first);
    state.counters["meanSoulDistance"] = frames > 0 ? run.walked / (frames * kSouls) : 0;
    state.counters["unreachable"] = static_cast<double>(run.unreachable);
    state.counters["polygons"] = NavMesh::polygonCount();
}
BENCHMARK(BM_PeerHouseWorkload)->Unit(benchmark::kMicrosecond)->Iterations(6000)->Repetitions(5)->ReportAggregatesOnly(true);

// ---- the whole house -----------------------------------------------------------------

constexpr int kHouseColumns = 4, kHouseRows = 5, kHouseSouls = 7;
constexpr const char* kHouseName = "HouseBench";

std::string RoomName(const char* floor, int column, int row) { return std::string(floor) + std::to_string(column) + std::to_string(row); }
Vector3 HouseRoomCentre(int column, int row, float y = 0) { return Vector3(column * kRoom + kRoom / 2, y, row * kRoom + kRoom / 2); }

// Forty rooms of 5 m, a door in the middle of every inner wall, the stairs in the south-west
// room; every room is an area of its own and "Inside" joins them all.
nlohmann::json HouseDescription() {
    using nlohmann::json;
    json rooms = json::array(), areas = json::array();
    for (const char* floor : {"G", "U"}) {
        for (int row = 0; row < kHouseRows; ++row) {
            for (int column = 0; column < kHouseColumns; ++column) {
                const std::string name = RoomName(floor, column, row);
                json openings = json::array();
                if (column + 1 < kHouseColumns) openings.push_back({{"side", "east"}, {"at", kRoom / 2}});
                if (row + 1 < kHouseRows) openings.push_back({{"side", "north"}, {"at", kRoom / 2}});
                json room = {{"name", name}, {"floor", floor[0] == 'G' ? "Ground" : "Upper"}, {"rect", {column * kRoom, row * kRoom, kRoom, kRoom}},
                             {"area", name}, {"openings", openings}, {"furniture", json::array()}};
                if (name == RoomName("G", kHouseColumns - 1, kHouseRows - 1))
                    room["furniture"].push_back({{"template", "Ghost"}, {"id", "ghost"}, {"at", {2.5, 0, 2.5}}});
                if (name == RoomName("U", kHouseColumns - 1, kHouseRows - 1))
                    room["furniture"].push_back({{"template", "GhostBlack"}, {"id", "ghostBlack"}, {"at", {2.5, 0, 2.5}}, {"active", false}});
                rooms.push_back(room);
                areas.push_back(name);
            }
        }
    }
    const std::string spawnRoom = RoomName("G", 1, 2);
    return {{"floors", {{{"name", "Ground"}, {"height", 3.0}}, {{"name", "Upper"}, {"height", 3.0}}}},
            {"rooms", rooms},
            {"stairs", {{{"name", "Stairs"}, {"from", "Ground"}, {"to", "Upper"}, {"rect", {1.0, 0.4, 1.6, 4.2}}, {"up", "north"}}}},
            {"spawn", {{"room", spawnRoom}, {"at", {2.5, 0, 2.5}}, {"yaw", 0}, {"template", "Player"}}},
            {"respawn", {{"room", spawnRoom}, {"at", {2.5, 0, 2.5}}, {"yaw", 0}}},
            {"templates",
             {{{"template", "GameSystems"}, {"overrides", {{{"type", "EventManager"}, {"child", "EventManager"}, {"GhostWrap", "ghost"}}}}},
              {{"template", "AudioManager"}},
              {{"template", "HUD"}},
              {{"template", "EffectManager"}},
              {{"template", "MapManager"},
               {"overrides", {{{"type", "MapManager"}, {"areas", "Areas"}, {"locations", {{{"Name", "Inside"}, {"Areas", areas}}}}}}}},
              {{"template", "GhostWake"}, {"overrides", {{{"type", "GhostWake"}, {"spawn", "ghost"}, {"delay", 0.1}, {"noticeKey", ""}}}}}}}};
}

// Builds the house once into a generated-content folder of the benchmark's own, which sees the
// build's sounds and pictures through links, so the build's scene list is left alone.
void BuildHouseOnce() {
    static bool built = false;
    if (built) return;
    built = true;
    namespace fs = std::filesystem;
    const fs::path real = Paths::GeneratedRoot();
    const fs::path root = fs::temp_directory_path() / ("exposure-house-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    for (const auto& entry : fs::directory_iterator(real))
        if (entry.path().filename() != "scenes" && entry.path().filename() != "meshes") fs::create_directory_symlink(entry.path(), root / entry.path().filename());
    house::Write(house::Build(HouseDescription().dump(), std::string(kHouseName) + ".json", {.contentRoot = Paths::ContentRoot()}), root);
    Paths::SetGeneratedRoot(root);
    std::atexit([] { std::error_code ec; fs::remove_all(fs::temp_directory_path() / ("exposure-house-bench-" + std::to_string(::getpid())), ec); });
}

enum class LeftOut { None, Ghost, BlackGhost, Souls, MusicBoxes, Detectors, Walking, Everything };

// The player's round: room centres on the ground floor, each reached through the doors.
const std::vector<Vector3>& Round() {
    static const std::vector<Vector3> round = {HouseRoomCentre(1, 2), HouseRoomCentre(3, 2), HouseRoomCentre(3, 4), HouseRoomCentre(0, 4),
                                               HouseRoomCentre(0, 1), HouseRoomCentre(2, 0)};
    return round;
}

struct HouseSimulationRun {
    std::unique_ptr<World> world;
    FirstPersonController* fpc = nullptr;
    InputSystem* input = nullptr;
    std::vector<Soul*> souls;
    std::vector<Ref<MusicBox>> boxes;
    GhostBlack* black = nullptr;
    LeftOut out;
    size_t leg = 0;
    NavMeshPath path;
    int64_t frame = 0;
    int detectors = 0;  // out and working

    explicit HouseSimulationRun(LeftOut leftOut) : out(leftOut) {
        Log::SetConsole(false);
        BuildHouseOnce();
        DataSet::ResetForTests();
        Random::InitState(16);
        WorldOptions o;
        o.headless = true;
        world = std::make_unique<World>(o);
        world->LoadSceneNow(kHouseName);
        world->Run(30);  // started; the ghost has woken
        fpc = PlayerEvent::instance ? PlayerEvent::instance->GetComponent<FirstPersonController>() : nullptr;
        input = &world->GetSubsystem<InputSystem>();
        EventManager* hub = EventManager::instance.get();
        Ghost* ghost = FindObjectOfType<Ghost>(true);
        black = FindObjectOfType<GhostBlack>(true);
        if (!fpc || !hub || !ghost || !black) return;
        ghost->chaseDeadRange = 0.0f;  // it hunts but never ends the run
        if (!Has(LeftOut::Ghost)) hub->GhostWrap->SetActive(false);
        if (Has(LeftOut::BlackGhost)) {
            // Woken with a phase of a few milliseconds, it is out at once and stays out (no beam).
            DataSet::Instance().GameDifficulty.GhostBlackCycleTime = 0.01f;
            black->gameObject()->SetActive(true);
        }

        GameObject* group = GameObject::Create("Souls");
        hub->SoulWrap = group;
        auto soulTemplate = Resources::Load("Prefabs/Soul");
        for (int i = 0; soulTemplate && i < kHouseSouls; ++i) {
            // Five on the ground floor, two upstairs.
            const Vector3 at = HouseRoomCentre((i * 3) % kHouseColumns, (i * 2 + 1) % kHouseRows, i < 5 ? 0.0f : 3.3f);
            GameObject* go = Instantiate(*soulTemplate, group->transform());
            go->transform()->SetPosition(at);
            Soul* soul = go->GetComponent<Soul>();
            if (soul && soul->nav) soul->nav->Warp(at);
            if (soul) souls.push_back(soul);
        }
        if (!Has(LeftOut::Souls)) group->SetActive(false);
        world->Run(2);
        if (Has(LeftOut::MusicBoxes)) {
            auto boxTemplate = Resources::Load("Prefabs/MusicBox");
            // Beside the souls of the ground floor's west half, furthest from where the ghost wakes.
            for (int i : {0, 2, 3}) {
                if (!boxTemplate) break;
                GameObject* go = Instantiate(*boxTemplate);
                go->transform()->SetPosition(souls[static_cast<size_t>(i)]->transform()->position() + Vector3(1.5f, 0.3f, 0));
                if (auto* box = go->GetComponent<MusicBox>()) boxes.push_back(Ref<MusicBox>(box));
            }
            world->Run(2);
            for (const Ref<MusicBox>& box : boxes) box->Func();
        }
        if (Has(LeftOut::Detectors)) {
            // Both out at once, which the hand's slots never allow, so each is taken out by hand.
            GhostMeter* meter = FindObjectOfType<GhostMeter>(true);
            GhostCrystalBall* ball = FindObjectOfType<GhostCrystalBall>(true);
            for (GhostDetector* detector : {static_cast<GhostDetector*>(meter), static_cast<GhostDetector*>(ball)}) {
                if (!detector) continue;
                detector->gameObject()->SetActive(true);
                detectors += detector->GrabOn(detector->transform()->parent()) ? 1 : 0;
            }
        }
        if (Has(LeftOut::Walking)) input->KeyDown("W");
    }
    bool Has(LeftOut system) const { return out != system && out != LeftOut::Everything; }
    bool ready() const { return fpc && black && souls.size() == kHouseSouls; }

    // Turns the player along the path to the round's next room, re-planned twice a second.
    void Steer() {
        const Vector3 at = PlayerEvent::instance->GetPosition();
        Vector3 goal = Round()[leg];
        if (Vector3::Distance(Vector3(at.x, 0, at.z), goal) < 1.0f) {
            leg = (leg + 1) % Round().size();
            goal = Round()[leg];
            path = NavMeshPath();
        }
        if (frame % 30 == 0 || path.corners().size() < 2) NavMesh::CalculatePath(at, goal, NavMesh::AllAreas, path);
        const std::vector<Vector3>& corners = path.corners();
        if (corners.size() < 2) return;
        Vector3 next = corners[1];
        for (size_t i = 1; i < corners.size(); ++i) {
            next = corners[i];
            if (Vector3::Distance(Vector3(at.x, 0, at.z), Vector3(next.x, 0, next.z)) > 0.5f) break;
        }
        fpc->SetCameraView(Vector2(0, std::atan2(next.x - at.x, next.z - at.z) * Mathf::Rad2Deg));
    }
    void Frame() {
        if (Has(LeftOut::Walking)) Steer();
        world->Step(kFrame);
        ++frame;
    }
    int Playing() const {
        int n = 0;
        for (const Ref<MusicBox>& box : boxes) n += box && box->isPlay && !box->destroy;
        return n;
    }
    int Bound() const {
        int n = 0;
        for (Soul* soul : souls) n += soul->musicbox ? 1 : 0;
        return n;
    }
};

void BM_HouseSimulation(benchmark::State& state) {
    HouseSimulationRun run(static_cast<LeftOut>(state.range(0)));
    if (!run.ready()) {
        state.SkipWithError("the house did not load whole");
        return;
    }
    for (int i = 0; i < 60; ++i) run.Frame();  // everyone under way
    std::vector<double> frames;
    frames.reserve(static_cast<size_t>(state.max_iterations));
    Vector3 last = PlayerEvent::instance->GetPosition();
    double walked = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        run.Frame();
        frames.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        const Vector3 now = PlayerEvent::instance->GetPosition();
        walked += Vector3::Distance(last, now);
        last = now;
    }
    std::nth_element(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(frames.size() / 2), frames.end());
    state.counters["frameMedianUs"] = frames.empty() ? 0 : frames[frames.size() / 2];
    state.counters["blackActive"] = run.black->state() == GhostBlack::State::Active ? 1 : 0;
    state.counters["boundSouls"] = run.Bound();
    state.counters["playingBoxes"] = run.Playing();
    state.counters["detectors"] = run.detectors;
    state.counters["walkedM"] = walked;
    state.counters["playerAlive"] = PlayerEvent::instance->isDead ? 0 : 1;
}
// 900 frames (15 s) a run: the boxes play 20 s, so all three play throughout.
BENCHMARK(BM_HouseSimulation)
    ->ArgName("leftOut")
    ->DenseRange(0, static_cast<int>(LeftOut::Everything))
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(900)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace exposure

BENCHMARK_MAIN();
