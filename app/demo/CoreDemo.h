#pragma once
// Behaviours of the engine's own demo scenes (not the game): they exercise sequences,
// delayed calls and templates and log what happens.
#include <memory>
#include <string>

#include "engine/scene/Engine.h"
#include "engine/scene/Reflection.h"
#include "engine/scene/SceneLoader.h"

namespace exposure::demo {

// Spawns sparks from a template on a timed sequence and reports on a delayed call.
class DemoSpawner : public Behaviour {
public:
    static void Reflect(TypeBuilder<DemoSpawner>& t);
    std::string m_Template = "Prefabs/CoreDemoSpark";
    float m_Interval = 0.5f;
    int m_Count = 3;
    float m_ReportDelay = 1.0f;
    Ref<Transform> tf_SpawnPoint;

    void Start() override;
    void Report();
    int spawned() const { return _spawned; }

private:
    Sequence SpawnCoroutine();
    Sequence PulseCoroutine();
    int _spawned = 0;
    std::shared_ptr<Template> _template;
};

// A spark fades after its lifetime.
class DemoSpark : public Behaviour {
public:
    static void Reflect(TypeBuilder<DemoSpark>& t);
    float m_LifeTime = 0.75f;
    void Start() override;
    void OnDestroy() override;
    static inline int alive = 0;
};

}  // namespace exposure::demo
