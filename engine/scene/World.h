#pragma once
// The world runs the frame loop and owns the scenes and the engine services; its scheduler
// (WorldScheduler.h, engine only) wakes behaviours and runs sequences and delayed calls.
// One world is current at a time (the game's statics read it).
//
// Frame order:
//   1 input → action messages          8 LateUpdate
//   2 fixed steps: FixedUpdate, physics 9 virtual camera drives the main camera; audio
//   3 Start for new behaviours         10 render
//   4 Update                           11 end-of-frame sequences
//   5 due sequences and delayed calls  12 pending destruction
//   6 navigation agents move           13 requested scene change / async load slices
//   7 animation
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "GameObject.h"
#include "Overlay.h"
#include "Scene.h"
#include "Sequence.h"
#include "Subsystem.h"
#include "engine/core/Action.h"
#include "engine/core/Options.h"

namespace exposure {

class AsyncOperation;

struct WorldOptions {
    bool headless = true;
    float frameTime = 1.0f / 60.0f;  // fixed real frame time of headless runs
    uint32_t seed = 0;
    std::string platform = "desktop";  // "desktop" or "phone"
    Options options;                   // every command-line option, for the services
};

class WorldScheduler;

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* Current() { return _current; }
    static World& Get();  // Current(), which must exist

    const WorldOptions& options() const { return _options; }
    WorldOptions& mutableOptions() { return _options; }
    bool isPhone() const { return _options.platform == "phone"; }

    // Runs one frame of `realDeltaTime` seconds (options().frameTime when negative).
    void Step(float realDeltaTime = -1.0f);
    void Run(int frames, float realDeltaTime = -1.0f);

    Scene& activeScene() { return *_activeScene; }
    Scene& persistentScene() { return *_persistentScene; }
    // Replaces the active scene with an empty one named `name` (objects marked to survive stay).
    Scene& ResetActiveScene(const std::string& name);

    template <typename T>
    T& GetSubsystem() {
        auto it = _subsystemIndex.find(typeid(T));
        if (it != _subsystemIndex.end()) return static_cast<T&>(*it->second);
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        AddSubsystem(typeid(T), std::move(owned));
        return ref;
    }
    template <typename T>
    T* FindSubsystem() const {
        auto it = _subsystemIndex.find(typeid(T));
        return it == _subsystemIndex.end() ? nullptr : static_cast<T*>(it->second);
    }

    // Objects of the active and persistent scenes.
    template <typename F>
    void ForEachObject(F&& f) const {
        for (Scene* s : {_activeScene.get(), _persistentScene.get()})
            for (size_t i = 0; i < s->objects().size(); ++i) f(s->objects()[i].get());
    }

    // Raised once per scene change, after the old active scene has unloaded and the new one
    // is in place, before any object of the new scene runs Awake: state that must be fresh
    // for a scene's objects is reset here rather than by whoever happens to wake first.
    Action<Scene&> sceneWaking;
    // Raised after a scene has become active.
    Action<Scene&> sceneLoaded;
    // True while a new scene's objects wake, between sceneWaking and the subsystems'
    // OnSceneLoaded: the scene is only partly awake, so whole-scene work (the navmesh) waits.
    bool sceneActivating() const { return _sceneActivating; }

    // 2D drawing from the UI to the renderer for this frame.
    OverlayDrawList& overlay() { return _overlay; }

    // Ends the run loop after this frame (window closed, Application.Quit).
    void RequestQuit() { _quitRequested = true; }
    bool quitRequested() const { return _quitRequested; }
    // A service that cannot do its job (no window, say) fails the run with a non-zero code.
    void Fail(int exitCode) {
        _exitCode = exitCode;
        _quitRequested = true;
    }
    int exitCode() const { return _exitCode; }

    // Scene changes (see SceneManager).
    void RequestSceneLoad(std::string name);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string name);
    // Loads a scene file now (tests, the runner). Throws SceneLoadError and keeps the
    // current scene when the file is damaged.
    void LoadSceneNow(const std::string& name);

private:
    friend class WorldScheduler;
    friend class AsyncOperation;
    friend class SceneManager;  // tells the services of a scene change it refused at once

    void AddSubsystem(std::type_index t, std::unique_ptr<Subsystem> s);
    // By index: a service may create another one during its hook.
    template <typename F>
    void ForEachSubsystem(F&& f) {
        for (size_t i = 0; i < _subsystems.size(); ++i) f(*_subsystems[i]);
    }
    void RunSceneChange();
    bool AdvanceAsync(AsyncOperation& op);

    static inline World* _current = nullptr;
    WorldOptions _options;
    std::unique_ptr<Scene> _activeScene;
    std::unique_ptr<Scene> _persistentScene;
    std::vector<std::unique_ptr<Subsystem>> _subsystems;
    std::unordered_map<std::type_index, Subsystem*> _subsystemIndex;
    std::unique_ptr<WorldScheduler> _scheduler;
    float _fixedAccumulator = 0.0f;

    OverlayDrawList _overlay;
    bool _quitRequested = false;
    bool _sceneActivating = false;
    int _exitCode = 0;
    std::string _pendingSceneLoad;
    std::vector<std::shared_ptr<AsyncOperation>> _asyncLoads;
};

template <typename T>
T* FindObjectOfType(bool includeInactive) {
    T* found = nullptr;
    World::Get().ForEachObject([&](GameObject* go) {
        if (found || go->destroyPending() || (!includeInactive && !go->activeInHierarchy())) return;
        found = go->GetComponent<T>();
    });
    return found;
}

template <typename T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    World::Get().ForEachObject([&](GameObject* go) {
        if (go->destroyPending() || (!includeInactive && !go->activeInHierarchy())) return;
        for (T* t : go->GetComponents<T>()) out.push_back(t);
    });
    return out;
}

}  // namespace exposure
