/*
 * Keeps the coroutines and delayed calls a behaviour has started, and hands their running to the
 * WorldScheduler. Each is a shared record listed here and passed to the scheduler, so ending one
 * means marking the record, not just dropping it from the list. The lists are created on first
 * use, which is why the stop, cancel and query methods return early when there are none.
 */
#include "Behaviour.h"

#include <algorithm>

#include "GameObject.h"
#include "WorldScheduler.h"
#include "engine/core/Log.h"

namespace exposure {

Behaviour::~Behaviour() {
    // Normally the world stops everything before deletion; this covers objects that never
    // went through it.
    if (!_scheduled) return;
    for (auto& s : _scheduled->coroutines) {
        s->owner = nullptr;
        if (!s->stopped && !s->finished) {
            s->stopped = true;
            ++s->token;
            // A coroutine frame must not be destroyed while it is executing, so a running one is
            // only marked stopped. Otherwise the handles are cleared before destroy(), so that
            // destructors run by the frame never see a state pointing at a dying frame.
            if (!s->running && s->root) {
                auto h = s->root;
                s->root = {};
                s->resumePoint = {};
                h.destroy();
            }
        }
    }
    for (auto& r : _scheduled->invokes) r->cancelled = true;
}

void Behaviour::SetEnabled(bool value) {
    // The scheduler hears only of real changes. Without a current world just the flag changes, and
    // isActiveAndEnabled() keeps its old value.
    if (_enabled == value) return;
    _enabled = value;
    if (World* w = World::Current()) WorldScheduler::Of(*w).BehaviourEnabledChanged(this);
}

Coroutine Behaviour::StartCoroutine(Sequence sequence) {
    if (!sequence.valid()) return {};
    GameObject* go = gameObject();
    // Only the object's state counts here: a disabled behaviour on an active object can still
    // start a sequence.
    if (!go || !go->activeInHierarchy() || destroyPending()) {
        Log::Error("Coroutine couldn't be started because the the game object '{}' is inactive!",
                   go ? go->name() : std::string("?"));
        return {};
    }
    auto state = std::make_shared<detail::SequenceState>();
    state->self = state;
    state->owner = this;
    // The coroutine frame passes from the Sequence to the state, whose root handle is what the
    // destructor later destroys.
    Sequence::Handle h = sequence.Release();
    h.promise().root = state.get();
    state->root = h;
    state->resumePoint = h;
    // Listed before the first resume, so a StopAllCoroutines or RunningCoroutineCount call made
    // during it already finds this sequence.
    scheduled().coroutines.push_back(state);
    WorldScheduler::Current().ResumeSequence(state);
    return Coroutine(state);
}

void Behaviour::StopCoroutine(const Coroutine& c) {
    if (!c) return;
    if (c.state()->owner != this) return;
    WorldScheduler::Current().StopSequence(c.state());
}

void Behaviour::StopAllCoroutines() {
    if (!_scheduled) return;
    // Iterates over a copy, which keeps every state alive and stays valid if stopping one changes
    // the behaviour's own list.
    auto list = _scheduled->coroutines;
    for (auto& s : list) WorldScheduler::Current().StopSequence(s);
}

size_t Behaviour::RunningCoroutineCount() const {
    if (!_scheduled) return 0;
    const auto& list = _scheduled->coroutines;
    return static_cast<size_t>(std::count_if(list.begin(), list.end(),
                                             [](const auto& s) { return !s->stopped && !s->finished; }));
}

void Behaviour::StartInvoke(std::string name, std::function<void()> fn, float seconds, float repeat) {
    auto r = std::make_shared<detail::InvokeRecord>();
    r->owner = this;
    r->name = std::move(name);
    r->fn = std::move(fn);
    r->repeat = repeat;
    auto& invokes = scheduled().invokes;
    // Cancelled records are swept out here, so repeated invokes do not pile them up.
    std::erase_if(invokes, [](const auto& x) { return x->cancelled; });
    invokes.push_back(r);
    WorldScheduler::Current().AddInvoke(r, seconds);
}

// A repeat of -1 marks a single call; InvokeRepeating accepts only rates above zero, so the two
// cannot be confused. The empty name keeps the call out of reach of a cancel by method name.
void Behaviour::Invoke(std::function<void()> fn, float seconds) { StartInvoke("", std::move(fn), seconds, -1.0f); }

void Behaviour::Invoke(std::string_view method, float seconds) {
    const MethodInfo* m = type().FindMethod(method);
    if (!m) {
        Log::Error("Trying to Invoke method: {}.{} couldn't be called.", type().name, method);
        return;
    }
    StartInvoke(std::string(method), [this, m] { m->call(type().self(this), {}); }, seconds, -1.0f);
}

void Behaviour::InvokeRepeating(std::string_view method, float seconds, float repeatRate) {
    const MethodInfo* m = type().FindMethod(method);
    if (!m) {
        Log::Error("Trying to Invoke method: {}.{} couldn't be called.", type().name, method);
        return;
    }
    if (repeatRate <= 0.0f) {
        Log::Error("InvokeRepeating: repeat rate of {} must be greater than zero", method);
        return;
    }
    StartInvoke(std::string(method), [this, m] { m->call(type().self(this), {}); }, seconds, repeatRate);
}

void Behaviour::CancelInvoke() {
    if (!_scheduled) return;
    // The scheduler was given these same records, so the flag must be set before the list lets go
    // of them.
    for (auto& r : _scheduled->invokes) r->cancelled = true;
    _scheduled->invokes.clear();
}

void Behaviour::CancelInvoke(std::string_view method) {
    if (!_scheduled) return;
    auto& invokes = _scheduled->invokes;
    for (auto& r : invokes)
        if (r->name == method) r->cancelled = true;
    std::erase_if(invokes, [](const auto& x) { return x->cancelled; });
}

bool Behaviour::IsInvoking() const {
    if (!_scheduled) return false;
    const auto& invokes = _scheduled->invokes;
    return std::any_of(invokes.begin(), invokes.end(), [](const auto& r) { return !r->cancelled; });
}

bool Behaviour::IsInvoking(std::string_view method) const {
    if (!_scheduled) return false;
    const auto& invokes = _scheduled->invokes;
    return std::any_of(invokes.begin(), invokes.end(),
                       [&](const auto& r) { return !r->cancelled && r->name == method; });
}

}  // namespace exposure
