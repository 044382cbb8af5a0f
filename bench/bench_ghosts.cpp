// The hunters' and the souls' share of a frame.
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

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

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

}  // namespace
}  // namespace exposure

BENCHMARK_MAIN();
