// Audio, localization and store costs. Allocations are counted by replacing operator new and
// malloc for this program, so "no allocation" covers OpenAL's own C allocations too.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/platform/KeyValueStore.h"
#include "engine/platform/Localization.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace {
// Measures playing an audio source, looking up a localized string and saving a key-value store;
// the first two also report heap allocations per iteration. The C allocation functions defined
// here replace the library's for the whole process, add one to this counter and forward to glibc's
// own entry points. The counter is never reset and includes other threads, so a benchmark takes
// its value just before the loop and subtracts it afterwards.
std::atomic<long> allocations{0};
}

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
// Nothing here may allocate, or the function would call itself without end. The counter is
// constant-initialized, so calls made before main are counted too, and relaxed order is enough
// because only the total matters. The memory comes from glibc's heap, so its own free, which is
// not replaced, can release it.
void* malloc(size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t a, size_t b) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(a, b);
}
// Counts one per call, even when the block grows in place.
void* realloc(void* p, size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
// Reports failure through the return value, as posix_memalign does, not through a null result.
int posix_memalign(void** out, size_t align, size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    *out = __libc_memalign(align, n);
    return *out ? 0 : 12;
}
void* aligned_alloc(size_t align, size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(align, n);
}
}

namespace exposure {
namespace {

WorldOptions Headless() {
    WorldOptions o;
    o.headless = true;
    return o;
}

void BM_PlaySource(benchmark::State& state) {
    Log::SetConsole(false);
    World world(Headless());
    std::vector<int16_t> pcm(44100);
    // One second of mono sound at about 421 Hz (0.06 x 44100 / 2π), with a peak of 8000 that stays
    // well inside the 16-bit range.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(8000 * std::sin(0.06 * static_cast<double>(i)));
    auto clip = AudioClip::FromSamples("tone", std::move(pcm), 1, 44100);
    GameObject* go = GameObject::Create("Speaker");
    auto* source = go->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->clip = clip;
    source->Play();  // binds the clip's buffer once
    world.Step();
    // Read after the first Play and the Step, so their one-time allocations are not charged to the
    // loop.
    long before = allocations.load();
    for (auto _ : state) {
        source->Play();
        benchmark::ClobberMemory();
    }
    // An average, so rare allocations still show: one in 1,000 plays reads as 0.001.
    state.counters["allocs/play"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
    Log::SetConsole(true);
}
BENCHMARK(BM_PlaySource);

void BM_GetLocalizedString(benchmark::State& state) {
    Log::SetConsole(false);
    World world(Headless());
    Localization& l = world.GetSubsystem<Localization>();
    l.GetLocalizedString("Tip", "EnterTheMansion");  // loads the project's tables first
    StringTables& tables = l.tables();
    std::vector<std::string> keys;
    for (const char* name : {"Main", "Tip", "Story"}) {
        std::string text = std::string("{ \"entries\": {");
        for (int i = 0; i < 500; ++i) {
            std::string key = std::string(name) + "_Line" + std::to_string(i);
            if (i) text += ",";
            text += "\"" + key + "\": { \"en\": \"English text " + std::to_string(i) + "\", \"ja\": \"日本語 " +
                    std::to_string(i) + "\", \"ko\": \"한국어 " + std::to_string(i) + "\" }";
            // Only the Tip keys are kept, since the loop looks up in that table alone; the other
            // two tables add 1,000 entries around it.
            if (std::string(name) == "Tip") keys.push_back(key);
        }
        text += "} }";
        std::vector<std::string> errors;
        tables.LoadTable(text, name, errors, name);
    }
    l.SetSelectedLocale(2);
    // Confirms that the generated tables loaded and that locale 2 is Korean: keys[7] is Tip_Line7.
    // Otherwise the loop would time failed lookups.
    if (l.GetLocalizedString("Tip", keys[7]) != "한국어 7") state.SkipWithError("lookup misses");
    size_t i = 0;
    long before = allocations.load();
    for (auto _ : state) {
        // Bound by reference, because copying the string could allocate and spoil the count.
        const std::string& s = l.GetLocalizedString("Tip", keys[i++ % keys.size()]);
        benchmark::DoNotOptimize(s.data());
    }
    state.counters["allocs/lookup"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
    Log::SetConsole(true);
}
BENCHMARK(BM_GetLocalizedString);

void BM_StoreSave(benchmark::State& state) {
    namespace fs = std::filesystem;
    // The process id keeps runs at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("exposure-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        KeyValueStore store(dir / "prefs.store");
        store.SetString("Setting", std::string(200, 'S'));
        store.SetString("GraphicSetting", std::string(200, 'G'));
        for (auto _ : state) {
            if (!store.Save()) state.SkipWithError("save failed");
        }
    }
    // The inner block has already destroyed the store, so nothing it does on destruction can touch
    // the directory after this.
    fs::remove_all(dir);
}
BENCHMARK(BM_StoreSave)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace exposure

BENCHMARK_MAIN();
