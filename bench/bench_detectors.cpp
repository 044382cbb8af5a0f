// The detectors' share of a frame. BM_NearestSoulByPath: the crystal ball's search for the soul
// nearest by walking distance among seven souls spread over a one-floor house of 4 x 3 rooms of
// 5 m with a doorway in every inner wall, the ball moving through the rooms: the seven path
// queries and the choice, as one reading (the ball takes one every 0.1 s).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/scene/World.h"
#include "ghosts/GhostMeter.h"

namespace exposure {
namespace {

constexpr int kCols = 4, kRows = 3, kSouls = 7;
constexpr float kRoom = 5.0f, kStorey = 3.0f, kWall = 0.2f, kDoor = 1.8f;

// A wall of `length` along u from `start`, with a doorway in its middle when `door`.
void Wall(NavMeshBuildInput& in, Vector3 start, Vector3 u, float length, bool door) {
    const Vector3 size_u = u * length;
    const Vector3 thick = Vector3(1, 0, 1) - u;  // the other horizontal axis
    auto box = [&](float from, float to) {
        Vector3 c = start + u * ((from + to) * 0.5f) + Vector3(0, kStorey * 0.5f, 0);
        in.AddBox(c, u * (to - from) + thick * kWall + Vector3(0, kStorey, 0));
    };
    if (!door) {
        box(0, size_u.magnitude());
        return;
    }
    const float a = (length - kDoor) * 0.5f;
    box(0, a);
    box(length - a, length);
}

NavMeshBuildInput MakeHouse() {
    NavMeshBuildInput in;
    in.AddBox({kCols * kRoom * 0.5f, -0.5f, kRows * kRoom * 0.5f}, {kCols * kRoom, 1, kRows * kRoom});
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            Wall(in, {c * kRoom, 0, r * kRoom}, Vector3::right(), kRoom, r > 0 && r < kRows);
    for (int c = 0; c <= kCols; ++c)
        for (int r = 0; r < kRows; ++r)
            Wall(in, {c * kRoom, 0, r * kRoom}, Vector3::forward(), kRoom, c > 0 && c < kCols);
    return in;
}

struct Fixture {
    std::unique_ptr<World> world;
    std::vector<Collider*> souls;
    std::vector<Vector3> ballAt;

    Fixture() {
        Log::SetConsole(false);
        world = std::make_unique<World>();
        NavMesh::Build(MakeHouse());
        Random::InitState(11);
        auto roomCentre = [](int i) {
            return Vector3((static_cast<float>(i % kCols) + 0.5f) * kRoom, 0.8f,
                           (static_cast<float>((i / kCols) % kRows) + 0.5f) * kRoom);
        };
        for (int i = 0; i < kSouls; ++i) {
            auto* go = GameObject::Create("Soul");
            go->transform()->SetPosition(roomCentre(i * 5 + 1) + Vector3(Random::Range(-1.5f, 1.5f), 0, Random::Range(-1.5f, 1.5f)));
            souls.push_back(go->AddComponent<SphereCollider>());
        }
        for (int i = 0; i < 64; ++i)
            ballAt.push_back(roomCentre(i) + Vector3(Random::Range(-2.0f, 2.0f), 0.4f, Random::Range(-2.0f, 2.0f)));
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void BM_NearestSoulByPath(benchmark::State& state) {
    Fixture& f = F();
    size_t i = 0;
    int kept = 0;
    for (auto _ : state) {
        float walked = 0.0f;
        // Range 30: every soul of the house is a candidate, the worst case of a reading.
        Collider* nearest = GhostCrystalBall::NearestByPath(f.souls, f.ballAt[i++ % f.ballAt.size()], 30.0f, walked);
        kept += nearest != nullptr;
        benchmark::DoNotOptimize(walked);
    }
    state.counters["kept"] = static_cast<double>(kept) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NearestSoulByPath)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace exposure

BENCHMARK_MAIN();
