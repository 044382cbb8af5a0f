#pragma once
// Headless test fixture: a world stepping at a fixed frame time, with the log captured.
//
//   TestWorld tw;                       // desktop, 1/60 s frames, seed 1
//   auto* door = tw.Add<Door>("Door");  // a new object with a component
//   tw.Step(10);                        // ten frames
//   EXPECT_TRUE(tw.log().Contains("opened"));
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/World.h"

namespace exposure {

class TestWorld {
public:
    struct Config {
        std::string platform = "desktop";
        float frameTime = 1.0f / 60.0f;
        uint32_t seed = 1;
        bool quiet = true;  // console log off (the capture still sees everything)
    };
    TestWorld() : TestWorld(Config{}) {}
    explicit TestWorld(Config config);
    ~TestWorld();

    World& world() { return *_world; }
    LogCapture& log() { return _log; }

    void Step(int frames = 1);
    // Steps whole frames until at least `seconds` of frame time have passed.
    void StepSeconds(float seconds);

    GameObject* Create(const std::string& name, GameObject* parent = nullptr);
    template <typename T>
    T* Add(const std::string& name, GameObject* parent = nullptr) {
        return Create(name, parent)->AddComponent<T>();
    }
    // Replaces the active scene with one built from JSON text (throws SceneLoadError).
    Scene& LoadSceneText(const std::string& json, const std::string& name = "Fixture");
    void LoadScene(const std::string& name) { _world->LoadSceneNow(name); }

private:
    LogCapture _log;
    std::unique_ptr<World> _world;
    bool _quiet;
};

}  // namespace exposure
