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
#include "engine/scene/SceneLoader.h"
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

// ---- idle objects ---------------------------------------------------------------------

// Interactive objects that only lie about (nothing aims at or uses them), 0.8 m apart on a
// floor beside the house, cycling through the templates listed here.
constexpr const char* kIdleTemplates[] = {"Prefabs/PickupCamera", "Prefabs/PickupFlashlight", "Prefabs/PickupGhostMeter",
                                          "Prefabs/PickupCrystalBall"};

GameObject* BuildIdleObjects(int count) {
    GameObject* root = GameObject::Create("IdleObjects");
    GameObject* floor = GameObject::Create("IdleFloor");
    floor->transform()->SetParent(root->transform(), false);
    floor->transform()->SetPosition(Vector3(40, -0.5f, 10));
    floor->AddComponent<BoxCollider>()->SetSize(Vector3(30, 1, 30));
    std::vector<std::shared_ptr<Template>> templates;
    for (const char* path : kIdleTemplates)
        if (auto t = Resources::Load(path)) templates.push_back(t);
    if (templates.empty()) return root;
    for (int i = 0; i < count; ++i) {
        GameObject* go = Instantiate(*templates[static_cast<size_t>(i) % templates.size()], root->transform());
        go->transform()->SetPosition(Vector3(30.0f + 0.8f * static_cast<float>(i % 25), 0.0f, 2.0f + 0.8f * static_cast<float>(i / 25)));
    }
    return root;
}

// A whole frame of the house (every behaviour, physics, the player) while the player strafes
// back and forth across the hall, with `range(0)` idle objects in the scene: the difference
// between the runs with 0 and with 500 is what those objects cost a frame.
void BM_DoorsIdle(benchmark::State& state) {
    House& h = H();
    const int count = static_cast<int>(state.range(0));
    GameObject* idle = BuildIdleObjects(count);
    h.fpc->SetPosition(Vector3(4.0f, 0.05f, 3.2f));
    h.fpc->SetCameraView(Vector2(0.0f, 0.0f));
    h.input->KeyUp("W");
    h.world->Run(10);  // the new objects have started
    bool east = true;
    int turns = 0;
    h.input->KeyDown("D");
    for (auto _ : state) {
        const float x = h.fpc->transform()->position().x;
        if (east ? x > 6.5f : x < 1.5f) {
            h.input->KeyUp(east ? "D" : "A");
            east = !east;
            ++turns;
            h.input->KeyDown(east ? "D" : "A");
        }
        h.world->Step();
    }
    h.input->KeyUp(east ? "D" : "A");
    state.counters["turns"] = turns;
    Destroy(idle);
    h.world->Run(2);
}
BENCHMARK(BM_DoorsIdle)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace exposure

BENCHMARK_MAIN();
