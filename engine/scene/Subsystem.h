#pragma once
// Engine services (physics, navigation, audio, rendering, UI, input) plug into the frame
// loop through this interface. A service is created on first use by World::GetSubsystem<T>()
// and lives as long as the world.
#include <string>

namespace exposure {

class World;
class Scene;

class Subsystem {
public:
    explicit Subsystem(World& world) : _world(world) {}
    virtual ~Subsystem() = default;
    Subsystem(const Subsystem&) = delete;
    Subsystem& operator=(const Subsystem&) = delete;

    // 1. Input events become input-action messages.
    virtual void OnInput() {}
    // 2. One fixed step, after FixedUpdate: physics step and contact callbacks.
    virtual void OnFixedStep(float /*fixedDeltaTime*/) {}
    // 6. Navigation agents move.
    virtual void OnNavigation(float /*deltaTime*/) {}
    // 7. Animation.
    virtual void OnAnimation(float /*deltaTime*/) {}
    // 9. The live virtual camera drives the main camera; audio positions update.
    virtual void OnLateFrame() {}
    // 10. Render.
    virtual void OnRender() {}
    // After a scene has become active (its objects awake), and before one is unloaded.
    virtual void OnSceneLoaded(Scene& /*scene*/) {}
    virtual void OnSceneUnloading(Scene& /*scene*/) {}
    // A change of scene asked with SceneManager::LoadScene that could not be made (no such
    // file, or one that does not parse or build): the active scene stays.
    virtual void OnSceneLoadFailed(const std::string& /*name*/, const std::string& /*reason*/) {}
    // Order within a phase; lower runs first.
    virtual int Order() const { return 0; }

    World& world() const { return _world; }

private:
    World& _world;
};

}  // namespace exposure
