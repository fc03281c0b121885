/*
 * Pins down the order of callbacks within an engine frame and how the clock turns real time into
 * game time and fixed steps. Probes and a scene system append a line to one shared event list from
 * each callback, and the tests step the engine by hand and compare the list. Because the list is
 * shared, a test empties it after its own set-up, or creation and enabling lines would mix with
 * the frame under test. Types are registered during static initialisation, before any test runs.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Registry.h"

using namespace engine;
using enginetest::Events;

namespace {

// Writes every callback with its name so tests can read the order.
class Probe : public Component {
public:
    std::string label = "p";
    void OnCreate() override { Events().push_back(label + ".create"); }
    void OnEnable() override { Events().push_back(label + ".enable"); }
    void OnDisable() override { Events().push_back(label + ".disable"); }
    void OnStart() override { Events().push_back(label + ".start"); }
    void OnFixedUpdate() override { Events().push_back(label + ".fixed"); }
    void OnUpdate() override { Events().push_back(label + ".update"); }
    void OnLateUpdate() override { Events().push_back(label + ".late"); }
    void OnDestroy() override { Events().push_back(label + ".destroy"); }
    void Tick() { Events().push_back(label + ".timer"); }
};

// Set up after Probe, whatever the scene order.
class LateStarter : public Probe {};
class EarlyStarter : public Probe {};

// The && chain registers Probe first, which the two derived types then name as their base. "Tick"
// is registered as an operation so that Invoke can find it by name. Lower StartOrder values are
// set up earlier, and Probe, which sets none, falls between -10 and 10.
const bool kRegistered =
    Registry::Component<Probe>("Probe")
        .Field("label", &Probe::label)
        .Operation("Tick", &Probe::Tick) &&
    Registry::Component<LateStarter>("LateStarter").Base<Probe>().StartOrder(10) &&
    Registry::Component<EarlyStarter>("EarlyStarter").Base<Probe>().StartOrder(-10);

// Writes the scene-system hooks.
class HookProbe : public SceneSystem {
public:
    void SampleInput() override { Events().push_back("sys.input"); }
    void FixedStep(float) override { Events().push_back("sys.physics"); }
    void Animate(float) override { Events().push_back("sys.animate"); }
    void Render() override { Events().push_back("sys.render"); }
    void EndOfFrame() override { Events().push_back("sys.end"); }
};

// Each routine writes its line only after its wait is over, so the line's place in the list shows
// in which phase the engine resumes that kind of wait.
class RoutineProbe : public Probe {
public:
    Routine WaitPhysics() {
        co_await Wait::PhysicsStep();
        Events().push_back(label + ".routine.physics");
    }
    Routine WaitFrame() {
        co_await Wait::NextFrame();
        Events().push_back(label + ".routine.frame");
    }
};
const bool kRoutineProbe = Registry::Component<RoutineProbe>("RoutineProbe").Base<Probe>();

class FrameLoop : public enginetest::EngineTest {};

// Labels the probe before it comes alive, so its creation is written with its label.
template <class T = Probe>
T& AddProbe(SceneObject& o, const std::string& label) {
    // The guard is released when the function returns, after the label is set. On an active object
    // the create and enable lines are therefore already written when the caller gets the probe
    // back.
    Scene::ActivationGuard hold(o.GetScene());
    auto& p = o.AddComponent<T>();
    p.label = label;
    return p;
}

TEST_F(FrameLoop, PhasesRunInOrderWithinAFrame) {
    scene().AddSystem(std::make_unique<HookProbe>());
    auto& o = scene().CreateObject("o");
    auto& p = o.AddComponent<RoutineProbe>();  // created and enabled at once: label is "p"
    engine.Step(0.02f);  // set-up, then exactly one fixed step
    p.StartRoutine(p.WaitPhysics());
    p.StartRoutine(p.WaitFrame());
    // A delay of 0 still waits for the timer phase of the next step. Had it fired here, TakeEvents
    // below would have swallowed the line and "p.timer" would be missing from the frame.
    p.Invoke("Tick", 0);
    TakeEvents();
    engine.Step(0.02f);
    const std::vector<std::string> expected = {
        "sys.input", "p.fixed",         "sys.physics", "p.routine.physics",
        "p.update",  "p.routine.frame", "p.timer",     "sys.animate",
        "p.late",    "sys.render",      "sys.end"};
    EXPECT_EQ(TakeEvents(), expected);
}

TEST_F(FrameLoop, CreationComesBeforeEnablingAndSetUpBeforeTheFirstFrame) {
    auto& o = scene().CreateObject("o");
    AddProbe(o, "a");
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"a.create", "a.enable"}));
    engine.Step(0.01f);  // no fixed step owed yet
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"a.start", "a.update", "a.late"}));

    // A disabled component on an active object is created but neither enabled nor set up.
    auto& inactive = scene().CreateObject("inactive");
    // Switched off before the probe is added, so releasing the guard in AddProbe creates nothing.
    // The "b.create" line appears only on SetActive(true), and then without waiting for a step.
    inactive.SetActive(false);
    Probe& b = AddProbe(inactive, "b");
    // The three steps of this test add up to 0.012 s, less than the 0.02 s of a fixed step, so no
    // ".fixed" line appears in any list.
    engine.Step(0.001f);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"a.update", "a.late"}));
    inactive.SetActive(true);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"b.create", "b.enable"}));
    // Disabled before its first step, so b gets a disable line but no start and no update.
    b.SetEnabled(false);
    engine.Step(0.001f);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"b.disable", "a.update", "a.late"}));
}

TEST_F(FrameLoop, SetUpRunsInTypeOrderThenSceneOrder) {
    auto& o = scene().CreateObject("o");
    AddProbe<LateStarter>(o, "late");
    AddProbe(o, "plain1");
    AddProbe<EarlyStarter>(o, "early");
    AddProbe(scene().CreateObject("o2"), "plain2");
    TakeEvents();
    engine.Step(0.001f);
    // Only the start lines are kept, since the same step also writes update and late lines. Scene
    // order alone would give late, plain1, early, plain2; type order moves early to the front and
    // late to the end.
    std::vector<std::string> starts;
    for (const auto& e : TakeEvents())
        if (e.ends_with(".start")) starts.push_back(e);
    EXPECT_EQ(starts, (std::vector<std::string>{"early.start", "plain1.start", "plain2.start",
                                                "late.start"}));
}

TEST_F(FrameLoop, ComponentAddedDuringAFrameGetsNoCallsBeforeItsSetUp) {
    auto& o = scene().CreateObject("o");
    engine.Step(0.02f);
    // Added between two steps, so it is already created and enabled when the next one begins. That
    // step owes a fixed step, which makes it visible that "n.start" comes even before "n.fixed".
    AddProbe(o, "n");
    TakeEvents();
    engine.Step(0.02f);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"n.start", "n.fixed", "n.update", "n.late"}));
}

// One clock scenario: the real length of each frame in seconds, and the fixed steps owed over all
// of them together.
struct FixedCase {
    float scale;
    std::vector<float> frames;
    int steps;
};

TEST(FrameLoopFixedSteps, AreOwedByScaledTime) {
    // A step is owed for each full 0.02 s of scaled time. At scale 0.5 a frame of 0.04 s gives
    // 0.02 s and so one step; at scale 2 a frame of 0.02 s gives two. The last case is cut to
    // 0.333 s, which holds 16 whole steps.
    const FixedCase cases[] = {
        {1.0f, {0.02f}, 1},
        {1.0f, {0.05f}, 2},  // 0.01 carried over
        {1.0f, {0.05f, 0.01f}, 3},  // the carry completes a step
        {0.5f, {0.04f, 0.04f}, 2},
        {2.0f, {0.02f}, 2},
        {0.0f, {0.1f, 0.1f, 0.1f}, 0},  // time stands still
        {1.0f, {1.0f}, 16},  // the frame is cut to a third of a second
    };
    for (const FixedCase& c : cases) {
        Engine engine;  // a fresh clock with no carry
        Events().clear();
        AddProbe(engine.ActiveScene().CreateObject("o"), "p");
        // A step of no length lets the probe be set up without owing any fixed time. The scale is
        // set afterwards, on the clock of this engine.
        engine.Step(0);  // set-up
        Time::SetScale(c.scale);
        Events().clear();
        for (float f : c.frames) engine.Step(f);
        int fixedCalls = 0;
        for (const auto& e : Events()) fixedCalls += e == "p.fixed";
        // The clock's own count and the callbacks received are checked separately, so a step that
        // is counted but never delivered also fails.
        EXPECT_EQ(Time::FixedStepCount(), static_cast<std::uint64_t>(c.steps))
            << "scale " << c.scale;
        EXPECT_EQ(fixedCalls, c.steps) << "scale " << c.scale;
    }
    // This test does without the fixture, so it empties the shared list itself for whichever test
    // runs next.
    Events().clear();
}

TEST_F(FrameLoop, GameTimeFollowsTheScaleAndUnscaledTimeDoesNot) {
    Time::SetScale(0.5f);
    engine.Step(0.1f);
    EXPECT_FLOAT_EQ(Time::Delta(), 0.05f);
    EXPECT_FLOAT_EQ(Time::UnscaledDelta(), 0.1f);
    EXPECT_NEAR(Time::Now(), 0.05, 1e-6);
    EXPECT_NEAR(Time::UnscaledNow(), 0.1, 1e-6);
    // With scale 0 game time stays at 0.05 while unscaled time goes on to 0.2, and the frame is
    // still counted.
    Time::SetScale(0);
    engine.Step(0.1f);
    EXPECT_NEAR(Time::Now(), 0.05, 1e-6);
    EXPECT_NEAR(Time::UnscaledNow(), 0.2, 1e-6);
    EXPECT_EQ(Time::FrameCount(), 2u);
}

// The two refused lengths leave their defaults standing, while the negative scale ends as 0. Each
// of the three calls writes one error line.
TEST_F(FrameLoop, BadClockSettingsAreRefusedWithAnErrorLine) {
    Time::SetFixedDelta(0);
    Time::SetMaximumDelta(-1);
    Time::SetScale(-2);
    EXPECT_FLOAT_EQ(Time::FixedDelta(), 0.02f);
    EXPECT_FLOAT_EQ(Time::MaximumDelta(), 1.0f / 3.0f);
    EXPECT_EQ(Time::Scale(), 0.0f);
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 3u);
}

}  // namespace
