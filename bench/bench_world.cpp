// The world objects' share of a frame in the ContractDemo house, one benchmark per family of
// costs. Each builds what it measures on top of the house (loaded once) and walks or looks
// about as a person would.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/scene/World.h"
#include "player/FirstPersonController.h"
#include "player/PlayerEvent.h"
#include "world/GateFixture.h"
#include "world/InteractionObjects.h"

namespace exposure {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct House {
    std::unique_ptr<World> world;
    FirstPersonController* fpc = nullptr;
    InputSystem* input = nullptr;

    House() {
        Log::SetConsole(false);
        WorldOptions o;
        o.headless = true;
        world = std::make_unique<World>(o);
        world->LoadSceneNow("ContractDemo");
        world->Run(30);  // everything started, the player standing
        fpc = PlayerEvent::instance->GetComponent<FirstPersonController>();
        input = &world->GetSubsystem<InputSystem>();
    }
};

House& H() {
    static House h;
    return h;
}

// ---- aiming and using ----------------------------------------------------------------

// A wall of 200 interactive objects 3.5 m in front of the player: 20 columns by 10 rows of
// small boxes, fixtures and props alternating.
constexpr int kColumns = 20, kRows = 10;

void BuildObjectWall(World& world) {
    GameObject* wall = GameObject::Create("ObjectWall");
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            GameObject* go = GameObject::Create("Object");
            go->transform()->SetParent(wall->transform(), false);
            go->transform()->SetPosition(Vector3(0.6f + 0.35f * column, 0.3f + 0.22f * row, 4.5f));
            go->AddComponent<BoxCollider>()->SetSize(Vector3(0.2f, 0.2f, 0.2f));
            if ((row + column) % 2 == 0) go->AddComponent<GateFixture>();
            else go->AddComponent<ThrowingObject>();
        }
    }
    world.Run(2);  // they start: kinds, layers
}

// The controller's frame while the player sweeps the view over the wall (the aim ray refreshes
// every 0.05 s and lands on another object each time) and presses the function key ten times a
// second (the cool-down's pace): every press dispatches to the aimed object's kind, and the
// refused ones give the wrong-use feedback.
void BM_AimAndInteract(benchmark::State& state) {
    House& h = H();
    static bool built = false;
    if (!built) BuildObjectWall(*h.world);
    built = true;
    Time::deltaTime = Time::unscaledDeltaTime = kFrame;
    int frame = 0;
    int aimed = 0;
    for (auto _ : state) {
        const float t = static_cast<float>(frame) * kFrame;
        h.fpc->SetCameraView(Vector2(12.0f * std::sin(t * 1.3f) - 4.0f, 30.0f * std::sin(t * 0.7f)));
        if (frame % 6 == 0) h.input->KeyDown("E");
        else if (frame % 6 == 1) h.input->KeyUp("E");
        h.input->OnInput();
        h.fpc->Update();
        h.fpc->LateUpdate();
        if (h.fpc->aimedObject()) ++aimed;
        ++frame;
    }
    state.counters["aimedShare"] = static_cast<double>(aimed) / static_cast<double>(frame);
}
BENCHMARK(BM_AimAndInteract)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace exposure

BENCHMARK_MAIN();
