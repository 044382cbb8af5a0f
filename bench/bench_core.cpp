// Engine core: update dispatch, idle sequences and scene loading.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/WorldScheduler.h"

using namespace exposure;

namespace {

// Times the engine's frame dispatch, a crowd of waiting sequences and the way from scene text to a
// loaded scene. Worlds, objects and text are made before the timed loops, and the benchmarks that
// time World::Step run one step beforehand. The plain virtual loop and the bare JSON parse serve
// as baselines without the engine. GeneratedScene repeats the registered struct and field names as
// strings, so a rename has to be made in both places.
struct Ticker : Behaviour {
    static void Reflect(TypeBuilder<Ticker>& t) { t.Field("step", &Ticker::step); }
    int ticks = 0;
    int step = 1;
    void Update() override { ticks += step; }
};
EXPOSURE_REGISTER(Ticker)

struct Marker : Behaviour {
    static void Reflect(TypeBuilder<Marker>& t) { t.Field("label", &Marker::label).Field("offset", &Marker::offset); }
    std::string label;
    Vector3 offset;
    void Awake() override { offset.y += 1.0f; }
};
EXPOSURE_REGISTER(Marker)

struct Sleeper : Behaviour {
    // 1e6 s is about eleven and a half days, so a sequence parks on this wait and has no further
    // work in the steps that follow.
    Sequence Wait() { co_await WaitForSeconds(1e6f); }
};

WorldOptions Headless() {
    WorldOptions o;
    o.headless = true;
    return o;
}

void BM_UpdateDispatch(benchmark::State& state) {
    Log::SetConsole(false);
    World world(Headless());
    for (int i = 0; i < 10000; ++i) GameObject::Create("T")->AddComponent<Ticker>();
    world.Step();  // Start everything
    for (auto _ : state) world.Step();
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_UpdateDispatch);

struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
};
struct PlainTicker : PlainBase {
    int ticks = 0;
    int step = 1;
    void Update() override { ticks += step; }
};

void BM_PlainVirtualLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainBase>> owned;
    // These pointers stay valid while owned grows, because the vector moves the unique_ptrs and
    // not the heap objects they own.
    std::vector<PlainBase*> items;
    for (int i = 0; i < 10000; ++i) {
        owned.push_back(std::make_unique<PlainTicker>());
        items.push_back(owned.back().get());
    }
    for (auto _ : state) {
        for (PlainBase* p : items) p->Update();
        // Makes the compiler treat the ticks as observed, so the additions cannot be dropped or
        // merged across iterations.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PlainVirtualLoop);

void BM_SequencesIdle(benchmark::State& state) {
    Log::SetConsole(false);
    World world(Headless());
    auto* s = GameObject::Create("S")->AddComponent<Sleeper>();
    for (int i = 0; i < 100000; ++i) s->StartCoroutine(s->Wait());
    world.Step();
    for (auto _ : state) world.Step();
    // Read after the loop as a check: 100000 means that all the sequences were still waiting.
    state.counters["waiting"] = static_cast<double>(WorldScheduler::Of(world).pendingSequenceTimers());
}
BENCHMARK(BM_SequencesIdle)->Unit(benchmark::kMicrosecond);

std::string GeneratedScene() {
    nlohmann::json objects = nlohmann::json::array();
    for (int i = 0; i < 10000; ++i) {
        // The props fill a 100 by 100 grid: i = 4321 gets position (21, 0, 43) and rotation (0, 1,
        // 0).
        objects.push_back({{"name", "Prop" + std::to_string(i)},
                           {"position", {i % 100, 0, i / 100}},
                           {"rotation", {0, i % 360, 0}},
                           {"components",
                            {{{"type", "Ticker"}, {"step", 2}},
                             {{"type", "Marker"}, {"label", "prop"}, {"offset", {0, 1, 0}}},
                             {{"type", "Ticker"}, {"enabled", false}}}}});
    }
    return nlohmann::json{{"objects", objects}}.dump();
}

void BM_JsonParse(benchmark::State& state) {
    std::string text = GeneratedScene();
    for (auto _ : state) {
        // The document dies at the end of each pass, so freeing its tree is timed along with the
        // parse.
        auto doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

void BM_SceneLoad(benchmark::State& state) {
    Log::SetConsole(false);
    std::string text = GeneratedScene();
    World world(Headless());
    for (auto _ : state) {
        // The parsed file outlives the untimed reset below, so its destruction falls inside the
        // figure.
        ParsedFile file = SceneLoader::ParseText(text, "Generated.json");
        WorldScheduler::Of(world).SwapInScene(SceneLoader::Build(world, "Generated", file));
        state.PauseTiming();
        world.ResetActiveScene("Empty");  // unloading is not part of the figure
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
