// One frame of a help clip: decoding it on the worker (VP8 to RGBA), and the main thread's part
// (taking the frame into the image's texture and uploading it when the frame is drawn).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/video/VideoClip.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"

using namespace exposure;

namespace {
constexpr const char* kClip = "Video/GhostMeter";

std::filesystem::path ClipFile(benchmark::State& state) {
    std::string error;
    auto file = VideoClip::Locate(kClip, error);
    if (file.empty()) state.SkipWithError(error.c_str());
    return file;
}
}  // namespace

// The worker's share: decode the next picture and convert it to RGBA (the clip starts over at
// its end, outside the timing).
static void BM_VideoFrame_Worker(benchmark::State& state) {
    Log::SetConsole(false);
    auto file = ClipFile(state);
    if (file.empty()) return;
    VideoDecoder dec;
    std::string error;
    if (!dec.Open(file, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    VideoFrame frame;
    for (auto _ : state) {
        if (!dec.Next(frame, error)) {
            state.PauseTiming();
            if (!error.empty() || !dec.Rewind(error) || !dec.Next(frame, error)) {
                state.SkipWithError(error.c_str());
                break;
            }
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(frame.rgba.data());
    }
    state.counters["width"] = dec.width();
    state.counters["height"] = dec.height();
}
BENCHMARK(BM_VideoFrame_Worker)->Unit(benchmark::kMicrosecond);

// A frame of a world that holds only a screen-filling image: with `video` a clip plays on it
// and every frame shows a new picture, which the renderer uploads; without, it shows a still
// sprite of the same size. The difference is the main thread's share of a video frame.
static void MainThreadFrame(benchmark::State& state, bool video) {
    Log::SetConsole(false);
    auto file = ClipFile(state);
    if (file.empty()) return;
    WorldOptions wo;
    wo.frameTime = 1.0f / 15.0f;  // the clip's rate: a new picture every frame
    World world(std::move(wo));
    auto& renderer = world.GetSubsystem<RenderSystem>();
    if (!renderer.EnableOffscreen(640, 360)) {
        state.SkipWithError("no offscreen OpenGL context");
        return;
    }
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    GameObject* screen = GameObject::Create("Screen");
    screen->transform()->SetParent(canvas->transform(), false);
    auto* rt = screen->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    auto* image = screen->AddComponent<Image>();
    VideoPlayer* player = nullptr;
    if (video) {
        player = screen->AddComponent<VideoPlayer>();
        std::string error;
        player->clip = VideoClip::Load(kClip, error);
        player->isLooping = true;
        player->Play();
    } else {
        image->sprite = Sprite::FromPixels(320, 180, std::vector<uint8_t>(320 * 180 * 4, 90));
    }
    world.Step();
    renderer.Finish();
    for (auto _ : state) {
        if (player) {
            // The worker's time is measured above; here only what the main thread does.
            state.PauseTiming();
            while (!player->frameReady()) std::this_thread::sleep_for(std::chrono::microseconds(50));
            state.ResumeTiming();
        }
        world.Step();
        renderer.Finish();
    }
    if (player) state.counters["loops"] = static_cast<double>(player->loops());
}

static void BM_VideoFrame_Main(benchmark::State& state) { MainThreadFrame(state, true); }
static void BM_VideoFrame_MainStill(benchmark::State& state) { MainThreadFrame(state, false); }
BENCHMARK(BM_VideoFrame_Main)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VideoFrame_MainStill)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
