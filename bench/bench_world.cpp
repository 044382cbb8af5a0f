// The world objects' share of a frame. BM_AimAndInteract: the controller aiming over and using a
// wall of interactive objects in the ContractDemo house. BM_DoorsIdle: whole frames of the
// WorldDemo house with the player walking the corridor, with 0 or 500 closed doors, drawers and
// pickups standing on a floor beside it: what they add per frame is the difference of the two.
// Each run builds its own world.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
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
    House h;
    BuildObjectWall(*h.world);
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


// ---- idle doors, drawers and pickups ------------------------------------------------
constexpr float kEastTurn = 9.5f, kWestTurn = 2.0f;  // the corridor's clear stretch
constexpr int kPerRow = 25;
constexpr float kSpacing = 2.5f;  // m between the idle objects
const Vector3 kYard(20.0f, 0.0f, -30.0f);  // their floor, away from the house

enum class Mix { Thirds, Doors, Drawers, Pickups };

// `count` objects: a third doors, a third drawers (chests of three), a third pickups; or all of one kind.
void PlaceIdleObjects(int count, Mix mix) {
    GameObject* floor = GameObject::Create("Yard");
    floor->SetStatic(true);
    const float depth = static_cast<float>(count / kPerRow + 1) * kSpacing;
    floor->transform()->SetPosition(kYard + Vector3(kPerRow * kSpacing * 0.5f, -0.5f, depth * 0.5f));
    floor->AddComponent<BoxCollider>()->SetSize(Vector3(kPerRow * kSpacing + 10.0f, 1.0f, depth + 10.0f));
    const auto door = Resources::Load("Prefabs/Door");
    const auto chest = Resources::Load("Prefabs/DrawerChest");
    const auto key = Resources::Load("Prefabs/Key");
    int doors = count / 3, drawers = count / 3, pickups = count - doors - drawers;
    if (mix != Mix::Thirds) doors = drawers = pickups = 0;
    if (mix == Mix::Doors) doors = count;
    if (mix == Mix::Drawers) drawers = count;
    if (mix == Mix::Pickups) pickups = count;
    int slot = 0;
    auto place = [&](const Template& t) {
        GameObject* go = Instantiate(t);
        go->transform()->SetPosition(kYard + Vector3((slot % kPerRow) * kSpacing, 0, (slot / kPerRow) * kSpacing));
        ++slot;
    };
    for (int i = 0; i < doors; ++i) place(*door);
    for (int i = 0; i < drawers; i += 3) place(*chest);
    for (int i = 0; i < pickups; ++i) place(*key);
}

// Holds W along the corridor, then S back, turning at its ends.
struct Walker {
    bool east = true;
    bool walking = false;
    void Step(InputSystem& input, float x) {
        const bool turn = east ? x > kEastTurn : x < kWestTurn;
        if (walking && !turn) return;
        if (walking) east = !east;
        walking = true;
        input.KeyUp(east ? "S" : "W");
        input.KeyDown(east ? "W" : "S");
    }
};

void BM_DoorsIdle(benchmark::State& state) {
    Log::SetConsole(false);
    WorldOptions o;
    o.headless = true;
    auto world = std::make_unique<World>(o);
    world->LoadSceneNow("WorldDemo");
    if (state.range(0) > 0) PlaceIdleObjects(static_cast<int>(state.range(0)), static_cast<Mix>(state.range(1)));
    world->Run(240);  // everything started, the pickups settled and asleep
    PlayerEvent* player = PlayerEvent::instance.get();
    if (!player) {
        state.SkipWithError("no player in WorldDemo");
        return;
    }
    InputSystem& input = world->GetSubsystem<InputSystem>();
    Walker walker;
    for (auto _ : state) {
        walker.Step(input, player->transform()->position().x);
        world->Step(kFrame);
    }
    state.counters["x"] = player->transform()->position().x;
    int sleeping = 0;
    for (Rigidbody* rb : FindObjectsOfType<Rigidbody>()) sleeping += rb->IsSleeping();
    state.counters["asleep"] = sleeping;  // the pickups at rest, as in a quiet house
    state.counters["objects"] = static_cast<double>(state.range(0));
    world.reset();
}
// {objects, mix}: the empty house, then 500 in thirds, then 500 of each kind alone.
BENCHMARK(BM_DoorsIdle)
    ->Args({0, 0})
    ->Args({500, static_cast<int>(Mix::Thirds)})
    ->Args({500, static_cast<int>(Mix::Doors)})
    ->Args({500, static_cast<int>(Mix::Drawers)})
    ->Args({500, static_cast<int>(Mix::Pickups)})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

}  // namespace
}  // namespace exposure

BENCHMARK_MAIN();
