/*
 * Moves control between coroutine frames and the world's scheduler. The frames of a nest share one
 * root state, whose resumePoint names the innermost suspended frame. A wait stores its handle
 * there, then queues the root for its kind of wait; nested calls and returns move resumePoint
 * without going through the scheduler.
 */
#include "Sequence.h"

#include <exception>

#include "WorldScheduler.h"
#include "engine/core/Log.h"

namespace exposure {

Sequence& Sequence::operator=(Sequence&& o) noexcept {
    if (this != &o) {
        if (_h) _h.destroy();
        _h = o._h;
        // Emptying the source keeps one owner per frame; otherwise both destructors would destroy
        // it.
        o._h = {};
    }
    return *this;
}

Sequence::~Sequence() {
    if (_h) _h.destroy();
}

// Returning the awaiting frame's handle resumes it directly, with resumePoint already moved back
// to it. The outermost frame has no continuation, so it marks the root finished and hands control
// back to whoever resumed it.
std::coroutine_handle<> Sequence::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.continuation) {
        if (p.root) p.root->resumePoint = p.continuation;
        return p.continuation;
    }
    if (p.root) p.root->finished = true;
    return std::noop_coroutine();
}

void Sequence::YieldAwaiter::await_suspend(Handle h) noexcept {
    auto* root = h.promise().root;
    if (!root) return;
    root->resumePoint = h;
    WorldScheduler::Current().ScheduleNextFrame(root);
}

// The value goes to the shared root, so a yield inside a nested sequence is also visible through
// the outer Coroutine handle.
Sequence::YieldAwaiter Sequence::promise_type::yield_value(int value) noexcept {
    if (root) {
        root->current = value;
        root->hasCurrent = true;
    }
    return {};
}

// Rethrows to reach the exception's type. After logging, the frame goes on to its final suspend,
// so an awaiting sequence resumes as if this one had ended normally.
void Sequence::promise_type::unhandled_exception() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error("a sequence stopped on an exception: {}", e.what());
    } catch (...) {
        Log::Error("a sequence stopped on an unknown exception");
    }
}

std::coroutine_handle<> Sequence::NestedAwaiter::await_suspend(Handle parent) noexcept {
    auto& cp = child.promise();
    // Set before the child first runs, since its waits and yields look for the root.
    cp.root = parent.promise().root;
    cp.continuation = parent;
    if (cp.root) cp.root->resumePoint = child;
    return child;
}

// The awaiter lives in the parent's frame, so destroying a suspended parent also destroys the
// child, and so on down the nest.
Sequence::NestedAwaiter::~NestedAwaiter() {
    if (child) child.destroy();
}

bool Coroutine::IsRunning() const { return _s && !_s->finished && !_s->stopped; }
int Coroutine::Current() const { return _s ? _s->current : 0; }
bool Coroutine::HasCurrent() const { return _s && _s->hasCurrent; }

void Coroutine::await_suspend(Sequence::Handle h) const noexcept {
    auto* root = h.promise().root;
    if (!root) return;
    root->resumePoint = h;
    // The copied pointer keeps the awaited state alive for as long as the poll exists.
    auto target = _s;
    WorldScheduler::Current().SchedulePoll(root, [target] { return target->finished || target->stopped; }, false);
}

void NextFrame::await_suspend(Sequence::Handle h) const noexcept {
    auto* root = h.promise().root;
    if (!root) return;
    root->resumePoint = h;
    WorldScheduler::Current().ScheduleNextFrame(root);
}

void WaitForSeconds::await_suspend(Sequence::Handle h) const noexcept {
    auto* root = h.promise().root;
    if (!root) return;
    root->resumePoint = h;
    WorldScheduler::Current().ScheduleGameTime(root, seconds);
}

void WaitForSecondsRealtime::await_suspend(Sequence::Handle h) const noexcept {
    auto* root = h.promise().root;
    if (!root) return;
    root->resumePoint = h;
    WorldScheduler::Current().ScheduleRealTime(root, seconds);
}

void WaitUntil::await_suspend(Sequence::Handle h) const noexcept {
    auto* root = h.promise().root;
    if (!root) return;
    root->resumePoint = h;
    WorldScheduler::Current().SchedulePoll(root, condition, false);
}

void WaitWhile::await_suspend(Sequence::Handle h) const noexcept {
    auto* root = h.promise().root;
    if (!root) return;
    root->resumePoint = h;
    // True inverts the poll: the wait lasts while the condition holds, where WaitUntil passes
    // false.
    WorldScheduler::Current().SchedulePoll(root, condition, true);
}

void WaitForEndOfFrame::await_suspend(Sequence::Handle h) const noexcept {
    auto* root = h.promise().root;
    if (!root) return;
    root->resumePoint = h;
    WorldScheduler::Current().ScheduleEndOfFrame(root);
}

}  // namespace exposure
