/*
 * Decides when behaviours wake, start, run, stop and die, and when suspended sequences and delayed
 * calls continue. An enabled behaviour waits in the start queue until its Start has run, and only
 * then joins the hook lists that World::Step runs. Destruction is queued and carried out near the
 * end of the frame, children before parents. Nearly every callback may destroy, disable or create
 * objects, so loops work on copies made of Ref handles and test them again after each call.
 * Sequence waits carry a token and a frame number, by which outdated or too early entries are
 * recognised.
 */
#include "WorldScheduler.h"

#include <algorithm>

#include "Reflection.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace exposure {

// --- per-frame hook lists ----------------------------------------------------------------

void WorldScheduler::ListAdd(int list, Behaviour* b) {
    // _listIndex is both the position in the list and the membership mark, with -1 for absent, so
    // adding twice does nothing.
    if (b->_listIndex[list] >= 0) return;
    BehaviourList& l = _lists[list];
    b->_listIndex[list] = static_cast<int>(l.items.size());
    l.items.push_back(b);
}

void WorldScheduler::ListRemove(int list, Behaviour* b) {
    int i = b->_listIndex[list];
    if (i < 0) return;
    BehaviourList& l = _lists[list];
    // Leaves a hole instead of erasing: a pass may be running over this list, and the stored
    // positions of the other behaviours must stay right.
    l.items[static_cast<size_t>(i)] = nullptr;
    b->_listIndex[list] = -1;
    l.dirty = true;  // compacted after the next pass over the list
}

// Closes the holes in order and rewrites the stored positions: [A, null, C] becomes [A, C], and
// C's index goes from 2 to 1. Must not run during a pass over the list.
void WorldScheduler::ListCompact(int list) {
    BehaviourList& l = _lists[list];
    size_t w = 0;
    for (size_t r = 0; r < l.items.size(); ++r) {
        Behaviour* b = l.items[r];
        if (!b) continue;
        b->_listIndex[list] = static_cast<int>(w);
        l.items[w++] = b;
    }
    l.items.resize(w);
    l.dirty = false;
}

// --- lifecycle ---------------------------------------------------------------------------

void WorldScheduler::EnableBehaviour(Behaviour* b) {
    if (b->_activeAndEnabled) return;
    // Set before OnEnable, so that a nested enable returns at once and a nested disable takes
    // effect.
    b->_activeAndEnabled = true;
    b->OnEnable();
    if (!b->_activeAndEnabled) return;  // switched off again in OnEnable
    // Hook lists are for started behaviours only. The others queue for Start once, however often
    // they are switched off and on before it.
    if (b->_started) {
        uint32_t hooks = b->type().hooks;
        if (hooks & kHookFixedUpdate) ListAdd(0, b);
        if (hooks & kHookUpdate) ListAdd(1, b);
        if (hooks & kHookLateUpdate) ListAdd(2, b);
    } else if (!b->_startQueued) {
        b->_startQueued = true;
        _startQueue.emplace_back(b);
    }
}

void WorldScheduler::DisableBehaviour(Behaviour* b) {
    if (!b->_activeAndEnabled) return;
    b->_activeAndEnabled = false;
    // The start queue is left alone; RunStartPhase skips an entry that is disabled when its turn
    // comes.
    for (int l = 0; l < 3; ++l) ListRemove(l, b);
    b->OnDisable();
}

// Wakes an object and then its active children, parents first. Each component gets Awake and
// OnEnable before the next component is looked at.
void WorldScheduler::ActivateHierarchy(GameObject* go) {
    go->_activeInHierarchy = true;
    Ref<GameObject> self(go);
    // By index with the size read each time, because Awake may add components to this object.
    for (size_t i = 0; i < go->_components.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(go->_components[i].get());
        if (!b || b->_destroyPending) continue;
        if (!b->_awoken) {
            b->_awoken = true;
            b->Awake();
            // Awake may have destroyed or deactivated the object; going on would use a dead object
            // or enable behaviours on an inactive one.
            if (!self || !go->_activeInHierarchy) return;
        }
        if (b->_enabled && !b->_activeAndEnabled) EnableBehaviour(b);
        if (!self || !go->_activeInHierarchy) return;
    }
    std::vector<Ref<GameObject>> kids;
    kids.reserve(go->_transform->_children.size());
    for (Transform* t : go->_transform->_children) kids.emplace_back(t->gameObject());
    for (auto& k : kids) {
        if (!self || !go->_activeInHierarchy) return;
        // Skips children that a callback has already activated, and those that are not live yet.
        if (k && k->_activeSelf && !k->_activeInHierarchy && k->_live) ActivateHierarchy(k.get());
    }
}

