#pragma once
// How many engine objects are alive: scene objects, components, images, meshes, materials,
// sounds and UI elements. A long run that keeps loading the same scenes must come back to the
// same numbers; these counts are how a soak run sees a leak that no sanitizer would (an asset
// cache, a list that only grows, a voice never handed back).
//
// A counted class holds one member that counts itself in and out, copies and moves included:
//
//   class Mesh {
//       ...
//       [[no_unique_address]] LiveCounted<LiveKind::Mesh> _live;
//   };
//
// Resources that are handles rather than classes (an OpenAL source, a GL texture) count with
// LiveCounts::Add/Remove where they are made and freed. The counters are relaxed atomics,
// touched only when something is made or freed, never per frame; assets load on the scene
// loader's thread too.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace exposure {

class ReportValue;

enum class LiveKind {
    GameObject,
    Component,
    Image,         // pictures in memory: textures and UI/overlay images
    GpuTexture,    // textures uploaded to the GPU (mesh textures and overlay images)
    Mesh,
    GpuMesh,
    Material,
    AudioSource,   // AudioSource components
    AudioVoice,    // OpenAL sources: one per audio source, plus the one-shot pool
    AudioBuffer,   // OpenAL buffers, one per clip played
    UIElement,     // RectTransforms
    kCount
};

// Every count at one moment.
struct LiveCounts {
    int64_t gameObjects = 0;
    int64_t components = 0;
    int64_t images = 0;
    int64_t gpuTextures = 0;
    int64_t meshes = 0;
    int64_t gpuMeshes = 0;
    int64_t materials = 0;
    int64_t audioSources = 0;
    int64_t audioVoices = 0;
    int64_t audioBuffers = 0;
    int64_t uiElements = 0;

    static LiveCounts Now();

    static void Add(LiveKind kind) { Counter(kind).fetch_add(1, std::memory_order_relaxed); }
    static void Remove(LiveKind kind) { Counter(kind).fetch_sub(1, std::memory_order_relaxed); }
    static int64_t Get(LiveKind kind) { return Counter(kind).load(std::memory_order_relaxed); }

    // The key of each count, as the line and the report write it.
    static const char* Key(LiveKind kind);
    int64_t operator[](LiveKind kind) const;
    bool operator==(const LiveCounts&) const = default;

    // One log line: "gameObjects=812 components=4120 images=31 ...", every key in order.
    std::string ToLine() const;
    // A record of the same keys (the run report's "resources").
    ReportValue ToReport() const;
    // The counts of `later` minus these, only the ones that changed ("meshes +3 images -1"),
    // empty when none did.
    std::string Difference(const LiveCounts& later) const;

private:
    static std::atomic<int64_t>& Counter(LiveKind kind);
};

// A member that counts its holder in for as long as it lives. Empty, so with
// [[no_unique_address]] it costs no space.
template <LiveKind K>
struct LiveCounted {
    LiveCounted() noexcept { LiveCounts::Add(K); }
    LiveCounted(const LiveCounted&) noexcept { LiveCounts::Add(K); }
    LiveCounted& operator=(const LiveCounted&) noexcept { return *this; }
    ~LiveCounted() { LiveCounts::Remove(K); }
};

}  // namespace exposure
