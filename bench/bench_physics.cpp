// Physics and navigation costs on a generated house: two floors of 5 x 4 rooms (6 m square,
// doorways in every inner wall), a stair well, about 10,000 triangles in one static mesh.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/RawDetour.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RawBullet.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace exposure {
namespace {

// Generates a house as one triangle mesh, hands the same geometry to a static mesh collider and to
// the navmesh, and times ray casts, path queries, navmesh builds and character moves on it. The
// benchmarks share one Fixture through F(), so the player's position and the current navmesh carry
// over from one run to the next. Rays and path ends are picked by index arithmetic from a seeded
// list of points, which gives the engine's calls and their raw counterparts the same inputs in the
// same order.
constexpr int kCols = 5, kRows = 4;
constexpr float kRoom = 6.0f, kStorey = 3.0f, kWall = 0.2f, kDoor = 1.2f, kTile = 0.6f;

struct House {
    NavMeshBuildInput mesh;
    void Quad(Vector3 o, Vector3 u, Vector3 v) {
        // The corners go round from o by way of u, so the face normal is u cross v. The floor
        // passes +z and then +x, which gives +y; swapping the two would turn the tiles face down.
        mesh.AddTriangles({o, o + u, o + u + v, o + v}, {0, 1, 2, 0, 2, 3}, 0);
    }
    void Box(Vector3 c, Vector3 s) { mesh.AddBox(c, s, 0); }
};

// The upper room (0, 0) gets no floor tiles, which leaves the stairs below it uncovered.
bool IsStairWell(int floor, int c, int r) { return floor == 1 && c == 0 && r == 0; }

House MakeHouse() {
    House h;
    for (int floor = 0; floor < 2; ++floor) {
        float y = floor * kStorey;
        for (int c = 0; c < kCols; ++c)
            for (int r = 0; r < kRows; ++r) {
                if (IsStairWell(floor, c, r)) continue;
                // The cast truncates, so kTile has to divide kRoom or a strip of floor goes
                // missing. Here n is 10: 100 tiles or 200 triangles a room, 7,800 for the 39 tiled
                // rooms.
                int n = static_cast<int>(kRoom / kTile);
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j)
                        h.Quad({c * kRoom + i * kTile, y, r * kRoom + j * kTile}, {0, 0, kTile}, {kTile, 0, 0});
            }
        // Walls along x (constant z), with a doorway in each inner room side.
        for (int r = 0; r <= kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                float z = r * kRoom, x0 = c * kRoom, mid = x0 + kRoom * 0.5f;
                bool door = r > 0 && r < kRows;
                if (!door) {
                    h.Box({mid, y + kStorey * 0.5f, z}, {kRoom, kStorey, kWall});
                    continue;
                }
                // Length of wall on either side of the doorway: (6 - 1.2) / 2 = 2.4, so the pieces
                // cover 0 to 2.4 and 3.6 to 6 of the room's side. The lintel fills the top 0.8 m,
                // leaving an opening 2.2 m high.
                float a = (kRoom - kDoor) * 0.5f;
                h.Box({x0 + a * 0.5f, y + kStorey * 0.5f, z}, {a, kStorey, kWall});
                h.Box({x0 + kRoom - a * 0.5f, y + kStorey * 0.5f, z}, {a, kStorey, kWall});
                h.Box({mid, y + kStorey - 0.4f, z}, {kDoor, 0.8f, kWall});  // lintel
            }
        // Walls along z (constant x).
        for (int c = 0; c <= kCols; ++c)
            for (int r = 0; r < kRows; ++r) {
                float x = c * kRoom, z0 = r * kRoom, mid = z0 + kRoom * 0.5f;
                bool door = c > 0 && c < kCols;
                if (!door) {
                    h.Box({x, y + kStorey * 0.5f, mid}, {kWall, kStorey, kRoom});
                    continue;
                }
                float a = (kRoom - kDoor) * 0.5f;
                h.Box({x, y + kStorey * 0.5f, z0 + a * 0.5f}, {kWall, kStorey, a});
                h.Box({x, y + kStorey * 0.5f, z0 + kRoom - a * 0.5f}, {kWall, kStorey, a});
                h.Box({x, y + kStorey - 0.4f, mid}, {kWall, 0.8f, kDoor});
            }
    }
    // Stairs in room (0, 0) up to the well above it: 15 steps of 0.2 m along +z.
    for (int i = 0; i < 15; ++i) {
        // Each step is a solid block standing on the ground, so its height equals its top: 0.2 m
        // for the first, 3.0 m for the fifteenth.
        float top = 0.2f * static_cast<float>(i + 1);
        h.Box({1.5f, top * 0.5f, 0.6f + 0.3f * static_cast<float>(i) + 0.15f}, {1.2f, top, 0.3f});
    }
    return h;
}

struct Fixture {
    std::unique_ptr<World> world;
    House house;
    std::vector<Vector3> points;  // walkable points for rays and paths
    CharacterController* player = nullptr;

