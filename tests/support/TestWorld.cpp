/*
 * Runs a headless World for one test, with a temporary data folder that lives as long as the
 * object. Options must be complete before the World is built, since they are moved into it.
 */
#include "TestWorld.h"

#include <cmath>
#include <filesystem>
#include <random>

#include "engine/scene/WorldScheduler.h"

namespace exposure {

TestWorld::TestWorld(Config config) : _quiet(config.quiet) {
    if (_quiet) Log::SetConsole(false);
    WorldOptions o;
    o.headless = true;
    o.frameTime = config.frameTime;
    o.seed = config.seed;
    o.platform = config.platform;
    o.options.Set("headless", "1");
    o.options.Set("platform", config.platform);
    // Every test world has a data folder of its own, never the user's.
    std::random_device rd;
    _dataDir = std::filesystem::temp_directory_path() /
               ("exposure-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(_dataDir);
    o.options.Set("data-dir", _dataDir.string());
    _world = std::make_unique<World>(std::move(o));
}

TestWorld::~TestWorld() {
    // The world goes first, so it no longer exists when its data folder is deleted.
    _world.reset();
    std::error_code ec;
    // The error_code form reports failure without throwing, which would end the process from a
    // destructor.
    std::filesystem::remove_all(_dataDir, ec);
    if (_quiet) Log::SetConsole(true);
}

void TestWorld::Step(int frames) { _world->Run(frames); }

void TestWorld::StepSeconds(float seconds) {
    // Rounds up to whole frames. The small subtraction absorbs float error: 0.3 s at 1/60 s stays
    // 18 frames even if the division gives slightly more.
    int frames = static_cast<int>(std::ceil(seconds / _world->options().frameTime - 1e-4f));
    _world->Run(frames);
}

GameObject* TestWorld::Create(const std::string& name, GameObject* parent) {
    GameObject* go = GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent->transform(), false);
    return go;
}

Scene& TestWorld::LoadSceneText(const std::string& json, const std::string& name) {
    ParsedFile file = SceneLoader::ParseText(json, name + ".json");
    WorldScheduler::Of(*_world).SwapInScene(SceneLoader::Build(*_world, name, file));
    return _world->activeScene();
}

}  // namespace exposure
