#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace engine {

/// What a suspended routine waits for.
enum class WaitKind { None, Seconds, NextFrame, PhysicsStep, Until };

/// Identifies a started routine; 0 is "none".
using RoutineId = std::uint64_t;

/// A sequence of steps that waits and resumes, written as a C++20 coroutine returning Routine:
/// `Routine Blink() { co_await Wait::Seconds(1); ... }`. It runs when started with
/// Component::StartRoutine, up to its first wait, and ends with its component.
class Routine {
public:
    /// The coroutine's state, read by the scene when it resumes routines.
    struct promise_type {
        /// What the routine waits for now.
        WaitKind wait = WaitKind::None;
        double wakeTime = 0;  ///< game time, for WaitKind::Seconds
        std::uint64_t stamp = 0;  ///< frame (or physics step) in which the wait began
        std::function<bool()> condition;  ///< for WaitKind::Until

        /// The Routine that owns this coroutine.
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        /// Suspended at once: nothing runs until the routine is started.
        std::suspend_always initial_suspend() noexcept { return {}; }
        /// Kept at the end so that the scene sees it done and destroys it.
        std::suspend_always final_suspend() noexcept { return {}; }
        /// Nothing to return.
        void return_void() {}
        /// An exception out of a routine ends the program.
        void unhandled_exception();
    };
    /// The coroutine handle.
    using Handle = std::coroutine_handle<promise_type>;

    /// No coroutine.
    Routine() = default;
    /// Owns `handle` and destroys it unless released.
    explicit Routine(Handle handle) : mHandle(handle) {}
    /// Takes over the coroutine; `other` is left empty.
    Routine(Routine&& other) noexcept : mHandle(std::exchange(other.mHandle, {})) {}
    /// Destroys its own coroutine, then takes over `other`'s.
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            mHandle = std::exchange(other.mHandle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    /// Destroys the coroutine unless it was released.
    ~Routine() { Reset(); }

    /// Whether it holds a coroutine.
    bool Valid() const { return static_cast<bool>(mHandle); }
    /// Hands over the coroutine; the caller destroys it.
    Handle Release() { return std::exchange(mHandle, {}); }

private:
    void Reset() {
        if (mHandle) mHandle.destroy();
        mHandle = {};
    }
    Handle mHandle;
};

namespace detail {
/// Seconds of game time (Time::Now).
double GameTimeNow();
/// Frames begun (Time::FrameCount).
std::uint64_t FrameNow();
/// Physics steps run (Time::FixedStepCount).
std::uint64_t PhysicsStepNow();
}  // namespace detail

/// The things a routine can wait for.
namespace Wait {

/// Resumes once `seconds` of game time have passed (stands still at time scale 0).
struct Seconds {
    /// Seconds of game time to wait.
    double seconds;
    /// Waits `s` seconds of game time.
    explicit Seconds(double s) : seconds(s) {}
    /// Never ready at once, even for 0 seconds: the routine waits at least a frame.
    bool await_ready() const noexcept { return false; }
    /// Records the wake time.
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = WaitKind::Seconds;
        h.promise().wakeTime = detail::GameTimeNow() + seconds;
        h.promise().stamp = detail::FrameNow();
    }
    /// Nothing to hand back.
    void await_resume() const noexcept {}
};

/// Resumes in the next frame, after the per-frame calls.
struct NextFrame {
    /// Never ready at once.
    bool await_ready() const noexcept { return false; }
    /// Records the frame of the wait.
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = WaitKind::NextFrame;
        h.promise().stamp = detail::FrameNow();
    }
    /// Nothing to hand back.
    void await_resume() const noexcept {}
};

/// Resumes after the next physics step and its contact callbacks.
struct PhysicsStep {
    /// Never ready at once.
    bool await_ready() const noexcept { return false; }
    /// Records the physics step of the wait.
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = WaitKind::PhysicsStep;
        h.promise().stamp = detail::PhysicsStepNow();
    }
    /// Nothing to hand back.
    void await_resume() const noexcept {}
};

/// Awaits a condition; made by Wait::Until.
template <class F>
struct UntilAwaiter {
    /// The routine's own copy of the condition.
    F condition;
    /// Ready at once, without waiting a frame, when the condition already holds.
    bool await_ready() { return condition(); }
    /// Hands the condition to the scene, which checks it each frame.
    void await_suspend(Routine::Handle h) {
        h.promise().wait = WaitKind::Until;
        h.promise().condition = condition;
        h.promise().stamp = detail::FrameNow();
    }
    /// Nothing to hand back.
    void await_resume() const noexcept {}
};

/// Resumes in the first frame (checked after the per-frame calls) in which `condition` holds.
/// g++ 12 destroys the temporaries of a co_await expression twice, so the condition may capture
/// only what is trivially destructible (pointers, numbers); the routine keeps its own copy.
template <class F>
UntilAwaiter<std::decay_t<F>> Until(F&& condition) {
    static_assert(std::is_trivially_destructible_v<std::decay_t<F>>,
                  "capture pointers, not owners: g++ 12 destroys co_await temporaries twice");
    return {std::forward<F>(condition)};
}

}  // namespace Wait

}  // namespace engine