// Turns off the object's own behaviours first, then its active children. Their sequences are
// stopped for good and do not continue on reactivation.
void WorldScheduler::DeactivateHierarchy(GameObject* go) {
    go->_activeInHierarchy = false;
    for (size_t i = 0; i < go->_components.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(go->_components[i].get());
        if (!b) continue;
        StopCoroutinesOf(b);
        DisableBehaviour(b);
    }
    std::vector<Ref<GameObject>> kids;
    for (Transform* t : go->_transform->_children) kids.emplace_back(t->gameObject());
    for (auto& k : kids)
        if (k && k->_activeInHierarchy) DeactivateHierarchy(k.get());
}

void WorldScheduler::BehaviourEnabledChanged(Behaviour* b) {
    GameObject* go = b->gameObject();
    // On an object that is not live or not active the new setting just stays stored;
    // ActivateHierarchy reads it later.
    if (!go || !go->_live || !go->_activeInHierarchy || b->_destroyPending) return;
    if (b->_enabled) {
        if (!b->_awoken) {
            b->_awoken = true;
            b->Awake();
        }
        // Tested again because Awake may have switched the behaviour off.
        if (b->_enabled) EnableBehaviour(b);
    } else {
        // Unlike deactivating the object, this leaves running sequences alone.
        DisableBehaviour(b);
    }
}

// Wakes a component without looking at _awoken, so it must be called once per component. On an
// inactive object Awake still runs here, but OnEnable waits for activation.
void WorldScheduler::AwakeNewComponent(Component* c) {
    auto* b = dynamic_cast<Behaviour*>(c);
    if (!b) return;
    Ref<Behaviour> self(b);
    b->_awoken = true;
    b->Awake();
    if (self && b->_enabled && b->gameObject()->_activeInHierarchy) EnableBehaviour(b);
}

void WorldScheduler::RunStartPhase() {
    if (_startQueue.empty()) return;
    std::vector<Ref<Behaviour>> queue;
    // Behaviours enabled by a Start land in the emptied queue and start in the next frame.
    queue.swap(_startQueue);
    for (auto& r : queue) {
        Behaviour* b = r.get();
        if (!b) continue;
        // Cleared even when the entry is skipped, so a behaviour disabled now can queue again when
        // it is next enabled.
        b->_startQueued = false;
        if (b->_started || !b->_activeAndEnabled) continue;
        // Set before Start: if Start switches the behaviour off and on, EnableBehaviour puts it in
        // the hook lists, and the adds below then do nothing.
        b->_started = true;
        b->Start();
        if (!r || !b->_activeAndEnabled) continue;
        uint32_t hooks = b->type().hooks;
        if (hooks & kHookFixedUpdate) ListAdd(0, b);
        if (hooks & kHookUpdate) ListAdd(1, b);
        if (hooks & kHookLateUpdate) ListAdd(2, b);
    }
}

void WorldScheduler::SendApplicationFocus(bool focus) {
    // Targets are collected first, so handlers can create or destroy objects without disturbing
    // the walk over the scenes.
    std::vector<Ref<Behaviour>> targets;
    _world.ForEachObject([&](GameObject* go) {
        if (!go->_activeInHierarchy) return;
        for (auto& c : go->_components)
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->_activeAndEnabled) targets.emplace_back(b);
    });
    for (auto& t : targets)
        if (t) t->OnApplicationFocus(focus);
}

// --- objects and destruction -------------------------------------------------------------

