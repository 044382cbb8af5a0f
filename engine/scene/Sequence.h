#pragma once
// Timed sequences: C++20 coroutines started on a behaviour with StartCoroutine.
//
//   Sequence Blink() {
//       co_await WaitForSeconds(0.5f);   // game time; pauses at time scale 0
//       co_await NextFrame();
//       co_await Other();                // runs nested, resumes here when it ends
//       co_yield -1;                     // readable from the handle, then waits a frame
//   }
//
// A waiting sequence sits in the world's timer queue and costs nothing until it is due.
#include <coroutine>
#include <functional>
#include <memory>

namespace exposure {

class Behaviour;
class World;

namespace detail {
struct SequenceState;
}

class Sequence {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };
    struct YieldAwaiter {
        bool await_ready() noexcept { return false; }
        void await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        detail::SequenceState* root = nullptr;
        std::coroutine_handle<> continuation;  // the sequence that awaits this one
        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        YieldAwaiter yield_value(int value) noexcept;
        void unhandled_exception() noexcept;
    };

    Sequence() = default;
    explicit Sequence(Handle h) : _h(h) {}
    Sequence(Sequence&& o) noexcept : _h(o._h) { o._h = {}; }
    Sequence& operator=(Sequence&& o) noexcept;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();

    bool valid() const { return static_cast<bool>(_h); }
    Handle Release() {
        Handle h = _h;
        _h = {};
        return h;
    }

    // Awaiting a sequence runs it nested: it starts at once and the awaiting one resumes
    // when it ends.
    struct NestedAwaiter {
        Handle child;
        bool await_ready() noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() noexcept {}
        ~NestedAwaiter();
    };
    NestedAwaiter operator co_await() && { return NestedAwaiter{Release()}; }

private:
    Handle _h;
};

// Handle of a started sequence: stop it, ask whether it runs, read its last yielded value.
class Coroutine {
public:
    Coroutine() = default;
    explicit Coroutine(std::shared_ptr<detail::SequenceState> s) : _s(std::move(s)) {}
    bool IsRunning() const;
    int Current() const;       // last value given by co_yield (0 before any)
    bool HasCurrent() const;   // a value was yielded
    explicit operator bool() const { return static_cast<bool>(_s); }
    bool operator==(const Coroutine& o) const { return _s == o._s; }
    const std::shared_ptr<detail::SequenceState>& state() const { return _s; }

    // Awaiting a started sequence waits (checked once per frame) until it has ended.
    bool await_ready() const noexcept { return !IsRunning(); }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}

private:
    std::shared_ptr<detail::SequenceState> _s;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Game-time seconds: scaled by Time::timeScale, never due at time scale 0.
struct WaitForSeconds {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Real-time seconds: advance while the game is frozen.
struct WaitForSecondsRealtime {
    float seconds;
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes on the first frame (after this one) on which the condition holds.
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct WaitWhile {
    std::function<bool()> condition;
    explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes after this frame has rendered.
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

namespace detail {
struct SequenceState {
    Behaviour* owner = nullptr;          // cleared when the owner stops it
    std::coroutine_handle<> root;        // owns the outermost frame
    std::coroutine_handle<> resumePoint; // the innermost suspended frame
    std::function<bool()> poll;          // WaitUntil / WaitWhile condition (owned by the frame)
    bool pollWhile = false;
    int current = 0;
    bool hasCurrent = false;
    bool running = false;
    bool finished = false;
    bool stopped = false;
    uint32_t token = 0;  // bumped on every wait, so stale queue entries are skipped
    std::weak_ptr<SequenceState> self;
};
}  // namespace detail

}  // namespace exposure
