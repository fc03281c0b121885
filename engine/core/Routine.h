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
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double wakeTime = 0;  ///< game time, for WaitKind::Seconds
        std::uint64_t stamp = 0;  ///< frame (or physics step) in which the wait began
        std::function<bool()> condition;  ///< for WaitKind::Until

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : mHandle(handle) {}
    Routine(Routine&& other) noexcept : mHandle(std::exchange(other.mHandle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            mHandle = std::exchange(other.mHandle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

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
double GameTimeNow();
std::uint64_t FrameNow();
std::uint64_t PhysicsStepNow();
}  // namespace detail

/// The things a routine can wait for.
namespace Wait {

/// Resumes once `seconds` of game time have passed (stands still at time scale 0).
struct Seconds {
    double seconds;
    explicit Seconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = WaitKind::Seconds;
        h.promise().wakeTime = detail::GameTimeNow() + seconds;
        h.promise().stamp = detail::FrameNow();
    }
    void await_resume() const noexcept {}
};

/// Resumes in the next frame, after the per-frame calls.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = WaitKind::NextFrame;
        h.promise().stamp = detail::FrameNow();
    }
    void await_resume() const noexcept {}
};

/// Resumes after the next physics step and its contact callbacks.
struct PhysicsStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = WaitKind::PhysicsStep;
        h.promise().stamp = detail::PhysicsStepNow();
    }
    void await_resume() const noexcept {}
};

/// Awaits a condition; made by Wait::Until.
template <class F>
struct UntilAwaiter {
    F condition;
    bool await_ready() { return condition(); }
    void await_suspend(Routine::Handle h) {
        h.promise().wait = WaitKind::Until;
        h.promise().condition = condition;
        h.promise().stamp = detail::FrameNow();
    }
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