    Fixture() {
        Log::SetConsole(false);
        world = std::make_unique<World>();
        house = MakeHouse();
        auto* go = GameObject::Create("House");
        go->SetStatic(true);
        go->AddComponent<MeshCollider>()->SetMesh(house.mesh.vertices, house.mesh.indices);
        NavMesh::Build(house.mesh);
        Random::InitState(7);
        // Draws again whenever no navmesh lies within 1 m of the sample, so the navmesh must be
        // built before this loop. The fixed seed above keeps the draws repeatable.
        while (points.size() < 512) {
            Vector3 p(Random::Range(0.5f, kCols * kRoom - 0.5f), Random::Range(0, 2) * kStorey + 0.5f,
                      Random::Range(0.5f, kRows * kRoom - 0.5f));
            NavMeshHit hit;
            if (NavMesh::SamplePosition(p, hit, 1.0f, NavMesh::AllAreas)) points.push_back(hit.position);
        }
        auto* p = GameObject::Create("Player");
        p->transform()->SetPosition({9, 0.1f, 9});
        player = p->AddComponent<CharacterController>();
        // Half the 1.8 m height, which puts the capsule's foot at the transform's origin.
        player->SetCenter({0, 0.9f, 0});
        player->SetHeight(1.8f);
        player->SetRadius(0.35f);
        world->Step();
    }
};

Fixture& F() {
    // Built on the first call. The benchmarks call F() ahead of their timed loops to keep this
    // costly setup out of the figures.
    static Fixture f;
    return f;
}

void Ray(size_t i, Vector3& from, Vector3& dir) {
    const auto& pts = F().points;
    from = pts[i % pts.size()] + Vector3(0, 1.2f, 0);
    // The two indices differ by 6i + 3, which is odd, so with 512 points a ray never aims at the
    // point it starts from: i = 1 goes from point 1 to point 10.
    Vector3 to = pts[(i * 7 + 3) % pts.size()] + Vector3(0, 0.6f, 0);
    dir = (to - from).normalized();
    // Keeps a zero direction, which has no heading to cast along, out of the ray queries.
    if (dir.sqrMagnitude() == 0) dir = Vector3::forward();
}

void BM_Raycast(benchmark::State& state) {
    F();
    size_t i = 0;
    for (auto _ : state) {
        Vector3 from, dir;
        Ray(i++, from, dir);
        RaycastHit hit;
        benchmark::DoNotOptimize(Physics::Raycast(from, dir, hit, 100.0f));
    }
}
BENCHMARK(BM_Raycast);

void BM_BulletRayTest(benchmark::State& state) {
    F();
    size_t i = 0;
    for (auto _ : state) {
        Vector3 from, dir;
        Ray(i++, from, dir);
        // Takes end points instead of a direction and a length; the 100 m reach matches
        // BM_Raycast.
        benchmark::DoNotOptimize(physics_bench::BulletRayTest(from, from + dir * 100.0f));
    }
}
BENCHMARK(BM_BulletRayTest);

void BM_PathQuery(benchmark::State& state) {
    F();
    NavMeshPath path;
    const auto& pts = F().points;
    size_t i = 0;
    for (auto _ : state) {
        // The path object is reused from query to query. Start and end differ by 12i + 5, again
        // odd, so they are never the same entry.
        benchmark::DoNotOptimize(NavMesh::CalculatePath(pts[i % pts.size()], pts[(i * 13 + 5) % pts.size()],
                                                        NavMesh::AllAreas, path));
        ++i;
    }
}
BENCHMARK(BM_PathQuery);

void BM_DetourPath(benchmark::State& state) {
    F();
    const auto& pts = F().points;
    size_t i = 0;
    for (auto _ : state) {
        // Same index formula as BM_PathQuery, so the two timings cover the same pairs of points.
        benchmark::DoNotOptimize(nav_bench::DetourPath(pts[i % pts.size()], pts[(i * 13 + 5) % pts.size()]));
        ++i;
    }
}
BENCHMARK(BM_DetourPath);

void BM_NavmeshBuild(benchmark::State& state) {
    F();
    state.counters["triangles"] = static_cast<double>(F().house.mesh.indices.size() / 3);
    // Rebuilds from the mesh the fixture already used, so the geometry behind the path queries
    // does not change.
    for (auto _ : state) benchmark::DoNotOptimize(NavMesh::Build(F().house.mesh));
    state.counters["polygons"] = NavMesh::polygonCount();
}
BENCHMARK(BM_NavmeshBuild)->Unit(benchmark::kMillisecond);

void BM_CharacterMove(benchmark::State& state) {
    CharacterController* cc = F().player;
    int frame = 0;
    for (auto _ : state) {
        // Walk across the room and back: 5 m/s, with gravity holding it to the floor.
        float dir = (frame++ / 120) % 2 == 0 ? 1.0f : -1.0f;
        // Only Move is timed, as the world is not stepped here. The direction flips every 120
        // calls, each asking for 5/60 m along x, so a leg requests 10 m, less whatever the walls
        // stop.
        benchmark::DoNotOptimize(cc->Move(Vector3(dir * 5.0f / 60.0f, -2.0f / 60.0f, 0.3f * dir / 60.0f)));
    }
    state.counters["x"] = cc->transform()->position().x;
}
BENCHMARK(BM_CharacterMove)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace exposure

BENCHMARK_MAIN();
