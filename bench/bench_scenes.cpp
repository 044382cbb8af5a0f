// Scenes: the game scene loaded from its file to active with its navmesh built (what the
// loader waits for behind its bar), and one frame of the title screen (the backdrop's lamp,
// the buttons' hover fills, the UI filled for drawing; headless, so without the GPU).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/navigation/NavMesh.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/input/InputSystem.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "ghosts/Soul.h"
#include "player/CameraController.h"
#include "player/FirstPersonController.h"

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

// A whole rendered frame of the mansion at 1280 x 720, the flashlight on, standing in the
// entrance hall (0) or in the library (1) looking along it. The world runs headless between
// frames; the timing is the drawing alone, finished on the GPU (llvmpipe on CI).
void BM_MansionFrame(benchmark::State& state) {
    Log::SetConsole(false);
    WorldOptions o;
    o.headless = true;
    World world(o);
    auto& rs = world.GetSubsystem<RenderSystem>();
    if (!rs.EnableOffscreen(1280, 720)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    world.LoadSceneNow("Main");
    world.Run(10);
    auto* player = FindObjectOfType<FirstPersonController>();
    auto* kit = FindObjectOfType<CameraController>();
    if (!player || !kit) {
        state.SkipWithError("the mansion has no player rig");
        return;
    }
    struct View {
        Vector3 at;
        Vector2 look;  // pitch, yaw
    };
    const View views[] = {{{20.0f, 0.0f, 13.2f}, {4, 0}}, {{10.5f, 0.0f, 26.5f}, {6, -60}}};
    const View& v = views[state.range(0)];
    player->SetPosition(v.at);
    player->SetCameraView(v.look);
    kit->FlashLight(true);
    world.Run(30);
    if (const char* aa = std::getenv("BENCH_MSAA")) QualitySettings::antiAliasing = std::atoi(aa);
    if (const char* q = std::getenv("BENCH_QUALITY")) QualitySettings::SetQualityLevel(std::atoi(q), false);
    state.counters["msaa"] = QualitySettings::antiAliasing;
    state.counters["lights"] = QualitySettings::pixelLightCount;
    // A changed sample count builds the shaders' machine code again on the next frame (about
    // half a second on llvmpipe), which must not be timed as a frame.
    for (int i = 0; i < 3; ++i) rs.RenderFrame();
    rs.Finish();
    for (auto _ : state) {
        rs.RenderFrame();
        rs.Finish();
    }
    state.counters["drawCalls"] = rs.stats().drawCalls;
    state.counters["rooms"] = rs.stats().visibleRooms;
    state.counters["renderers"] = rs.stats().visibleRenderers;
    state.counters["triangles"] = rs.stats().triangles;
    // BENCH_SCREENSHOT=prefix keeps the measured frame as prefix<view>.png, to compare the
    // picture before and after a change to the renderer.
    if (const char* shot = std::getenv("BENCH_SCREENSHOT"))
        rs.SaveScreenshot(std::string(shot) + std::to_string(state.range(0)) + ".png");
}
BENCHMARK(BM_MansionFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of the mansion in play, headless (no drawing): the game started without the
// tutorial, the ghost and the seven souls awake as after the library's trial, the player
// walking forward through the entrance hall and the ground corridor.
void BM_MansionSimulation(benchmark::State& state) {
    Log::SetConsole(false);
    WorldOptions o;
    o.headless = true;
    World world(o);
    world.LoadSceneNow("Main");
    world.Run(5);
    GameManager* gm = GameManager::Instance.get();
    EventManager* hub = EventManager::instance.get();
    if (!gm || !hub) {
        state.SkipWithError("the mansion has no game manager or hub");
        return;
    }
    gm->GameStart(false);
    world.Run(240);  // the wake-up after the skipped tutorial
    hub->ActiveSouls(Vector3(36.0f, 0.0f, 30.0f));
    auto& input = world.GetSubsystem<InputSystem>();
    input.KeyDown("W");
    world.Run(60);
    auto* player = FindObjectOfType<FirstPersonController>();
    const Vector3 from = player ? player->transform()->position() : Vector3();
    for (auto _ : state) world.Step();
    input.KeyUp("W");
    // What the frames held: the souls and the ghost awake, and how far the player walked.
    state.counters["souls"] = static_cast<double>(FindObjectsOfType<Soul>().size());
    state.counters["ghostAwake"] = hub->GhostWrap && hub->GhostWrap->activeInHierarchy() ? 1 : 0;
    state.counters["walked"] = player ? Vector3::Distance(from, player->transform()->position()) : 0;
}
BENCHMARK(BM_MansionSimulation)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace exposure

BENCHMARK_MAIN();