GameObject* WorldScheduler::NewObject(Scene& scene, std::string name) {
    auto owned = std::unique_ptr<GameObject>(new GameObject());
    GameObject* go = owned.get();
    go->_name = std::move(name);
    // The scene owns the object from here on; the returned pointer owns nothing.
    scene.Adopt(std::move(owned));
    return go;
}

void WorldScheduler::MoveObject(GameObject* go, Scene& from, Scene& to) {
    if (&from == &to) return;
    to.Adopt(from.Release(go));
}

// Marks the whole subtree, inactive objects included, so that they can wake when activated later.
void WorldScheduler::MakeLive(GameObject* go) {
    go->_live = true;
    for (Transform* c : go->_transform->_children) MakeLive(c->gameObject());
}

// Moves a subtree built in a staging scene into play. All its objects change scene and become live
// before any callback runs, so an Awake can reach the complete subtree.
void WorldScheduler::GoLive(Scene& staging, GameObject* root, Transform* parent) {
    Scene& target = parent ? *parent->gameObject()->scene() : *_world._activeScene;
    std::vector<GameObject*> all;
    std::vector<Transform*> stack{root->transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        all.push_back(t->gameObject());
        // Pushed in reverse so that siblings come off the stack in order: a root with children A
        // and B is listed as root, A, B.
        for (auto it = t->_children.rbegin(); it != t->_children.rend(); ++it) stack.push_back(*it);
    }
    for (GameObject* o : all) MoveObject(o, staging, target);
    MakeLive(root);
    if (parent) {
        root->transform()->SetParent(parent, false);
    } else if (root->_activeSelf) {
        ActivateHierarchy(root);
    }
}

void WorldScheduler::MarkForDestroy(Object* obj, float delay) {
    if (delay > 0.0f) {
        // A delayed request marks nothing yet; the object behaves as usual until the time has
        // come.
        _delayedDestroy.push({Time::timeAsDouble + delay, ++_order, Ref<Object>(obj)});
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        // A repeated request is dropped, so the object is queued once.
        if (go->_destroyPending) return;
        go->_destroyPending = true;
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("Destroying the transform component is not permitted. Destroy the GameObject instead.");
            return;
        }
        if (c->_destroyPending) return;
        c->_destroyPending = true;
    }
    _destroyQueue.emplace_back(obj);
}

void WorldScheduler::DestroyNow(Object* obj) {
    if (auto* go = dynamic_cast<GameObject*>(obj)) {
        DestroyTree(go);
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        DestroyComponent(c);
    }
}

// Destroys children first, then disables this object's behaviours, then calls OnDestroy, and frees
// the object last.
void WorldScheduler::DestroyTree(GameObject* go) {
    // Stops a callback from entering the destruction of the same object again.
    if (go->_dying) return;
    go->_dying = true;
    go->_destroyPending = true;
    Ref<GameObject> self(go);
    std::vector<Ref<GameObject>> kids;
    for (Transform* t : go->_transform->_children) kids.emplace_back(t->gameObject());
    for (auto& k : kids)
        if (k) DestroyTree(k.get());
    std::vector<Ref<Behaviour>> behaviours;
    for (auto& c : go->_components)
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours.emplace_back(b);
    // All behaviours are disabled before the first OnDestroy, so none of them still receives frame
    // hooks by then.
    for (auto& b : behaviours) {
        if (!b) continue;
        StopCoroutinesOf(b.get());
        DisableBehaviour(b.get());
    }
    for (auto& b : behaviours) {
        // A behaviour that never woke gets no OnDestroy, and none gets it twice.
        if (!b || !b->_awoken || b->_destroyedHooks) continue;
        b->_destroyedHooks = true;
        b->OnDestroy();
    }
    // A callback may already have freed the object.
    if (!self) return;
    // After OnDestroy, so delayed calls made there are cancelled too.
    for (auto& b : behaviours)
        if (b) b->CancelInvoke();
    if (Transform* p = go->_transform->_parent) {
        auto& s = p->_children;
        s.erase(std::remove(s.begin(), s.end(), go->_transform), s.end());
        go->_transform->_parent = nullptr;
    }
    // Children were removed already; drop any that were added during the callbacks.
    for (Transform* t : go->_transform->_children) t->_parent = nullptr;
    go->_transform->_children.clear();
    // Release hands back ownership and reset deletes the object; go must not be used after this.
    if (Scene* s = go->_scene) s->Release(go).reset();
}

