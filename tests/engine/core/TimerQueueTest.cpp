/*
 * Checks the order, cancelling and ownership of timed calls. Most tests push TimedCall records
 * straight into a TimerQueue and pop them by hand with Drain, so no operation is run and names
 * such as "x" need no registration. The last two go through Invoke and the engine's frames, where
 * Fire notes the index of each alarm that ran.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/TimerQueue.h"

using namespace engine;

namespace {

class Alarm : public Component {
public:
    int index = 0;
    std::vector<int>* out = nullptr;
    // Writes through out without checking it, so a test must set out before Fire can run.
    void Fire() { out->push_back(index); }
};
const bool kRegistered = Registry::Component<Alarm>("QueueAlarm").Operation("Fire", &Alarm::Fire);

class TimerQueueTest : public enginetest::EngineTest {
protected:
    Alarm& a = scene().CreateObject("a").AddComponent<Alarm>();
    Alarm& b = scene().CreateObject("b").AddComponent<Alarm>();
    TimerQueue queue;

    void Push(Alarm& owner, const char* name, double due) {
        TimedCall call;
        call.owner = Ref<Component>(owner);
        call.name = name;
        call.due = due;
        queue.Push(std::move(call));
    }
    // Pops every call due up to and including now, in the order the queue gives them. Each becomes
    // "name@due" with the due time cut to a whole number, so a call "late" due at 5 reads
    // "late@5".
    std::vector<std::string> Drain(double now) {
        std::vector<std::string> out;
        TimedCall call;
        while (queue.PopDue(now, call))
            out.push_back(call.name + "@" + std::to_string(static_cast<int>(call.due)));
        return out;
    }
};

TEST_F(TimerQueueTest, PopsByDueTimeThenByScheduleOrder) {
    Push(a, "late", 5);
    Push(a, "first", 1);
    // Three calls due at 3 with the owners mixed, b, a, b: ties must follow the order of pushing
    // and not be grouped by owner.
    Push(b, "tieA", 3);
    Push(a, "tieB", 3);
    Push(b, "tieC", 3);
    Push(a, "future", 9);
    EXPECT_EQ(Drain(5),
              (std::vector<std::string>{"first@1", "tieA@3", "tieB@3", "tieC@3", "late@5"}));
    EXPECT_EQ(queue.Size(), 1u);
    EXPECT_TRUE(Drain(8.9).empty());
    EXPECT_EQ(Drain(9), std::vector<std::string>{"future@9"});
}

TEST_F(TimerQueueTest, CancelAndHasByOwnerAndName) {
    Push(a, "x", 1);
    Push(a, "y", 2);
    Push(b, "x", 3);
    EXPECT_TRUE(queue.Has(a, "y"));
    EXPECT_FALSE(queue.Has(b, "y"));
    queue.Cancel(a, "x");
    EXPECT_FALSE(queue.Has(a, "x"));
    EXPECT_TRUE(queue.Has(b, "x")) << "another owner's call of the same name stays";
    EXPECT_EQ(queue.Size(), 2u);
    // No name means every call of this owner. Here that is only "y", and b's "x" stays for the
    // last Drain.
    queue.Cancel(a, std::nullopt);
    EXPECT_FALSE(queue.Has(a, std::nullopt));
    EXPECT_EQ(Drain(10), std::vector<std::string>{"x@3"});
    EXPECT_EQ(queue.Size(), 0u);
}

// Owners keep their bookkeeping entry when their last call runs (no allocation when they
// schedule again); past many such owners the entries are dropped. Either way none stays pending.
TEST_F(TimerQueueTest, OwnersWhoseCallsRanOrWereCancelledHaveNoneScheduled) {
    std::vector<Alarm*> many;
    for (int i = 0; i < 1100; ++i) many.push_back(&scene().CreateObject("m").AddComponent<Alarm>());
    // The second round schedules again for owners whose calls have all run, whether or not their
    // entry was kept, and each must count as pending once more.
    for (int round = 0; round < 2; ++round) {
        for (Alarm* m : many) Push(*m, "x", round);
        EXPECT_TRUE(queue.Has(*many.back(), "x"));
        EXPECT_EQ(Drain(round).size(), many.size());
        for (Alarm* m : {many.front(), many.back()}) EXPECT_FALSE(queue.Has(*m, std::nullopt));
    }
    Push(a, "y", 5);
    queue.Cancel(a, "y");
    EXPECT_FALSE(queue.Has(a, std::nullopt));
    Push(a, "y", 6);
    EXPECT_TRUE(queue.Has(a, "y"));
    EXPECT_EQ(Drain(6), std::vector<std::string>{"y@6"});
    EXPECT_FALSE(queue.Has(a, "y"));
}

// The count a component keeps of its calls serves every queue it has calls in.
TEST_F(TimerQueueTest, AnOwnerWithCallsInTwoQueuesIsAnsweredByEach) {
    TimerQueue other;
    TimedCall call;
    call.owner = Ref<Component>(a);
    call.name = "z";
    call.due = 3;
    other.Push(call);
    Push(a, "x", 1);
    // Empties this queue for a while the other still holds "z". The component's count isn't zero
    // then, so Has can't answer from the count alone.
    EXPECT_EQ(Drain(1), std::vector<std::string>{"x@1"});
    EXPECT_FALSE(queue.Has(a, std::nullopt));
    EXPECT_TRUE(other.Has(a, "z"));
    other.Clear();
    EXPECT_FALSE(other.Has(a, std::nullopt));
    Push(a, "x", 2);
    // Cancelling a name that isn't there must not lower the count, or "x" would seem to be gone.
    queue.Cancel(a, "y");
    EXPECT_TRUE(queue.Has(a, "x"));
    queue.Clear();
    EXPECT_FALSE(queue.Has(a, std::nullopt));
    other.Push(call);
    other.Cancel(a, std::nullopt);
    EXPECT_FALSE(other.Has(a, std::nullopt));
    EXPECT_EQ(other.Size(), 0u);
}

TEST_F(TimerQueueTest, ManyCancelledCallsAreDroppedAndTheRestKeepTheirOrder) {
    // Every fifth call belongs to b, so 100 are kept and 400 dropped.
    for (int i = 0; i < 500; ++i) Push(i % 5 == 0 ? b : a, i % 5 == 0 ? "keep" : "drop", i);
    queue.Cancel(a, "drop");
    // Cancelled calls leave the size at once, before anything is popped.
    EXPECT_EQ(queue.Size(), 100u);
    const std::vector<std::string> left = Drain(1000);
    ASSERT_EQ(left.size(), 100u);
    // The kept calls were due at 0, 5, 10 and so on, so entry 3 must read "keep@15".
    for (std::size_t i = 0; i < left.size(); ++i)
        EXPECT_EQ(left[i], "keep@" + std::to_string(i * 5));
}

// Through the scene: a thousand calls scheduled in shuffled order, all due within one frame,
// run in due order (ties in the order they were scheduled).
TEST_F(TimerQueueTest, AThousandCallsDueInOneFrameRunInDueOrder) {
    std::vector<int> fired;
    std::vector<Alarm*> alarms;
    for (int i = 0; i < 1000; ++i) {
        Alarm& alarm = scene().CreateObject("alarm").AddComponent<Alarm>();
        alarm.index = i;
        alarm.out = &fired;
        alarms.push_back(&alarm);
    }
    engine.Step(0.0f);
    std::vector<int> order(1000);
    for (int i = 0; i < 1000; ++i) order[static_cast<std::size_t>(i)] = i;
    // A fixed seed gives the same shuffle each run. The loop swaps each place with one at or below
    // it; Range must leave out its upper end, since at i = 999 the index 1000 would lie past the
    // vector.
    Random::SetSeed(99);
    for (int i = 999; i > 0; --i)
        std::swap(order[static_cast<std::size_t>(i)],
                  order[static_cast<std::size_t>(Random::Range(0, i + 1))]);
    // Alarm i is due at i/20 ms (pairs share a due time, so ties are checked too).
    for (int i : order) alarms[static_cast<std::size_t>(i)]->Invoke("Fire", (i / 2) * 1e-5f);
    // The latest call is due after 499 * 1e-5 = 0.00499 s, well inside this frame of about 0.0167
    // s, so all of them run in one step.
    engine.Step(1.0f / 60);
    ASSERT_EQ(fired.size(), 1000u);
    for (std::size_t k = 1; k < fired.size(); ++k) {
        const int prev = fired[k - 1], next = fired[k];
        // Halving the index gives the rank of the due time: alarms 6 and 7 both have 3 and are a
        // tie, while 8 has 4 and must come later.
        ASSERT_LE(prev / 2, next / 2) << "at " << k;
        if (prev / 2 == next / 2) {
            // The same due time: the one scheduled first runs first.
            const auto pos = [&](int v) { return std::find(order.begin(), order.end(), v); };
            ASSERT_LT(pos(prev), pos(next)) << "at " << k;
        }
    }
    // The generator is shared, so the default seed is put back for whatever runs next.
    Random::SetSeed(Random::kDefaultSeed);
}

TEST_F(TimerQueueTest, DestroyedOwnersLeaveNoPendingCalls) {
    SceneObject& doomed = scene().CreateObject("doomed");
    Alarm& alarm = doomed.AddComponent<Alarm>();
    alarm.Invoke("Fire", 100);
    // Would fire at 1 s and 2 s, inside the time stepped below. The alarm's out is never set, so a
    // call that outlived its owner would write through a null pointer.
    alarm.InvokeRepeating("Fire", 1, 1);
    scene().Destroy(doomed, 50.0f);
    scene().Destroy(doomed);
    engine.Step(0.0f);
    std::vector<int> fired;
    b.out = &fired;
    b.Invoke("Fire", 0.0f);
    engine.StepSeconds(2.0);
    // The single 0 is b's default index: its own call ran once, and nothing came from the
    // destroyed alarm.
    EXPECT_EQ(fired, std::vector<int>{0});
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

}  // namespace
