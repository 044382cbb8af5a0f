#pragma once
// The world's lifecycle and scheduling machinery: waking and enabling behaviours, the
// per-frame hook lists, destruction, scene swaps and the queues of waiting sequences and
// delayed calls. Only the engine uses it (GameObject, Behaviour, the sequences, the scene
// loader, the services); game code reaches the same behaviour through GameObject,
// Behaviour, SceneManager and the sequence awaitables, never through World.
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "GameObject.h"
#include "Scene.h"
#include "Sequence.h"
#include "World.h"

namespace exposure {

namespace detail {
struct InvokeRecord {
    Ref<Behaviour> owner;
    std::string name;
    std::function<void()> fn;
    float repeat = -1.0f;
    bool cancelled = false;
};
}  // namespace detail

class WorldScheduler {
public:
    explicit WorldScheduler(World& world) : _world(world) {}
    WorldScheduler(const WorldScheduler&) = delete;
    WorldScheduler& operator=(const WorldScheduler&) = delete;

    static WorldScheduler& Of(World& world) { return *world._scheduler; }
    static WorldScheduler& Current() { return Of(World::Get()); }

    // Lifecycle.
    void ActivateHierarchy(GameObject* go);
    void DeactivateHierarchy(GameObject* go);
    void BehaviourEnabledChanged(Behaviour* b);
    void AwakeNewComponent(Component* c);
    void SendApplicationFocus(bool focus);

    // Destruction.
    void MarkForDestroy(Object* obj, float delay);
    void DestroyNow(Object* obj);

    // Sequences and delayed calls.
    void ScheduleNextFrame(detail::SequenceState* s);
    void ScheduleGameTime(detail::SequenceState* s, float seconds);
    void ScheduleRealTime(detail::SequenceState* s, float seconds);
    void SchedulePoll(detail::SequenceState* s, std::function<bool()> condition, bool whileTrue);
    void ScheduleEndOfFrame(detail::SequenceState* s);
    void ResumeSequence(const std::shared_ptr<detail::SequenceState>& s);
    void StopSequence(const std::shared_ptr<detail::SequenceState>& s);
    void AddInvoke(const std::shared_ptr<detail::InvokeRecord>& r, float seconds);
    size_t pendingSequenceTimers() const { return _gameTimers.size() + _realTimers.size(); }

    // Objects and scenes.
    GameObject* NewObject(Scene& scene, std::string name);
    void MoveObject(GameObject* go, Scene& from, Scene& to);
    // Moves a staged (not yet live) object tree into the live scenes under `parent` (or to
    // the root of the active scene) and wakes it.
    void GoLive(Scene& staging, GameObject* root, Transform* parent);
    // Makes a built scene the active scene: the old one is unloaded, World::sceneWaking is
    // raised, the new one wakes, then World::sceneLoaded.
    void SwapInScene(std::unique_ptr<Scene> built);

private:
    friend class World;  // the frame loop runs the phases below

    struct BehaviourList {
        std::vector<Behaviour*> items;
        bool dirty = false;
    };
    struct TimerEntry {
        double due;
        uint64_t order;
        std::shared_ptr<detail::SequenceState> state;
        uint32_t token;
        int64_t frame;
        bool operator>(const TimerEntry& o) const { return due != o.due ? due > o.due : order > o.order; }
    };
    struct WaitEntry {
        std::shared_ptr<detail::SequenceState> state;
        uint32_t token;
        int64_t frame;
    };
    struct InvokeEntry {
        double due;
        uint64_t order;
        int64_t frame;
        std::shared_ptr<detail::InvokeRecord> record;
        bool operator>(const InvokeEntry& o) const { return due != o.due ? due > o.due : order > o.order; }
    };
    struct DelayedDestroy {
        double due;
        uint64_t order;
        Ref<Object> target;
        bool operator>(const DelayedDestroy& o) const { return due != o.due ? due > o.due : order > o.order; }
    };
    using TimerQueue = std::priority_queue<TimerEntry, std::vector<TimerEntry>, std::greater<>>;

    // Frame phases (World::Step).
    template <typename F>
    void RunList(int list, F&& call);
    void RunStartPhase();
    void RunSequencePhase();
    void RunEndOfFrame();
    void RunPendingDestroy();
    // Destroys every object of a scene (scene unload, world end).
    void DestroySceneObjects(Scene& scene);

    void ListAdd(int list, Behaviour* b);
    void ListRemove(int list, Behaviour* b);
    void ListCompact(int list);
    void EnableBehaviour(Behaviour* b);
    void DisableBehaviour(Behaviour* b);
    void StopCoroutinesOf(Behaviour* b);
    void RunTimers(TimerQueue& q, double now);
    void DestroyTree(GameObject* go);
    void DestroyComponent(Component* c);
    void UnloadActiveScene();
    void MakeLive(GameObject* go);
    void FinishSequence(const std::shared_ptr<detail::SequenceState>& s);
    static std::shared_ptr<detail::SequenceState> ShareState(detail::SequenceState* s);

    World& _world;
    BehaviourList _lists[3];  // FixedUpdate, Update, LateUpdate
    int _iterating[3] = {0, 0, 0};
    std::vector<Ref<Behaviour>> _startQueue;

    TimerQueue _gameTimers, _realTimers;
    std::vector<WaitEntry> _nextFrame, _endOfFrame;
    std::vector<WaitEntry> _polls;
    std::priority_queue<InvokeEntry, std::vector<InvokeEntry>, std::greater<>> _invokes;
    std::priority_queue<DelayedDestroy, std::vector<DelayedDestroy>, std::greater<>> _delayedDestroy;
    std::vector<Ref<Object>> _destroyQueue;
    uint64_t _order = 0;
};

template <typename F>
void WorldScheduler::RunList(int list, F&& call) {
    BehaviourList& l = _lists[list];
    if (_iterating[list] == 0 && l.dirty) ListCompact(list);
    ++_iterating[list];
    const size_t n = l.items.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = l.items[i];
        if (b) call(b);
    }
    if (--_iterating[list] == 0 && l.dirty) ListCompact(list);
}

}  // namespace exposure
