/*
 * Checks work that a component puts off: calls by operation name through Invoke and
 * InvokeRepeating, and routines that wait with co_await. Clock writes to Events whatever runs, and
 * the tests step the engine by chosen frame times and then count the entries. The two kinds differ
 * when an object is deactivated: a timed call still runs, while a routine ends for good.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Registry.h"

using namespace engine;
using enginetest::Events;

namespace {

class Clock : public Component {
public:
    // Records the frame number, so a test can tell in which frame the call ran and not just that
    // it did.
    void Ring() { Events().push_back("ring@" + std::to_string(Time::FrameCount())); }
    void Tick() { Events().push_back("tick"); }
    Routine Sleep(double seconds) {
        co_await Wait::Seconds(seconds);
        Events().push_back("woke");
    }
    // Never returns by itself, so it ends only when it is stopped from outside, as by StopRoutine
    // or by deactivating the object.
    Routine Loop() {
        for (;;) {
            co_await Wait::NextFrame();
            Events().push_back("loop");
        }
    }
    Routine PhysicsThenFrame() {
        co_await Wait::PhysicsStep();
        Events().push_back("after physics");
        // The condition reads go through this each time it is tested, so a change made between
        // frames is noticed, and the component must outlive the wait.
        co_await Wait::Until([this] { return go; });
        Events().push_back("went");
    }
    bool go = false;
};
const bool kRegistered = Registry::Component<Clock>("Clock")
                             .Operation("Ring", &Clock::Ring)
                             .Operation("Tick", &Clock::Tick);

class TimedCalls : public enginetest::EngineTest {
protected:
    // Default member initialisers run after the base class is constructed, so scene() is ready
    // here.
    Clock& clock = scene().CreateObject("clock").AddComponent<Clock>();
    int Count(const std::string& e) {
        int n = 0;
        for (const auto& x : Events()) n += x == e;
        return n;
    }
};

TEST_F(TimedCalls, InvokeRunsOnceAfterItsDelayOfGameTime) {
    clock.Invoke("Ring", 0.1f);
    EXPECT_TRUE(clock.IsInvoking("Ring"));
    engine.StepFrames(5, 0.02f);  // 0.10 s: due at the end of frame 5
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"ring@5"});
    // Ten more frames show that the call was used up and doesn't repeat.
    engine.StepFrames(10, 0.02f);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_FALSE(clock.IsInvoking());
}

TEST_F(TimedCalls, RepeatingCallsFollowFirstDelayAndInterval) {
    clock.InvokeRepeating("Tick", 0.5f, 0.25f);
    engine.StepSeconds(1.0, 0.05f);  // due at 0.5, 0.75, 1.0
    EXPECT_EQ(Count("tick"), 3);
    clock.CancelInvoke("Tick");
    engine.StepSeconds(1.0, 0.05f);
    EXPECT_EQ(Count("tick"), 3);
}

TEST_F(TimedCalls, LongFrameRunsEveryOwedRepetition) {
    clock.InvokeRepeating("Tick", 0.0f, 0.1f);
    // Each due time follows from the one before it, not from the moment the call ran, so one long
    // frame catches up on all four.
    engine.Step(0.3f);  // due at 0, 0.1, 0.2, 0.3
    EXPECT_EQ(Count("tick"), 4);
}

TEST_F(TimedCalls, CancelAllStopsEveryCallOfTheComponent) {
    clock.Invoke("Ring", 0.1f);
    clock.InvokeRepeating("Tick", 0.1f, 0.1f);
    clock.CancelInvoke();
    EXPECT_FALSE(clock.IsInvoking());
    engine.StepSeconds(1);
    EXPECT_TRUE(Events().empty());
}

TEST_F(TimedCalls, UnknownOperationIsAnErrorLine) {
    clock.Invoke("Missing", 0.1f);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "Trying to Invoke method: Clock.Missing couldn't be called."));
    EXPECT_FALSE(clock.IsInvoking());
}

TEST_F(TimedCalls, TimeScaleZeroFreezesTimedCallsAndWaits) {
    clock.Invoke("Ring", 0.1f);
    clock.StartRoutine(clock.Sleep(0.1));
    Time::SetScale(0);
    // Two seconds of frames add no game time at scale 0, so neither the call nor the wait gets
    // closer to its 0.1 s. After the scale returns to 1, 0.15 s is enough for both.
    engine.StepSeconds(2);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(clock.IsInvoking("Ring"));
    Time::SetScale(1);
    engine.StepSeconds(0.15);
    EXPECT_EQ(Count("woke"), 1);
    int rings = 0;
    // Matched by prefix, because the frame number depends on how many frames were stepped.
    for (const auto& e : Events()) rings += e.starts_with("ring@");
    EXPECT_EQ(rings, 1);
}

TEST_F(TimedCalls, TimedCallRunsWhileItsObjectIsInactive) {
    clock.Invoke("Ring", 0.1f);
    clock.Object().SetActive(false);
    engine.StepSeconds(0.2);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_TRUE(Events()[0].starts_with("ring@"));
}

TEST_F(TimedCalls, TimedCallEndsWithItsComponent) {
    clock.Invoke("Ring", 0.1f);
    scene().Destroy(clock.Object());
    // The clock reference may no longer be used once its object is destroyed, so only Events is
    // looked at from here on.
    engine.StepSeconds(0.2);
    EXPECT_TRUE(Events().empty());
}

TEST_F(TimedCalls, RoutinesEndWhenTheObjectIsDeactivated) {
    const RoutineId id = clock.StartRoutine(clock.Loop());
    engine.StepFrames(3);
    EXPECT_EQ(Count("loop"), 3);
    clock.Object().SetActive(false);
    EXPECT_FALSE(clock.IsRoutineRunning(id));
    clock.Object().SetActive(true);
    engine.StepFrames(3);
    EXPECT_EQ(Count("loop"), 3);  // not resumed by reactivation
    // Ended routines are removed from the scene and not kept as paused ones.
    EXPECT_EQ(scene().RoutineCount(), 0u);
}

TEST_F(TimedCalls, DisablingTheComponentKeepsItsRoutines) {
    clock.StartRoutine(clock.Loop());
    // Unlike deactivating the object, this leaves the routine running, one entry per frame.
    clock.SetEnabled(false);
    engine.StepFrames(2);
    EXPECT_EQ(Count("loop"), 2);
}

TEST_F(TimedCalls, RoutineCannotStartOnAnInactiveObject) {
    clock.Object().SetActive(false);
    // An id of 0 means that no routine was started.
    EXPECT_EQ(clock.StartRoutine(clock.Loop()), 0u);
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
}

TEST_F(TimedCalls, NextFrameWaitsForTheFollowingFrame) {
    engine.Step(0.01f);
    clock.StartRoutine(clock.Loop());  // started between frames: resumes in the next one
    EXPECT_EQ(Count("loop"), 0);
    engine.Step(0.01f);
    EXPECT_EQ(Count("loop"), 1);
}

TEST_F(TimedCalls, PhysicsStepWaitResumesOnlyAfterAStep) {
    clock.StartRoutine(clock.PhysicsThenFrame());
    engine.Step(0.01f);  // no step owed
    EXPECT_EQ(Count("after physics"), 0);
    // Two frames of 0.01 s add up to 0.02 s, and with that a physics step runs and the wait ends.
    engine.Step(0.01f);
    EXPECT_EQ(Count("after physics"), 1);
    engine.StepFrames(2);
    EXPECT_EQ(Count("went"), 0);
    clock.go = true;
    engine.Step(0.01f);
    EXPECT_EQ(Count("went"), 1);
}

TEST_F(TimedCalls, StopRoutineEndsOnlyThatRoutine) {
    const RoutineId a = clock.StartRoutine(clock.Loop());
    const RoutineId b = clock.StartRoutine(clock.Sleep(0.05));
    // Stopped before its first resume, so it leaves no entry at all, while the 0.05 s sleep ends
    // normally within the 0.1 s.
    clock.StopRoutine(a);
    engine.StepSeconds(0.1);
    EXPECT_EQ(Count("loop"), 0);
    EXPECT_EQ(Count("woke"), 1);
    EXPECT_FALSE(clock.IsRoutineRunning(b));
}

}  // namespace
