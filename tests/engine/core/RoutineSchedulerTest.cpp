/*
 * Drives a RoutineScheduler by hand and checks which coroutines resume, in what order, and when
 * they no longer count as running. Routines report through the shared Events() list, which
 * TakeEvents empties between checks. Start runs a routine up to its first wait; after that
 * ResumeDue is given a wait kind, the time, the frame and the physics step, so the tests choose
 * the clock themselves.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/RoutineScheduler.h"

using namespace engine;
using enginetest::Events;

namespace {

class Host : public Component {};

// The name is taken by value because the coroutine outlives the call that made it; a reference to
// a temporary would dangle after the first wait. With a count of 2, "a" writes a0, a1 and then "a
// done", one frame apart.
Routine Steps(std::string name, int count) {
    for (int i = 0; i < count; ++i) {
        Events().push_back(name + std::to_string(i));
        co_await Wait::NextFrame();
    }
    Events().push_back(name + " done");
}

Routine Physics() {
    co_await Wait::PhysicsStep();
    Events().push_back("stepped");
}

Routine Later(double seconds) {
    co_await Wait::Seconds(seconds);
    Events().push_back("woke");
}

// Starts enough routines to move the list it is kept in, then stops itself while it runs.
Routine Spawner(RoutineScheduler& routines, Host& host, const RoutineId& self, int count) {
    // Start runs the routine before it has returned the id, so this first wait is what lets self,
    // a reference, hold the real id by the time Stop reads it.
    co_await Wait::NextFrame();
    for (int i = 0; i < count; ++i)
        routines.Start(host, Steps("s" + std::to_string(i) + ".", 1).Release());
    // A stop from inside does not cut the body short: it runs on to its next wait and is not
    // resumed from there.
    routines.Stop(self);
    Events().push_back("stopped itself");
    co_await Wait::NextFrame();
    Events().push_back("ran after its stop");
}

class RoutineSchedulerTest : public enginetest::EngineTest {
protected:
    // Member initialisers run after the EngineTest base is built, so the scene exists here, and
    // the scheduler is destroyed before the engine that holds its owners.
    Host& host = scene().CreateObject("host").AddComponent<Host>();
    Host& other = scene().CreateObject("other").AddComponent<Host>();
    RoutineScheduler routines;
};

TEST_F(RoutineSchedulerTest, RunsToTheFirstWaitThenOncePerFrame) {
    const RoutineId id = routines.Start(host, Steps("a", 2).Release());
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"a0"});
    routines.ResumeDue(WaitKind::NextFrame, 0, 0, 0);
    EXPECT_TRUE(TakeEvents().empty()) << "not again in the frame it waited in";
    routines.ResumeDue(WaitKind::NextFrame, 0, 1, 0);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"a1"});
    routines.ResumeDue(WaitKind::PhysicsStep, 0, 5, 5);
    EXPECT_TRUE(TakeEvents().empty()) << "a physics step resumes only step waits";
    routines.ResumeDue(WaitKind::NextFrame, 0, 2, 0);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"a done"});
    EXPECT_FALSE(routines.IsRunning(id));
    routines.Compact();
    EXPECT_EQ(routines.Count(), 0u);
}

TEST_F(RoutineSchedulerTest, EachWaitKindResumesInItsPhase) {
    routines.Start(host, Physics().Release());
    routines.Start(host, Later(0.5).Release());
    routines.ResumeDue(WaitKind::NextFrame, 0.4, 1, 0);
    EXPECT_TRUE(TakeEvents().empty());
    routines.ResumeDue(WaitKind::PhysicsStep, 0.4, 1, 1);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"stepped"});
    // Waits in seconds are served in the NextFrame phase once the time reaches their due point:
    // 0.4 is too early for 0.5, and 0.5 itself is enough.
    routines.ResumeDue(WaitKind::NextFrame, 0.5, 2, 1);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"woke"});
}

TEST_F(RoutineSchedulerTest, StopEndsOneOrAllOfAnOwner) {
    const RoutineId a = routines.Start(host, Steps("a", 5).Release());
    const RoutineId b = routines.Start(host, Steps("b", 5).Release());
    const RoutineId c = routines.Start(other, Steps("c", 5).Release());
    TakeEvents();
    routines.Stop(a);
    EXPECT_FALSE(routines.IsRunning(a));
    // Stopped routines leave the count at once, without a call to Compact.
    EXPECT_EQ(routines.Count(), 2u);
    routines.StopAll(host);
    EXPECT_FALSE(routines.IsRunning(b));
    EXPECT_TRUE(routines.IsRunning(c));
    routines.Stop(12345);  // unknown: ignored
    routines.ResumeDue(WaitKind::NextFrame, 0, 1, 0);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"c1"});
    routines.Clear();
    EXPECT_EQ(routines.Count(), 0u);
}

TEST_F(RoutineSchedulerTest, ARoutineThatStartsOthersAndStopsItselfEndsAndTheOrderHolds) {
    constexpr int kStarted = 64;
    RoutineId self = 0;
    routines.Start(host, Steps("before", 2).Release());
    self = routines.Start(host, Spawner(routines, host, self, kStarted).Release());
    routines.Start(other, Steps("after", 2).Release());
    TakeEvents();
    routines.ResumeDue(WaitKind::NextFrame, 0, 1, 0);
    std::vector<std::string> expected{"before1"};
    for (int i = 0; i < kStarted; ++i) expected.push_back("s" + std::to_string(i) + ".0");
    expected.insert(expected.end(), {"stopped itself", "after1"});
    EXPECT_EQ(TakeEvents(), expected) << "started ones run to their first wait only";
    EXPECT_FALSE(routines.IsRunning(self));
    // The 64 started ones plus "before" and "after"; the spawner itself no longer counts.
    EXPECT_EQ(routines.Count(), 2u + kStarted);
    routines.ResumeDue(WaitKind::NextFrame, 0, 2, 0);
    // The new routines sit behind "after", although their first events came ahead of it: routines
    // resume in the order they were started.
    expected = {"before done", "after done"};
    for (int i = 0; i < kStarted; ++i) expected.push_back("s" + std::to_string(i) + ". done");
    EXPECT_EQ(TakeEvents(), expected);
    routines.Compact();
    EXPECT_EQ(routines.Count(), 0u);
}

TEST_F(RoutineSchedulerTest, FindsEachRoutineByIdAfterOthersWereDropped) {
    std::vector<RoutineId> ids;
    for (int i = 0; i < 9; ++i)
        ids.push_back(routines.Start(i % 2 ? other : host, Steps("r", 5).Release()));
    for (std::size_t i : {0u, 4u, 8u}) routines.Stop(ids[i]);  // first, middle, last
    routines.Compact();
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(routines.IsRunning(ids[i]), i % 4 != 0) << "routine " << i;
    EXPECT_FALSE(routines.IsRunning(ids.back() + 1));
    routines.Stop(ids[5]);
    routines.Stop(ids.back() + 1);  // unknown: ignored
    EXPECT_FALSE(routines.IsRunning(ids[5]));
    EXPECT_TRUE(routines.IsRunning(ids[3]));
    EXPECT_TRUE(routines.IsRunning(ids[6]));
    // Odd indices belong to other, so 1, 3 and 7 go now; with 5 already stopped, 2 and 6 remain.
    routines.StopAll(other);
    EXPECT_EQ(routines.Count(), 2u);
    EXPECT_TRUE(routines.IsRunning(ids[2]));
    EXPECT_TRUE(routines.IsRunning(ids[6]));
}

}  // namespace
