// Scenes: the game scene loaded from its file to active with its navmesh built (what the
// loader waits for behind its bar), and one frame of the title screen (the backdrop's lamp,
// the buttons' hover fills, the UI filled for drawing; headless, so without the GPU).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/scene/World.h"

namespace exposure {
namespace {

void BM_LoadGameScene(benchmark::State& state) {
    Log::SetConsole(false);
    WorldOptions o;
    o.headless = true;
    World world(o);
    // The navigation service exists before the load, as in the game, so the load builds the mesh.
    NavMeshHit none;
    NavMesh::SamplePosition(Vector3(0, 0, 0), none, 1.0f, NavMesh::AllAreas);
    for (auto _ : state) {
        world.LoadSceneNow("Main");
        state.PauseTiming();
        // The hall of the game scene is walkable once the load is over.
        NavMeshHit hit;
        if (!NavMesh::SamplePosition(Vector3(1.2f, 0.0f, 0.8f), hit, 1.0f, NavMesh::AllAreas))
            state.SkipWithError("the game scene has no navmesh");
        world.ResetActiveScene("Empty");
        world.Step();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadGameScene)->Unit(benchmark::kMillisecond);

void BM_TitleFrame(benchmark::State& state) {
    Log::SetConsole(false);
    WorldOptions o;
    o.headless = true;
    World world(o);
    world.LoadSceneNow("TitleScene");
    world.Run(60);  // started, settings applied, texts bound
    for (auto _ : state) world.Step();
}
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace exposure

BENCHMARK_MAIN();