void WorldScheduler::DestroyComponent(Component* c) {
    if (dynamic_cast<Transform*>(c)) {
        Log::Error("Destroying the transform component is not permitted. Destroy the GameObject instead.");
        return;
    }
    // Read while the component surely exists, as the callbacks below may destroy it.
    GameObject* go = c->gameObject();
    Ref<Component> self(c);
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        StopCoroutinesOf(b);
        DisableBehaviour(b);
        if (self && b->_awoken && !b->_destroyedHooks) {
            b->_destroyedHooks = true;
            b->OnDestroy();
        }
        if (self) b->CancelInvoke();
    }
    // If the component is gone, go->_components must not be searched for it.
    if (!self) return;
    auto& comps = go->_components;
    for (auto it = comps.begin(); it != comps.end(); ++it) {
        if (it->get() == c) {
            comps.erase(it);
            break;
        }
    }
}

void WorldScheduler::RunPendingDestroy() {
    // Delayed requests now due join the queue first and are carried out in this same call.
    while (!_delayedDestroy.empty() && _delayedDestroy.top().due <= Time::timeAsDouble) {
        Ref<Object> target = _delayedDestroy.top().target;
        _delayedDestroy.pop();
        if (target) MarkForDestroy(target.get(), 0.0f);
    }
    // Repeats until nothing is left, so objects that an OnDestroy marks also go in this frame.
    while (!_destroyQueue.empty()) {
        std::vector<Ref<Object>> queue;
        queue.swap(_destroyQueue);
        for (auto& r : queue)
            if (r) DestroyNow(r.get());
    }
}

void WorldScheduler::DestroySceneObjects(Scene& scene) {
    std::vector<Ref<GameObject>> roots;
    for (GameObject* r : scene.GetRootGameObjects()) roots.emplace_back(r);
    // Adds parentless objects already marked for destruction. One listed twice is harmless, since
    // its second Ref is empty by the time it is reached.
    for (auto& objectRef : scene._objects)
        if (objectRef->_destroyPending && !objectRef->_transform->_parent) roots.emplace_back(objectRef.get());
    for (auto& r : roots)
        if (r) DestroyTree(r.get());
    while (!scene._objects.empty()) DestroyTree(scene._objects.back().get());
}

void WorldScheduler::UnloadActiveScene() {
    _world.ForEachSubsystem([&](Subsystem& s) { s.OnSceneUnloading(*_world._activeScene); });
    DestroySceneObjects(*_world._activeScene);
}

// Replaces the active scene with a fully built one. The order matters: the old objects go first,
// then the new scene becomes active, all its objects become live, and only then do they wake. The
// persistent scene is not touched.
void WorldScheduler::SwapInScene(std::unique_ptr<Scene> built) {
    UnloadActiveScene();
    auto& active = _world._activeScene;
    // Frees the old Scene, whose objects must be gone by now.
    active = std::move(built);
    active->_loaded = true;
    // Before the objects go live, so nothing a handler does can wake them early.
    _world.sceneWaking.Invoke(*active);
    std::vector<Ref<GameObject>> roots;
    for (auto& o : active->_objects) {
        // Every object is live before the first Awake, so one that wakes early can activate
        // another.
        o->_live = true;
        if (!o->_transform->_parent) roots.emplace_back(o.get());
    }
    _world._sceneActivating = true;
    // Tested again for each root, because an earlier Awake may have destroyed, deactivated or
    // already activated it.
    for (auto& r : roots)
        if (r && r->_activeSelf && !r->_activeInHierarchy) ActivateHierarchy(r.get());
    _world._sceneActivating = false;
    _world.ForEachSubsystem([&](Subsystem& s) { s.OnSceneLoaded(*active); });
    _world.sceneLoaded.Invoke(*active);
}

