// Offscreen frame times on the machine's OpenGL (Mesa's software renderer on CI).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

using namespace exposure;

namespace {

// Times offscreen frames at 1280 x 720 for a demo scene, for 2,000 boxes drawn separately or
// merged into one mesh, and for a scene that holds only a camera. Each benchmark gets a new World
// from MakeWorld, switches to offscreen drawing, fills the scene and steps it untimed, then times
// RenderFrame followed by Finish. Time and QualitySettings are static and outlive a World, so
// MakeWorld sets them before constructing one.
std::unique_ptr<World> MakeWorld() {
    Log::SetConsole(false);
    Time::Reset();
    QualitySettings::SetQualityLevel(1);
    if (const char* aa = std::getenv("BENCH_MSAA")) QualitySettings::antiAliasing = std::atoi(aa);
    auto w = std::make_unique<World>(WorldOptions{});
    return w;
}

void BM_RenderDemo(benchmark::State& state) {
    auto world = MakeWorld();
    auto& rs = world->GetSubsystem<RenderSystem>();
    if (!rs.EnableOffscreen(1280, 720)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    world->LoadSceneNow("RenderDemo");
    // Assigned after MakeWorld, so the benchmark's argument replaces any BENCH_MSAA value here;
    // the variable still applies to the box and empty benchmarks.
    QualitySettings::antiAliasing = static_cast<int>(state.range(0));  // multisamples
    for (int i = 0; i < 5; ++i) world->Step();
    rs.Finish();
    for (auto _ : state) {
        rs.RenderFrame();
        // OpenGL calls may return before the drawing is done, so without Finish in the loop an
        // iteration could time only the submission.
        rs.Finish();
    }
    state.counters["drawCalls"] = rs.stats().drawCalls;
}
// Real time is used because drawing on the GPU or on a software renderer's threads does not show
// up in the main thread's CPU time.
BENCHMARK(BM_RenderDemo)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2,000 static boxes in a 50 x 40 grid in front of the camera.
void BuildBoxes(bool combined) {
    GameObject* cam = GameObject::Create("Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 30, -40});
    cam->transform()->SetEulerAngles({35, 0, 0});
    cam->AddComponent<Camera>()->farClipPlane = 200;
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({50, 30, 0});
    Light* l = sun->AddComponent<Light>();
    l->type = LightType::Directional;
    auto mat = std::make_shared<Material>();
    mat->color = Color(0.6f, 0.5f, 0.4f);
    auto cube = Mesh::Primitive(PrimitiveType::Cube);
    std::vector<CombineInstance> parts;
    for (int z = 0; z < 40; ++z)
        for (int x = 0; x < 50; ++x) {
            // x runs from -30 to 28.8 and z from 0 to 46.8, so the grid is centred across the view
            // and extends away from the camera.
            Vector3 p(static_cast<float>(x - 25) * 1.2f, 0.5f, static_cast<float>(z) * 1.2f);
            // The angle varies by cell: x = 3, z = 2 gives 21 + 26 = 47 degrees. The separate
            // branch repeats this position, angle and scale, and both must stay equal for the two
            // benchmarks to draw the same picture.
            Matrix4x4 m = Matrix4x4::TRS(p, Quaternion::Euler(0, static_cast<float>(x * 7 + z * 13), 0), {0.3f, 0.3f, 0.3f});
            if (combined) {
                parts.push_back({cube, 0, m});
            } else {
                GameObject* box = GameObject::Create("Box");
                box->SetStatic(true);
                box->transform()->SetPosition(p);
                box->transform()->SetRotation(Quaternion::Euler(0, static_cast<float>(x * 7 + z * 13), 0));
                box->transform()->SetLocalScale({0.3f, 0.3f, 0.3f});
                auto* f = box->AddComponent<MeshFilter>();
                // The cast shares ownership without copying, so all the filters point at one cube;
                // changing the mesh through any of them would change every box.
                f->sharedMesh = std::const_pointer_cast<Mesh>(cube);
                box->AddComponent<MeshRenderer>()->SetSharedMaterial(mat);
            }
        }
    if (combined) {
        auto mesh = std::make_shared<Mesh>();
        // 16-bit indices reach 65,536 vertices, which leaves 32 for each of 2,000 boxes; 32-bit
        // indices lift that limit, and are chosen before the merge fills the mesh.
        mesh->SetIndexFormat(IndexFormat::UInt32);
        mesh->CombineMeshes(parts);
        GameObject* all = GameObject::Create("Boxes");
        // The object keeps its default transform because the matrices in parts already place each
        // box; moving it would shift the whole grid.
        all->AddComponent<MeshFilter>()->sharedMesh = mesh;
        all->AddComponent<MeshRenderer>()->SetSharedMaterial(mat);
    }
}

void RenderBoxes(benchmark::State& state, bool combined) {
    auto world = MakeWorld();
    auto& rs = world->GetSubsystem<RenderSystem>();
    if (!rs.EnableOffscreen(1280, 720)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    BuildBoxes(combined);
    world->Step();
    rs.Finish();
    for (auto _ : state) {
        rs.RenderFrame();
        rs.Finish();
    }
    state.counters["drawCalls"] = rs.stats().drawCalls;
}
// The fixed cost of a frame: clearing, resolving and reading nothing else.
void BM_RenderEmpty(benchmark::State& state) {
    auto world = MakeWorld();
    auto& rs = world->GetSubsystem<RenderSystem>();
    if (!rs.EnableOffscreen(1280, 720)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    GameObject* cam = GameObject::Create("Camera");
    cam->AddComponent<Camera>();
    world->Step();
    for (auto _ : state) {
        rs.RenderFrame();
        rs.Finish();
    }
}
BENCHMARK(BM_RenderEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderBoxesSeparate(benchmark::State& state) { RenderBoxes(state, false); }
void BM_RenderBoxesCombined(benchmark::State& state) { RenderBoxes(state, true); }
BENCHMARK(BM_RenderBoxesSeparate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderBoxesCombined)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
