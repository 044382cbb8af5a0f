// The whole HUD of a game in play, one frame: the camera raised with its viewfinder, the ghost
// meter's needles moving and fading, the battery and its counter, the breath gauge filling,
// the timer's notice and a subtitle line on screen, a picture's flash now and then; the
// layers' behaviours, their sequences and the UI's layout and drawing. Beside it the same
// world's frame with no HUD, for the share the HUD takes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"
#include "flow/EventManager.h"
#include "flow/GameManager.h"
#include "ui/ActivityUI.h"
#include "ui/Semi_StaticUI.h"
#include "ui/ShowTimer.h"
#include "ui/StaticUI.h"
#include "ui/TopUI.h"

namespace exposure {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFlashEveryFrames = 45;
constexpr int kNoticeEveryFrames = 60;  // the timer's text changes once a second

std::unique_ptr<World> MakeWorld(bool hud) {
    Log::SetConsole(false);
    WorldOptions o;
    o.headless = true;
    auto world = std::make_unique<World>(o);
    world->ResetActiveScene("HudBench");
    for (const char* path : {"Prefabs/GameSystems", "Prefabs/AudioManager", "Prefabs/HUD"}) {
        if (!hud && std::string(path) == "Prefabs/HUD") continue;
        if (auto t = Resources::Load(path)) Instantiate(*t);
    }
    world->Run(30);  // started; the battery display has hidden itself
    return world;
}

void BM_HudFrame(benchmark::State& state) {
    auto world = MakeWorld(true);
    CustomUI::Semi_StaticUI* semi = CustomUI::UI::semiStaticUI.get();
    CustomUI::ActivityUI* activity = CustomUI::UI::activityUI.get();
    CustomUI::StaticUI* lines = CustomUI::UI::staticUI.get();
    CustomUI::TopUI* top = CustomUI::UI::topUI.get();
    EventManager* hub = EventManager::instance.get();
    GameManager* gm = GameManager::Instance.get();
    if (!semi || !activity || !lines || !top || !hub || !gm) {
        state.SkipWithError("the HUD template did not load");
        return;
    }
    gm->GameStarted = true;
    hub->Action_CameraEquip.Invoke(true);
    semi->GhostMeterEquip(true);
    lines->EnterLine("Something moves upstairs. Keep the camera up and your breath held.", 1e6f, false);
    lines->ShowLine();
    std::vector<float> bearings(2);
    int frame = 0;
    float played = 0.0f;
    for (auto _ : state) {
        const float t = static_cast<float>(frame) * kFrame;
        bearings[0] = std::fmod(t * 40.0f, 360.0f);
        bearings[1] = std::fmod(200.0f - t * 25.0f + 360.0f, 360.0f);
        semi->GhostMeterDirection(bearings);
        if (frame % 6 == 0) lines->SetBattery(100.0f - std::fmod(t, 80.0f), 20.0f);  // the state's 0.1 s refresh
        activity->SetBreathGage(0.5f + 0.5f * std::sin(t), true);
        hub->Action_AroundMonster.Invoke(0.5f + 0.5f * std::sin(t * 0.7f));
        if (frame % kFlashEveryFrames == 0) hub->Action_CameraFlash.Invoke();
        if (frame % kNoticeEveryFrames == 0) top->ShowNotice(ShowTimer::TimerText(1, played), false, 1e6f);
        world->Run(1, kFrame);
        played += kFrame;
        ++frame;
    }
    // What the last frame drew, to see the whole HUD is there.
    state.counters["vertices"] = static_cast<double>(world->overlay().vertices.size());
    state.counters["batches"] = static_cast<double>(world->overlay().batches.size());
}
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMicrosecond);

// The same world's frame without the HUD.
void BM_FrameWithoutHud(benchmark::State& state) {
    auto world = MakeWorld(false);
    for (auto _ : state) world->Run(1, kFrame);
}
BENCHMARK(BM_FrameWithoutHud)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace exposure

BENCHMARK_MAIN();
