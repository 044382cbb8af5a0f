// The player's frame in the PlayerDemo house: input evaluated into action messages, the
// controller (ground check, jump and gravity, posture, the capsule's move, bobbing, the aim ray
// and its interaction queries, the look), the player state (monster sense, breath, battery)
// and the camera-motion animator with its footstep events. Walking back and forth across the
// hall, as a person holding W then S would.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Physics.h"
#include "engine/render/Animation.h"
#include "engine/scene/World.h"
#include "player/FirstPersonController.h"
#include "player/PlayerEvent.h"

namespace exposure {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kTurnFrames = 90;  // the bare move's legs: 1.5 s one way, then back
// The hall's clear strip, north to south, that the walk turns round at.
constexpr float kNorthTurn = 6.0f, kSouthTurn = 1.5f;

struct Fixture {
    std::unique_ptr<World> world;
    FirstPersonController* fpc = nullptr;
    PlayerEvent* player = nullptr;
    CharacterController* capsule = nullptr;
    InputSystem* input = nullptr;
    AnimationSystem* animation = nullptr;

    Fixture() {
        Log::SetConsole(false);
        WorldOptions o;
        o.headless = true;
        world = std::make_unique<World>(o);
        world->LoadSceneNow("PlayerDemo");
        world->Run(30);  // everything started, the player standing
        player = PlayerEvent::instance.get();
        fpc = player->GetComponent<FirstPersonController>();
        capsule = player->GetComponent<CharacterController>();
        input = &world->GetSubsystem<InputSystem>();
        animation = &world->GetSubsystem<AnimationSystem>();
        // Face north along the hall: 1.5 s of walking each way stays clear of the stairs and walls.
        fpc->SetCameraView(Vector2(0, 0));
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

// Holds W up the hall, then S back down, turning at the ends of the clear strip.
struct Walker {
    bool north = true;
    bool walking = false;
    void Step(InputSystem& input, float z) {
        const bool turn = north ? z > kNorthTurn : z < kSouthTurn;
        if (walking && !turn) return;
        if (walking) north = !north;
        walking = true;
        input.KeyUp(north ? "S" : "W");
        input.KeyDown(north ? "W" : "S");
    }
};

void BM_PlayerFrame(benchmark::State& state) {
    Fixture& f = F();
    Walker walker;
    Time::deltaTime = Time::unscaledDeltaTime = kFrame;
    for (auto _ : state) {
        walker.Step(*f.input, f.capsule->transform()->position().z);
        f.input->OnInput();  // the frame's events become the player's action messages
        f.fpc->Update();
        f.player->Update();
        f.animation->OnAnimation(kFrame);
        f.fpc->LateUpdate();
    }
    state.counters["z"] = f.capsule->transform()->position().z;
    state.counters["speed"] = f.fpc->speed();
}
BENCHMARK(BM_PlayerFrame)->Unit(benchmark::kMicrosecond);

// The bare capsule move the controller makes each frame, on the same floor, for the ratio.
void BM_CharacterMove(benchmark::State& state) {
    Fixture& f = F();
    int frame = 0;
    for (auto _ : state) {
        const float dir = (frame++ / kTurnFrames) % 2 == 0 ? 1.0f : -1.0f;
        benchmark::DoNotOptimize(f.capsule->Move(Vector3(0.6f * dir * 3.0f * kFrame, -3.0f * kFrame, 0.8f * dir * 3.0f * kFrame)));
    }
}
BENCHMARK(BM_CharacterMove)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace exposure

BENCHMARK_MAIN();