// --- sequences and delayed calls ---------------------------------------------------------

std::shared_ptr<detail::SequenceState> WorldScheduler::ShareState(detail::SequenceState* s) { return s->self.lock(); }

void WorldScheduler::ScheduleNextFrame(detail::SequenceState* s) {
    // The new token makes older wait entries of this sequence outdated, so a sequence has one
    // valid wait at a time. The frame number keeps it from being resumed in the frame in which it
    // began to wait.
    _nextFrame.push_back({ShareState(s), ++s->token, Time::frameCount});
}

void WorldScheduler::ScheduleGameTime(detail::SequenceState* s, float seconds) {
    // Game time: a wait of 0.5 begun at 2.0 is due at 2.5 and stands still while the time scale is
    // 0. Even a zero wait lasts until the next frame.
    _gameTimers.push({Time::timeAsDouble + seconds, ++_order, ShareState(s), ++s->token, Time::frameCount});
}

void WorldScheduler::ScheduleRealTime(detail::SequenceState* s, float seconds) {
    // Counts unscaled time, so it also runs out while the game is paused by its time scale.
    _realTimers.push({Time::unscaledTimeAsDouble + seconds, ++_order, ShareState(s), ++s->token, Time::frameCount});
}

void WorldScheduler::SchedulePoll(detail::SequenceState* s, std::function<bool()> condition, bool whileTrue) {
    s->poll = std::move(condition);
    // True waits as long as the condition holds, false waits until it holds.
    s->pollWhile = whileTrue;
    _polls.push_back({ShareState(s), ++s->token, Time::frameCount});
}

void WorldScheduler::ScheduleEndOfFrame(detail::SequenceState* s) {
    _endOfFrame.push_back({ShareState(s), ++s->token, Time::frameCount});
}

void WorldScheduler::ResumeSequence(const std::shared_ptr<detail::SequenceState>& s) {
    if (!s || s->stopped || s->finished || !s->resumePoint) return;
    // While this is set, StopSequence only marks the sequence: a coroutine that is executing must
    // not be destroyed.
    s->running = true;
    s->resumePoint.resume();
    s->running = false;
    // A stop requested from inside the coroutine is completed here, once it has suspended or
    // returned.
    if (s->finished || s->stopped) FinishSequence(s);
}

void WorldScheduler::FinishSequence(const std::shared_ptr<detail::SequenceState>& s) {
    if (s->root) {
        auto h = s->root;
        // Both handles are cleared before destroy(), which runs the destructors of the coroutine's
        // locals; code called from them finds nothing left to resume or destroy.
        s->root = {};
        s->resumePoint = {};
        h.destroy();
    }
    s->poll = nullptr;
    if (Behaviour* owner = s->owner) {
        if (owner->_scheduled) {
            auto& list = owner->_scheduled->coroutines;
            list.erase(std::remove(list.begin(), list.end(), s), list.end());
        }
        s->owner = nullptr;
    }
}

void WorldScheduler::StopSequence(const std::shared_ptr<detail::SequenceState>& s) {
    if (!s || s->finished || s->stopped) return;
    s->stopped = true;
    // Outdates the waits still queued for this sequence; they are dropped when their turn comes.
    ++s->token;
    if (!s->running) FinishSequence(s);
}

void WorldScheduler::StopCoroutinesOf(Behaviour* b) {
    if (!b->_scheduled || b->_scheduled->coroutines.empty()) return;
    // A copy, because FinishSequence removes each sequence from the owner's list.
    auto list = b->_scheduled->coroutines;
    for (auto& s : list) StopSequence(s);
}

void WorldScheduler::RunTimers(TimerQueue& q, double now) {
    std::vector<TimerEntry> later;
    while (!q.empty() && q.top().due <= now) {
        TimerEntry e = q.top();
        q.pop();
        // Entries are not searched for in the queue when a sequence stops or waits anew; they are
        // recognised and dropped here.
        if (e.state->stopped || e.state->finished || e.token != e.state->token) continue;
        if (e.frame >= Time::frameCount) {
            // Set aside until the loop ends: pushed back at once, a due entry would return to the
            // top and the loop would never finish.
            later.push_back(std::move(e));
            continue;
        }
        ResumeSequence(e.state);
    }
    for (auto& e : later) q.push(std::move(e));
}

