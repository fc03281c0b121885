/*
 * Answers clock queries from one State record fetched through ContextState, and checks the values
 * that game code may set in it. Delta and Now switch to the fixed-step clock while inFixedStep is
 * set, so the same component code works in both kinds of update. Nothing here advances time or the
 * counters; the detail functions only forward to the class.
 */
#include "engine/core/Time.h"

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"

#include <string>

namespace engine {

Time::State& Time::Get() {
    return ContextState<State>();
}

float Time::Delta() {
    return Get().inFixedStep ? Get().fixedDelta : Get().delta;
}
float Time::UnscaledDelta() {
    return Get().unscaledDelta;
}
double Time::Now() {
    return Get().inFixedStep ? Get().fixedNow : Get().now;
}
double Time::UnscaledNow() {
    return Get().unscaledNow;
}
float Time::FixedDelta() {
    return Get().fixedDelta;
}
void Time::SetFixedDelta(float seconds) {
    // Written as a negated test so that NaN, which fails every comparison, is refused along with 0
    // and negatives; the previous step then stays in force.
    if (!(seconds > 0)) {
        Log::Error("fixed step of " + std::to_string(seconds) + " s refused: it must be above 0");
        return;
    }
    Get().fixedDelta = seconds;
}
float Time::Scale() {
    return Get().scale;
}
void Time::SetScale(float scale) {
    if (!(scale >= 0)) {
        // Time cannot run backwards: a negative (or NaN) scale stands it still.
        Log::Error("time scale " + std::to_string(scale) + " refused: it must be 0 or more");
        // Unlike the two refusing setters, this one still stores a value: -1 replaces a running
        // scale of 1 with 0.
        scale = 0;
    }
    Get().scale = scale;
}
float Time::MaximumDelta() {
    return Get().maximumDelta;
}
void Time::SetMaximumDelta(float seconds) {
    if (!(seconds > 0)) {
        Log::Error("longest frame of " + std::to_string(seconds) +
                   " s refused: it must be above 0");
        return;
    }
    Get().maximumDelta = seconds;
}
std::uint64_t Time::FrameCount() {
    return Get().frameCount;
}
bool Time::InFixedStep() {
    return Get().inFixedStep;
}
std::uint64_t Time::FixedStepCount() {
    return Get().fixedStepCount;
}

double detail::GameTimeNow() {
    return Time::Now();
}
std::uint64_t detail::FrameNow() {
    return Time::FrameCount();
}
std::uint64_t detail::PhysicsStepNow() {
    return Time::FixedStepCount();
}

}  // namespace engine
