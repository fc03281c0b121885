/*
 * Plays small JSON-defined controllers on an Animator and checks the outcome frame by frame.
 * Typically a test builds the definition with Define, puts it on a scene object with Animated,
 * sets parameters or calls Play, and then advances the engine with Step or StepFrames;
 * transitions, clip events, root motion and the IK pass run inside those steps. Components and
 * behaviours append lines to the shared Journal in call order, and tests compare it with an
 * expected list. Setup can write to the Journal too, so several tests clear it before the part
 * they measure. Errors are read from the fixture's log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "tests/engine/animation/AnimationFixture.h"
#include "tests/engine/animation/Receivers.h"

using namespace engine;
using animtest::AnimationTest;
using animtest::Journal;

namespace {

// Counts the journal lines equal to the whole entry, so the object name has to be part of it, as
// in "E Mark".
int Count(const std::string& entry) {
    return static_cast<int>(std::count(Journal().begin(), Journal().end(), entry));
}

// Compares axis by axis with an absolute tolerance, so a failure shows which axis is off.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// ---- Parameters ----

const char* kParameters = R"({
    "parameters": [{"name": "Forward", "type": "float"}, {"name": "Number", "type": "int"},
                   {"name": "Aim", "type": "bool"}, {"name": "Dead", "type": "trigger"}],
    "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Dead"}],
                "transitions": [{"anyState": true, "to": "Dead",
                                 "conditions": [{"parameter": "Dead", "mode": "if"}]},
                                {"from": "Dead", "to": "Idle",
                                 "conditions": [{"parameter": "Aim", "mode": "if"}]}]}]})";

// Compares the damped setter with the exact solution for a critically damped spring that starts at
// rest. The setter is called once per time step with the same target, so the animator has to carry
// the speed of approach from one call to the next.
TEST_F(AnimationTest, DampedFloatFollowsTheCriticallyDampedCurve) {
    Animator& a = Animated(Define(kParameters));
    const float damp = 0.1f, dt = 1.0f / 600;
    // The spring's rate follows from the damp time: 2 / 0.1 = 20 per second.
    const float omega = 2 / damp;
    float previous = 0;
    // 300 steps of 1/600 s make 0.5 s, which is five damp times.
    for (int i = 1; i <= 300; ++i) {
        a.SetFloat("Forward", 1, damp, dt);
        const float value = a.GetFloat("Forward");
        // Computed from the step number rather than summed up, so rounding does not build up over
        // the 300 steps.
        const float t = i * dt;
        // From rest, the remaining distance is (1 + wt) e^(-wt).
        EXPECT_NEAR(value, 1 - (1 + omega * t) * std::exp(-omega * t), 2e-3f) << "at " << t;
        EXPECT_GE(value, previous);  // approaches without turning back
        EXPECT_LE(value, 1.0f);  // and never overshoots
        previous = value;
    }
    // One damp time gets 1 - 3/e^2 of the way; five get within 0.1 %.
    a.SetFloat("Forward", 0);
    // Sixty steps of damp / 60 add up to one damp time, where omega times t is 2 and the value
    // should be 1 - 3/e^2, about 0.594. The undamped set to 0 just above provides the start from
    // rest.
    for (int i = 0; i < 60; ++i) a.SetFloat("Forward", 1, damp, damp / 60);
    EXPECT_NEAR(a.GetFloat("Forward"), 1 - 3 * std::exp(-2.0f), 2e-3f);
    // With the 60 steps before, this makes 300, or five damp times. The distance left is then 11
    // e^-10, about 0.0005, inside the 0.001 allowed.
    for (int i = 0; i < 240; ++i) a.SetFloat("Forward", 1, damp, damp / 60);
    EXPECT_NEAR(a.GetFloat("Forward"), 1.0f, 1e-3f);
}

TEST_F(AnimationTest, DampedFloatEdgeCases) {
    Animator& a = Animated(Define(kParameters));
    a.SetFloat("Forward", 0.5f, 0, 0.02f);  // no damping: at once
    EXPECT_EQ(a.GetFloat("Forward"), 0.5f);
    a.SetFloat("Forward", 1, 0.1f, 0);  // no time: no change
    EXPECT_EQ(a.GetFloat("Forward"), 0.5f);
    // Ten seconds are a hundred damp times in one call, which a simple integration step would turn
    // into a wild overshoot.
    a.SetFloat("Forward", -1, 0.1f, 10);  // a long step lands on the target, not past it
    EXPECT_NEAR(a.GetFloat("Forward"), -1.0f, 1e-3f);
    // The value comes down from 0.5, so going past the target would show as a number below -1.
    EXPECT_GE(a.GetFloat("Forward"), -1.0f);
}

// A name that is unknown or has another type is logged with the calling method's name and changes
// nothing; the good calls at the top must leave the log empty.
TEST_F(AnimationTest, ParametersKeepTheirTypes) {
    Animator& a = Animated(Define(kParameters));
    a.SetInteger("Number", 7);
    a.SetBool("Aim", true);
    EXPECT_EQ(a.GetInteger("Number"), 7);
    EXPECT_TRUE(a.GetBool("Aim"));
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
    a.SetFloat("Fwd", 1);
    a.SetBool("Forward", true);
    a.SetTrigger("Aim");
    // Aim is true at this point, yet reading it as an integer gives 0 and an error rather than a
    // converted 1.
    EXPECT_EQ(a.GetInteger("Aim"), 0);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              (std::vector<std::string>{
                  "Animator on \"Robot\": SetFloat: no parameter \"Fwd\"",
                  "Animator on \"Robot\": SetBool: parameter \"Forward\" is a float, not a bool",
                  "Animator on \"Robot\": SetTrigger: parameter \"Aim\" is a bool, not a trigger",
                  "Animator on \"Robot\": GetInteger: parameter \"Aim\" is a bool, not a int"}));
    // The rejected SetBool left the float untouched.
    EXPECT_EQ(a.GetFloat("Forward"), 0.0f);
}

// Follows one trigger through its life: set, used up by the transition that fires on it, left
// pending when no transition can take it, and finally cleared by hand.
TEST_F(AnimationTest, ATriggerIsConsumedOnceByTheTransitionThatUsesIt) {
    Animator& a = Animated(Define(kParameters));
    // The first update enters the default state, so the trigger below meets an animator that is
    // already playing Idle.
    engine.Step(0.02f);
    a.SetTrigger("Dead");
    a.SetTrigger("Dead");  // twice before the update is still one trigger
    EXPECT_TRUE(a.GetTrigger("Dead"));
    engine.Step(0.02f);
    EXPECT_EQ(a.CurrentStateName(), "Dead");
    EXPECT_FALSE(a.GetTrigger("Dead"));
    // Leave and come back: one more trigger, one more transition.
    a.SetBool("Aim", true);
    // Aim leads from Dead back to Idle; the Dead trigger was used up earlier, so the any-state
    // transition cannot pull the animator away again.
    engine.Step(0.02f);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    // Cleared so that the next visit to Dead lasts; with Aim still true the following frame would
    // return to Idle.
    a.SetBool("Aim", false);
    // Five idle frames show that nothing of the first, doubly set trigger is left. Otherwise the
    // any-state transition would fire here.
    engine.StepFrames(5, 0.02f);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    // A trigger no transition can use (already in Dead) stays set until one can.
    a.SetTrigger("Dead");
    engine.Step(0.02f);
    EXPECT_EQ(a.CurrentStateName(), "Dead");
    a.SetTrigger("Dead");
    // The any-state transition skips a target that is already current, since canTransitionToSelf
    // is not given, so it does not use up the trigger either.
    engine.StepFrames(3, 0.02f);
    EXPECT_EQ(a.CurrentStateName(), "Dead");
    EXPECT_TRUE(a.GetTrigger("Dead"));
    a.ResetTrigger("Dead");
    EXPECT_FALSE(a.GetTrigger("Dead"));
}

// ---- States, transitions and behaviours ----

const char* kAttacks = R"({
    "parameters": [{"name": "AttackNumber", "type": "int"}, {"name": "Hurt", "type": "trigger"}],
    "layers": [{"name": "Base Layer", "states": [
        {"name": "Idle", "behaviours": [{"type": "TestRecordingBehaviour", "fields": {"tag": "idle"}}]},
        {"name": "Attack1", "length": 0.5, "loop": false,
         "behaviours": [{"type": "TestRecordingBehaviour", "fields": {"tag": "hit"}}]},
        {"name": "Attack2", "length": 0.5, "loop": false,
         "behaviours": [{"type": "TestRecordingBehaviour", "fields": {"tag": "hit"}},
                        {"type": "TestRecordingBehaviour", "fields": {"tag": "second"}}]},
        {"name": "Hit", "clips": 1, "length": 0.4, "loop": false}],
     "transitions": [
        {"from": "Idle", "to": "Attack1",
         "conditions": [{"parameter": "AttackNumber", "mode": "equals", "threshold": 1}]},
        {"from": "Attack1", "to": "Attack2",
         "conditions": [{"parameter": "AttackNumber", "mode": "equals", "threshold": 2}]},
        {"from": "Attack2", "to": "Idle", "exitTime": 1, "duration": 0.1},
        {"from": "Hit", "to": "Idle", "exitTime": 1}]}]})";

// No frame is stepped: the behaviours are created when the animator gets its controller, in the
// order of the definition. Both animators share the definition but get their own four instances,
// and "hit" appears twice because two states list it.
TEST_F(AnimationTest, BehavioursAreMadePerAnimatorAndReadTheirFields) {
    auto definition = Define(kAttacks);
    Animated(definition, "A");
    Animated(definition, "B");
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"create idle on A", "create hit on A", "create hit on A",
                                        "create second on A", "create idle on B", "create hit on B",
                                        "create hit on B", "create second on B"}));
}

TEST_F(AnimationTest, BehavioursAreEnteredAndLeftInOrder) {
    Animator& a = Animated(Define(kAttacks));
    // Drops the "create" lines, leaving only what the updates write.
    Journal().clear();
    engine.Step(0.1f);  // the default state is entered on the first update
    a.SetInteger("AttackNumber", 1);
    // The transition gives no duration, so Idle is left and Attack1 entered within this one
    // update. The lines also show that the new state is already current when its behaviours are
    // entered.
    engine.Step(0.1f);
    a.SetInteger("AttackNumber", 2);
    engine.Step(0.1f);
    EXPECT_EQ(a.CurrentStateName(), "Attack2");
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{
                  "enter Idle idle layer 0 t 0 current Idle", "exit Idle idle layer 0",
                  "enter Attack1 hit layer 0 t 0 current Attack1", "exit Attack1 hit layer 0",
                  "enter Attack2 hit layer 0 t 0 current Attack2",
                  "enter Attack2 second layer 0 t 0 current Attack2"}));
    Journal().clear();
    // Attack2 ends on its exit time (0.5 s) and cross-fades back to Idle.
    engine.StepFrames(4, 0.1f);
    EXPECT_TRUE(Journal().empty());
    // The fifth step reaches 0.5 s. Exit and enter are both called as the 0.1 s cross-fade begins,
    // not when it ends. AttackNumber is still 2, so Idle does not lead straight on to Attack1.
    engine.Step(0.1f);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"exit Attack2 hit layer 0", "exit Attack2 second layer 0",
                                        "enter Idle idle layer 0 t 0 current Idle"}));
}

TEST_F(AnimationTest, ExitTimeAndStateInformation) {
    Animator& a = Animated(Define(kAttacks));
    a.Play("Hit");
    // A state started with Play advances in the same update that switches to it: 0.1 s of a 0.4 s
    // clip gives 0.25.
    engine.Step(0.1f);
    AnimatorStateInfo info = a.GetCurrentStateInfo(0);
    EXPECT_TRUE(info.IsName("Hit"));
    EXPECT_NEAR(info.normalizedTime, 0.25f, 1e-5f);
    EXPECT_EQ(info.length, 0.4f);
    EXPECT_FALSE(info.loop);
    // 0.3 s of 0.4 s, still below the exit time of 1.
    engine.StepFrames(2, 0.1f);
    EXPECT_EQ(a.CurrentStateName(), "Hit");
    EXPECT_NEAR(a.NormalizedTime(), 0.75f, 1e-5f);
    engine.Step(0.1f);  // reaches 1: leaves at once (no cross-fade)
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    // Idle starts at 0 in the frame of the switch, as a state entered by a transition does not
    // advance until the next update.
    EXPECT_EQ(a.NormalizedTime(), 0.0f);
    EXPECT_FALSE(a.IsInTransition());
}

// Play only records a request, and the update carries it out. Whether a start time is passed
// decides what happens when the state is already current.
TEST_F(AnimationTest, PlaySwitchesAtTheNextUpdateAndKeepsACurrentStatePlaying) {
    Animator& a = Animated(Define(kAttacks));
    engine.Step(0.25f);
    EXPECT_NEAR(a.NormalizedTime(), 0.25f, 1e-5f);
    Journal().clear();
    a.Play("Idle");  // already current: keeps playing
    engine.Step(0.25f);
    EXPECT_NEAR(a.NormalizedTime(), 0.5f, 1e-5f);
    EXPECT_TRUE(Journal().empty());
    // Had Idle simply gone on, the next reading would be 0.75; restarted at 0 and advanced by 0.25
    // it is 0.25. The restart also counts as leaving and entering for the behaviours.
    a.Play("Idle", 0, 0.0f);  // an explicit start restarts it
    engine.Step(0.25f);
    EXPECT_NEAR(a.NormalizedTime(), 0.25f, 1e-5f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"exit Idle idle layer 0",
                                                   "enter Idle idle layer 0 t 0 current Idle"}));
    a.Play("Attack2");
    EXPECT_EQ(a.CurrentStateName(), "Idle");  // not before the animation phase
    engine.Step(0.05f);
    EXPECT_EQ(a.CurrentStateName(), "Attack2");
    // Names and layers are checked during the call itself: both errors are in the log although no
    // further frame is stepped.
    a.Play("Nowhere");
    a.Play("Idle", 3);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              (std::vector<std::string>{
                  "Animator on \"Robot\": Play: no state \"Nowhere\" in layer \"Base Layer\"",
                  "Animator on \"Robot\": Play: no layer 3 (the controller has 1)"}));
}

TEST_F(AnimationTest, ClipCountIsTheStatesClipsAndBothStatesDuringACrossFade) {
    Animator& a = Animated(Define(R"({
        "parameters": [{"name": "Go", "type": "bool"}],
        "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Blend", "clips": 3},
                                               {"name": "Empty", "clips": 0}],
                    "transitions": [{"from": "Idle", "to": "Blend", "duration": 0.25,
                                     "conditions": [{"parameter": "Go", "mode": "if"}]},
                                    {"from": "Blend", "to": "Empty", "duration": 0.1,
                                     "conditions": [{"parameter": "Go", "mode": "ifNot"}]}]}]})"));
    // The default state can be read before the first update, although its behaviours are entered
    // only then.
    EXPECT_EQ(a.ClipCount(), 1);
    engine.Step(0.05f);
    a.SetBool("Go", true);
    // The fade starts in this update with nothing of its 0.25 s spent yet. The target counts as
    // current from here on, and the clip total is its 3 plus the 1 of Idle.
    engine.Step(0.05f);
    EXPECT_TRUE(a.IsInTransition());
    EXPECT_EQ(a.CurrentStateName(), "Blend");
    EXPECT_EQ(a.ClipCount(), 4);
    engine.StepFrames(4, 0.05f);  // 0.2 s of the 0.25 s fade
    EXPECT_EQ(a.ClipCount(), 4);
    // Brings the fade to its full 0.25 s, so Idle's clip drops out and 3 are left.
    engine.Step(0.05f);
    EXPECT_FALSE(a.IsInTransition());
    EXPECT_EQ(a.ClipCount(), 3);
    a.SetBool("Go", false);
    engine.Step(0.05f);
    EXPECT_EQ(a.ClipCount(), 3);  // 0 of the empty state plus 3 fading out
    // Completes the 0.1 s fade. The empty state has no clips, so zero is a valid count while a
    // controller is playing.
    engine.StepFrames(2, 0.05f);
    EXPECT_EQ(a.ClipCount(), 0);
}

TEST_F(AnimationTest, TheCommonCaseReportsTwoClipsDuringACrossFade) {
    Animator& a = Animated(Define(kAttacks));
    a.Play("Attack2");
    // Play lets Attack2 advance in the very first step, so five steps are enough to reach 0.5 s.
    engine.StepFrames(5, 0.1f);  // 0.5 s: exit time, fade of 0.1 s begins
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    EXPECT_EQ(a.ClipCount(), 2);
    // The fade takes 0.1 s, so this single step finishes it.
    engine.Step(0.1f);
    EXPECT_EQ(a.ClipCount(), 1);
}

TEST_F(AnimationTest, AnyStateTransitionsComeFirstAndDoNotRestartTheirTarget) {
    Animator& a = Animated(Define(R"({
        "parameters": [{"name": "Hurt", "type": "bool"}],
        "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Walk"}, {"name": "Hit"}],
                    "transitions": [{"from": "Idle", "to": "Walk", "exitTime": 0.1},
                                    {"anyState": true, "to": "Hit",
                                     "conditions": [{"parameter": "Hurt", "mode": "if"}]}]}]})"));
    a.SetBool("Hurt", true);
    // At 0.2 s both transitions are possible, as Idle's exit time of 0.1 has passed and Hurt is
    // set. Hit wins although it is listed second.
    engine.Step(0.2f);
    EXPECT_EQ(a.CurrentStateName(), "Hit");
    engine.StepFrames(3, 0.2f);
    EXPECT_EQ(a.CurrentStateName(), "Hit");
    // Entered at 0, then three steps of 0.2 s. A restart on each update would keep this at 0.
    EXPECT_NEAR(a.NormalizedTime(), 0.6f, 1e-5f);  // not restarted while the bool holds
}

// The exit time of 0.5 in a looping 1 s clip comes round at 0.5, 1.5 and so on, and the transition
// is considered only in a frame that crosses such a point. The steps are exact binary fractions,
// so rounding cannot shift a crossing into another frame.
TEST_F(AnimationTest, ALoopingExitTimeBelowOneIsOfferedOncePerPass) {
    Animator& a = Animated(Define(R"({
        "parameters": [{"name": "Go", "type": "bool"}],
        "layers": [{"name": "Base", "states": [{"name": "Loop"}, {"name": "Next"}],
                    "transitions": [{"from": "Loop", "to": "Next", "exitTime": 0.5,
                                     "conditions": [{"parameter": "Go", "mode": "if"}]}]}]})"));
    // Go is still false while 0.5 is crossed, so that chance passes unused.
    engine.StepFrames(3, 0.25f);  // 0.75: past the exit time of the first pass
    a.SetBool("Go", true);
    engine.Step(0.125f);  // 0.875: the exit time is not crossed in this frame
    EXPECT_EQ(a.CurrentStateName(), "Loop");
    // Wrapping into the second pass is not enough by itself; the next chance comes at 1.5.
    engine.Step(0.25f);  // 1.125
    EXPECT_EQ(a.CurrentStateName(), "Loop");
    engine.Step(0.25f);  // 1.375
    EXPECT_EQ(a.CurrentStateName(), "Loop");
    engine.Step(0.25f);  // 1.625 crosses 1.5
    EXPECT_EQ(a.CurrentStateName(), "Next");
}

// ---- Clip events ----

struct EventCase {
    // Shown with any failure through SCOPED_TRACE.
    const char* name;
    bool loop;
    // Seconds into the 1 s clip; both ends, 0 and 1, are allowed.
    float eventTime;
    // Playback speed of the animator. It multiplies the frame time, so 0 holds the clip still.
    float speed;
    // Length of one engine step in seconds.
    float frame;
    int frames;
    // Number of "Mark" calls after the steps have run.
    int expected;
};

TEST_F(AnimationTest, ClipEventsFireOncePerPass) {
    // Clip of 1 s; the receiver counts "Mark".
    const EventCase cases[] = {
        {"small frames", true, 0.5f, 1, 1.0f / 60, 180, 3},  // 3 s: passes 0, 1, 2
        {"frames that land on the event", true, 0.5f, 1, 0.25f, 12, 3},
        {"frames that wrap the loop", true, 0.9f, 1, 0.3f, 10, 3},  // 3 s: 0.9, 1.9, 2.9
        {"event at the start fires on entry", true, 0.0f, 1, 0.3f, 1, 1},
        {"event at the start, each pass", true, 0.0f, 1, 0.3f, 9, 3},  // 0, 1, 2
        {"event at the end of the clip", true, 1.0f, 1, 0.25f, 8, 2},
        {"several passes in one frame", true, 0.5f, 9, 0.3f, 2, 5},  // 5.4 s of clip
        {"no loop: once", false, 0.5f, 1, 0.3f, 10, 1},
        {"no loop: event at the end", false, 1.0f, 1, 0.3f, 10, 1},
        {"speed 0: only the entry", true, 0.0f, 0, 0.3f, 10, 1},
        {"speed 0: nothing later", true, 0.5f, 0, 0.3f, 10, 0},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The Journal outlives a case, so leftovers would be added to the next count.
        Journal().clear();
        Json json = Json::parse(R"({"layers": [{"name": "Base", "states": [{"name": "S"}]}]})");
        // The case's values are put into the parsed JSON directly, which avoids printing floats
        // into text.
        json["layers"][0]["states"][0]["loop"] = c.loop;
        json["layers"][0]["states"][0]["events"] =
            Json::array({{{"time", c.eventTime}, {"function", "Mark"}}});
        auto result = AnimatorController::FromJson(json, "events");
        ASSERT_TRUE(result.Ok()) << result.Error();
        // A fresh scene leaves behind the previous case's animator, which has the same object name
        // and would otherwise add its own "E Mark" lines.
        engine.NewScene("Events");
        Animator& a = Animated(result.Value(), "E");
        // Must be in place before the first step, because an event at time 0 is delivered in that
        // very update.
        a.Object().AddComponent<animtest::EventReceiver>();
        a.speed = c.speed;
        engine.StepFrames(c.frames, c.frame);
        EXPECT_EQ(Count("E Mark"), c.expected);
    }
}

TEST_F(AnimationTest, ClipEventsWithoutAReceiverAreQuiet) {
    Animator& a = Animated(Define(R"({"layers": [{"name": "Base", "states": [
        {"name": "S", "events": [{"time": 0.1, "function": "Nobody"}]}]}]})"));
    // Three seconds of a looping 1 s clip pass the event several times, and none of those passes
    // may leave a log line.
    engine.StepFrames(30, 0.1f);
    EXPECT_TRUE(log.Texts().empty());
    EXPECT_EQ(a.CurrentStateName(), "S");
}

// During a cross-fade both clips go on advancing and both deliver events, the outgoing state
// first.
TEST_F(AnimationTest, AFadingStateStillDeliversItsEvents) {
    Animator& a = Animated(Define(R"({
        "parameters": [{"name": "Go", "type": "bool"}],
        "layers": [{"name": "Base", "states": [
            {"name": "Walk", "events": [{"time": 0.25, "function": "LeftFoot"}]},
            {"name": "Run", "events": [{"time": 0.05, "function": "RightFoot"}]}],
            "transitions": [{"from": "Walk", "to": "Run", "duration": 0.5,
                             "conditions": [{"parameter": "Go", "mode": "if"}]}]}]})"));
    a.Object().AddComponent<animtest::EventReceiver>();
    engine.Step(0.1f);
    a.SetBool("Go", true);
    // Walk reaches 0.2, just short of its event, while Run is entered at 0.
    engine.Step(0.1f);  // fade starts at Walk 0.2
    EXPECT_TRUE(a.IsInTransition());
    engine.Step(0.1f);  // Walk 0.3 (fading) passes 0.25, Run 0.1 passes 0.05
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Robot LeftFoot", "Robot RightFoot"}));
}

// ---- Speed and time ----

TEST_F(AnimationTest, SpeedScalesPlaybackAndTimeScaleZeroHoldsIt) {
    Animator& a = Animated(Define(R"({"layers": [{"name": "Base", "states": [
        {"name": "S", "length": 2, "speed": 2}]}]})"));
    a.speed = 0.5f;
    engine.Step(0.2f);
    EXPECT_NEAR(a.NormalizedTime(), 0.1f, 1e-5f);  // 0.2 s x 0.5 x 2 of a 2 s clip
    // Holds the engine's scaled time, so steps of 0.2 s add nothing to the clip.
    Time::SetScale(0);
    engine.StepFrames(10, 0.2f);
    EXPECT_NEAR(a.NormalizedTime(), 0.1f, 1e-5f);
    // Set back at once, or the checks on the animator's own speed below would pass or fail for the
    // wrong reason.
    Time::SetScale(1);
    a.speed = -3;  // counts as 0
    engine.Step(0.2f);
    EXPECT_NEAR(a.NormalizedTime(), 0.1f, 1e-5f);
    a.speed = 1;
    engine.StepFrames(10, 0.2f);  // 4 s of clip time: two passes
    // Normalized time is not wrapped: the whole part counts finished passes, so 0.1 plus two
    // passes reads 2.1.
    EXPECT_NEAR(a.NormalizedTime(), 2.1f, 1e-4f);
}

// ---- Root motion ----

const char* kWalk = R"({"layers": [{"name": "Base", "states": [
    {"name": "Walk", "rootVelocity": [0, 0, 2], "rootTurnSpeed": 90},
    {"name": "Stop", "loop": false, "length": 0.5, "rootVelocity": [1, 0, 0]}]}]})";

// Root velocity is given in the object's own axes, while DeltaPosition is in world space. A
// quarter second at 2 units per second gives 0.5 along local z, which faces world x after the 90
// degree yaw.
TEST_F(AnimationTest, RootMotionMovesTheTransformWhenNobodyTakesIt) {
    Animator& a = Animated(Define(kWalk));
    SceneObject& o = a.Object();
    o.SetRotation(Euler(0, 90, 0));  // facing +x
    a.applyRootMotion = true;
    engine.Step(0.25f);
    // The move uses the heading from before this frame's turn; with the extra 22.5 degrees applied
    // first, part of it would go sideways.
    ExpectNear(a.DeltaPosition(), {0.5f, 0, 0});
    ExpectNear(o.Position(), {0.5f, 0, 0});
    // The first component is w, so this is the identity rotation and the angle is the turn of this
    // frame: 90 degrees per second x 0.25 s.
    EXPECT_NEAR(Angle(a.DeltaRotation(), Quat(1, 0, 0, 0)), 22.5f, 1e-2f);
    EXPECT_NEAR(EulerAngles(o.Rotation()).y, 112.5f, 1e-2f);
}

TEST_F(AnimationTest, RootMotionGoesToTheReceiverInsteadOfTheTransform) {
    Animator& a = Animated(Define(kWalk));
    auto& receiver = a.Object().AddComponent<animtest::RootMotionReceiver>();
    // The animator is told explicitly that someone takes the motion; from then on it hands the
    // displacement over and leaves the transform alone.
    a.SetRootMotionReceiver(true);
    a.applyRootMotion = true;
    engine.StepFrames(4, 0.25f);
    EXPECT_EQ(receiver.moves, 4);
    ExpectNear(a.Object().Position(), {0, 0, 0});
    // Only the length is checked. It comes to the full 2 because the four moves of 0.5 point the
    // same way; had the heading turned between them, the path would curve and the sum would be
    // shorter.
    EXPECT_NEAR(Length(receiver.received), 2.0f, 1e-3f);  // 1 s at 2 units per second
    // With the flag off nothing moves and nobody is called; the displacement is still reported.
    a.applyRootMotion = false;
    engine.Step(0.25f);
    EXPECT_EQ(receiver.moves, 4);
    EXPECT_NEAR(Length(a.DeltaPosition()), 0.5f, 1e-4f);
    ExpectNear(a.Object().Position(), {0, 0, 0});
}

TEST_F(AnimationTest, RootMotionBlendsAcrossAFadeAndStopsAtTheEndOfAClip) {
    Animator& a = Animated(Define(kWalk));
    a.applyRootMotion = true;
    a.Play("Stop");
    // Stop moves at 1 unit per second, so a quarter second gives 0.25.
    engine.Step(0.25f);
    ExpectNear(a.Object().Position(), {0.25f, 0, 0});
    // Only the first of these steps still has clip left to play, 0.25 s of it. The other two add
    // nothing, which leaves 0.5 in total and a last displacement of zero.
    engine.StepFrames(3, 0.25f);  // the clip ended at 0.5 s
    ExpectNear(a.Object().Position(), {0.5f, 0, 0});
    ExpectNear(a.DeltaPosition(), {0, 0, 0});
}

// ---- IK ----

TEST_F(AnimationTest, TheIKPassRunsForLayersThatAskForIt) {
    Animator& a = Animated(Define(R"({"layers": [
        {"name": "Base", "ikPass": true, "states": [{"name": "S"}]},
        {"name": "Upper", "states": [{"name": "S"}]},
        {"name": "Hands", "ikPass": true, "states": [{"name": "S"}]}]})"));
    auto& ik = a.Object().AddComponent<animtest::IKSetter>();
    // IKSetter passes this on during the pass, so the limit is the animator's own doing.
    ik.positionWeight = 3;  // limited to 1
    // The callback runs once per layer with ikPass, in layer order and with the layer's index, so
    // layer 1 is skipped but not renumbered.
    engine.Step(0.02f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Robot IK 0", "Robot IK 2"}));
    ExpectNear(a.GetIKPosition(AvatarIKGoal::LeftHand), {1, 2, 3});
    EXPECT_NEAR(Angle(a.GetIKRotation(AvatarIKGoal::LeftHand), Euler(0, 90, 0)), 0.0f, 1e-2f);
    EXPECT_EQ(a.GetIKPositionWeight(AvatarIKGoal::LeftHand), 1.0f);
    EXPECT_EQ(a.GetIKRotationWeight(AvatarIKGoal::LeftHand), 0.5f);
    // A goal that the callback does not touch has weight 0, meaning it has no influence.
    EXPECT_EQ(a.GetIKPositionWeight(AvatarIKGoal::RightHand), 0.0f);
    // Goals not set again are released next frame.
    ik.setGoals = false;
    // The weights are cleared ahead of the pass, so a goal lasts for one frame and must be set
    // again in the next callback to hold.
    engine.Step(0.02f);
    EXPECT_EQ(a.GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.0f);
    // Outside the pass the setters refuse.
    a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1);
    EXPECT_EQ(a.GetIKPositionWeight(AvatarIKGoal::LeftHand), 0.0f);
    // Exactly one line: the refused setter. The getters called between frames above are allowed
    // and log nothing.
    EXPECT_EQ(
        log.Texts(LogLevel::Error),
        std::vector<std::string>{
            "Animator on \"Robot\": SetIKPositionWeight is only allowed inside OnAnimatorIK"});
}

// ---- Lifecycle and order ----

TEST_F(AnimationTest, DisablingLeavesTheStateAndResetsPlaybackAndParameters) {
    Animator& a = Animated(Define(kAttacks));
    a.Play("Attack1");
    // 5 matches neither of the AttackNumber conditions, so Attack1 stays current through the step.
    a.SetInteger("AttackNumber", 5);
    engine.Step(0.1f);
    Journal().clear();
    // The exit callback comes from within this call, without waiting for an update, so behaviours
    // can clean up even if the object is not activated again.
    a.Object().SetActive(false);
    EXPECT_EQ(Journal(), std::vector<std::string>{"exit Attack1 hit layer 0"});
    // Back to the parameter's default of 0, and readable while the object is inactive.
    EXPECT_EQ(a.GetInteger("AttackNumber"), 0);
    engine.StepFrames(3, 0.1f);  // an inactive animator is not updated
    a.Object().SetActive(true);
    // Idle is current as soon as the object is active again, but its behaviours are entered only
    // in the next update, just as after creation.
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    engine.Step(0.1f);
    EXPECT_EQ(Journal().back(), "enter Idle idle layer 0 t 0 current Idle");
}

// Switches off another animator from inside a clip event, that is, while the animators of the
// scene are being updated.
class Disabler : public Component {
public:
    // Assigned by the test; may be empty, and then Mark only writes its line.
    Ref<Animator> other;
    void Mark() {
        animtest::Journal().push_back(Object().Name() + " disables");
        if (other) other->SetEnabled(false);
    }
};
// The registration runs as this constant is initialised, before the tests start. It ties the name
// "Mark" to the method, which is how a clip event given as text reaches it.
const bool kDisabler =
    Registry::Component<Disabler>("TestDisabler").Operation("Mark", &Disabler::Mark);

// First's event at time 0 disables Third before its turn comes, so Third must be skipped in the
// same update even though three animators were registered when it began.
TEST_F(AnimationTest, AnimatorsAreUpdatedInSceneOrderAndCallbacksMayDisableOthers) {
    auto definition = Define(R"({"layers": [{"name": "Base", "states": [
        {"name": "S", "events": [{"time": 0, "function": "Mark"}]}]}]})");
    Animator& first = Animated(definition, "First");
    Animator& second = Animated(definition, "Second");
    Animator& third = Animated(definition, "Third");
    first.Object().AddComponent<Disabler>().other = &third;
    second.Object().AddComponent<animtest::EventReceiver>();
    third.Object().AddComponent<animtest::EventReceiver>();
    AnimationSystem* system = AnimationSystem::Of(engine.ActiveScene());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->Count(), 3u);
    engine.Step(0.02f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"First disables", "Second Mark"}));
    EXPECT_EQ(system->Count(), 2u);
    // Re-enabled animators keep their place in scene order.
    third.SetEnabled(true);
    // An explicit start re-enters S and so fires the event at 0 once more. Third is asked first
    // here to show that the order of the requests does not matter, only the place in the scene.
    third.Play("S", 0, 0);
    Journal().clear();
    first.Play("S", 0, 0);
    second.Play("S", 0, 0);
    // Without this First would disable Third again and the last expected line would be missing.
    first.Object().GetComponent<Disabler>()->other = nullptr;
    engine.Step(0.02f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"First disables", "Second Mark", "Third Mark"}));
}

// Runs the content file itself, so a change to its names, timings or clip counts has to be matched
// here.
TEST_F(AnimationTest, TheExampleRobotControllerWalksJumpsAndDies) {
    Animator& a = engine.ActiveScene().CreateObject("Robot").AddComponent<Animator>();
    ASSERT_TRUE(a.SetController("animation/robot_example.json"));
    a.Object().AddComponent<animtest::EventReceiver>();
    engine.StepFrames(48, 1.0f / 60);  // one 0.8 s pass of the walk
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Robot LeftFoot", "Robot RightFoot"}));
    a.SetBool("OnGround", false);
    engine.Step(1.0f / 60);
    EXPECT_EQ(a.CurrentStateName(), "Airborne");
    // The incoming Airborne state adds one clip to those seven.
    EXPECT_EQ(a.ClipCount(), 8);  // the 7-clip locomotion blend fading out
    a.SetTrigger("Dead");
    engine.StepFrames(10, 1.0f / 60);
    EXPECT_EQ(a.CurrentStateName(), "Dead");
    // The second layer runs its own states and does not react to the trigger.
    EXPECT_EQ(a.CurrentStateName(1), "Relaxed");
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

}  // namespace

namespace {

// Ends the playback from inside a clip event in two ways: Mark takes the controller away, LeftFoot
// deactivates the whole object. Both write their line first, so the Journal shows that they ran.
class ControllerDropper : public Component {
public:
    void Mark() {
        animtest::Journal().push_back("drop");
        // Drops the definition while the animator is still delivering events from it.
        GetComponent<Animator>()->SetController(nullptr);
    }
    void LeftFoot() {
        animtest::Journal().push_back("hide");
        Object().SetActive(false);
    }
    // Stands for the event that follows; its line would show that delivery went on after playback
    // had ended.
    void RightFoot() { animtest::Journal().push_back("right"); }
};
// Operation names must match the "function" texts in the clip events, as the events look the
// methods up by name.
const bool kDropper = Registry::Component<ControllerDropper>("TestControllerDropper")
                          .Operation("Mark", &ControllerDropper::Mark)
                          .Operation("LeftFoot", &ControllerDropper::LeftFoot)
                          .Operation("RightFoot", &ControllerDropper::RightFoot);

// The clip lasts 0.1 s, so one 0.3 s step would cover three passes and six events. The first event
// ends playback, and the rest of that update has to be dropped: the other events, the root motion
// and the IK pass.
TEST_F(AnimationTest, ACallbackThatEndsThePlaybackStopsTheUpdateSafely) {
    // Several passes in one frame, so that more events would follow the one that ends it.
    const char* json = R"({"layers": [{"name": "Base", "ikPass": true, "states": [
        {"name": "S", "length": 0.1, "rootVelocity": [0, 0, 1],
         "events": [{"time": 0.05, "function": "%s"}, {"time": 0.06, "function": "RightFoot"}]}]}]})";
    // The name replaces the %s in the template, choosing which of the two ways ends the playback.
    for (const char* call : {"Mark", "LeftFoot"}) {
        SCOPED_TRACE(call);
        Journal().clear();
        // Gives the second round a new scene, since the first one leaves an animator without a
        // controller.
        engine.NewScene("Callbacks");
        char text[512];
        std::snprintf(text, sizeof text, json, call);
        Animator& a = Animated(Define(text));
        a.Object().AddComponent<ControllerDropper>();
        // Writes a line of its own if the IK pass runs, which the layer asks for, so the size
        // check below covers IK as well.
        a.Object().AddComponent<animtest::IKSetter>();
        a.applyRootMotion = true;
        engine.Step(0.3f);
        ASSERT_EQ(Journal().size(), 1u);  // nothing after the event that ended it: no IK either
        // Root motion is on and the clip moves along z, so staying at the origin shows that the
        // interrupted frame's displacement was discarded.
        ExpectNear(a.Object().Position(), {0, 0, 0});
        // The frames afterwards run with no controller in the first round and an inactive object
        // in the second; neither may log an error.
        engine.StepFrames(3, 0.3f);
    }
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

}  // namespace