void WorldScheduler::RunSequencePhase() {
    RunTimers(_gameTimers, Time::timeAsDouble);
    RunTimers(_realTimers, Time::unscaledTimeAsDouble);

    if (!_nextFrame.empty()) {
        std::vector<WaitEntry> list;
        // Sequences that wait for a frame again while being resumed go into the fresh list.
        list.swap(_nextFrame);
        for (auto& e : list) {
            if (e.state->stopped || e.state->finished || e.token != e.state->token) continue;
            if (e.frame >= Time::frameCount) {
                _nextFrame.push_back(std::move(e));
                continue;
            }
            ResumeSequence(e.state);
        }
    }

    if (!_polls.empty()) {
        std::vector<WaitEntry> list, keep;
        list.swap(_polls);
        for (auto& e : list) {
            auto& s = e.state;
            if (s->stopped || s->finished || e.token != s->token) continue;
            if (e.frame >= Time::frameCount || !s->poll) {
                keep.push_back(std::move(e));
                continue;
            }
            // The condition is outside code that may stop this very sequence, hence the second
            // check below.
            bool holds = s->poll();
            if (s->pollWhile) holds = !holds;
            if (s->stopped || s->finished || e.token != s->token) continue;
            if (holds) {
                // Cleared before resuming, because the sequence may set its next condition while
                // it runs.
                s->poll = nullptr;
                ResumeSequence(s);
            } else {
                keep.push_back(std::move(e));
            }
        }
        for (auto& e : keep) _polls.push_back(std::move(e));
    }

    // Delayed calls made while this phase runs wait for the next frame.
    std::vector<InvokeEntry> later;
    // Calls added from here on get a higher order number. With a limit of 120, a zero-delay call
    // made by a callback gets at least 121 and is set aside though already due.
    const uint64_t limit = _order;
    while (!_invokes.empty() && _invokes.top().due <= Time::timeAsDouble) {
        InvokeEntry e = _invokes.top();
        _invokes.pop();
        auto& r = e.record;
        if (r->cancelled || !r->owner) continue;
        if (e.order > limit) {
            later.push_back(e);
            continue;
        }
        if (r->repeat > 0.0f) {
            // Counted from the planned time, not the actual one, so delays do not add up: due at
            // 1.00, run at 1.01 and repeated every 0.25, it is next due at 1.25. It runs at most
            // once per frame, even when several repeats are overdue.
            later.push_back({e.due + r->repeat, ++_order, Time::frameCount, r});
        } else {
            r->cancelled = true;  // done
        }
        Behaviour* owner = r->owner.get();
        auto fn = r->fn;
        fn();
        // The owner is tested again before its list is touched, since the call may have destroyed
        // it.
        if (r->owner && r->repeat <= 0.0f && owner->_scheduled) {
            auto& list = owner->_scheduled->invokes;
            list.erase(std::remove(list.begin(), list.end(), r), list.end());
        }
    }
    for (auto& e : later) _invokes.push(std::move(e));
}

void WorldScheduler::AddInvoke(const std::shared_ptr<detail::InvokeRecord>& r, float seconds) {
    // A negative delay counts as zero.
    _invokes.push({Time::timeAsDouble + std::max(seconds, 0.0f), ++_order, Time::frameCount, r});
}

void WorldScheduler::RunEndOfFrame() {
    if (_endOfFrame.empty()) return;
    std::vector<WaitEntry> list;
    // No frame check is needed here: entries made in this frame are meant to run, and a sequence
    // that waits for the end of frame again goes into the new list for the next one.
    list.swap(_endOfFrame);
    for (auto& e : list) {
        if (e.state->stopped || e.state->finished || e.token != e.state->token) continue;
        ResumeSequence(e.state);
    }
}

}  // namespace exposure
