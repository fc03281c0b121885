/*
 * Drives animation controllers defined in JSON frame by frame and compares the resulting motion,
 * timing and bone positions with hand-worked values. The first half covers blended states:
 * parameters are set on an Animator, the engine is stepped, and root motion, pass length and
 * events are read back. The second half builds a three-bone right arm whose goal is passed to the
 * Animator by a component during the IK pass, so changes to that component take effect on the next
 * step. Expected values depend on the step sizes and on earlier steps in the same test, so
 * changing one step shifts the numbers after it.
 */
#include <cmath>

#include "engine/core/Registry.h"
#include "tests/engine/animation/AnimationFixture.h"
#include "tests/engine/animation/Receivers.h"

using namespace engine;
using animtest::AnimationTest;

namespace {

// Compares axis by axis, so eps limits the error on each axis and not the distance between the
// points. A NaN component fails too, because no comparison with NaN holds; the tests with
// non-number input rely on that.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// ---- Blended root motion ----

TEST_F(AnimationTest, TheRobotStandsStillAtForwardZeroAndMovesAtTheBlendedSpeed) {
    // The two parameters go in and the other values are expected out. Speed follows from blended
    // distance over blended length, not from averaging the speeds: at Forward 0.75 it is 1.8 m /
    // 0.7 s, about 2.57 m/s, while the mean of 1.5 and 4 would be 2.75.
    struct Case {
        float forward, turn;
        float speed;  // m/s along the facing
        float turnRate;  // degrees per second
        float length;  // seconds of one blended pass
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0.8f},
        {0.5f, 0, 1.5f, 0, 0.8f},
        {1, 0, 4, 0, 0.6f},
        // Half walk (0.8 s, 1.5 m/s), half run (0.6 s, 4 m/s): a 0.7 s pass that covers
        // 0.5 * 1.2 m + 0.5 * 2.4 m.
        {0.75f, 0, 1.8f / 0.7f, 0, 0.7f},
        {0, 1, 0, 120, 0.8f},
        {0, -1, 0, -120, 0.8f},
        {0.5f, 1, 1.5f, 90, 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Forward " << c.forward << ", Turn " << c.turn);
        // Each case gets a new scene and a new Animator, so the position and normalized time
        // checked below count from zero.
        engine.NewScene("Blend");
        Animator& a = engine.ActiveScene().CreateObject("Robot").AddComponent<Animator>();
        ASSERT_TRUE(a.SetController("animation/robot_example.json"));
        a.applyRootMotion = true;
        a.SetFloat("Forward", c.forward);
        a.SetFloat("Turn", c.turn);
        SceneObject& o = a.Object();
        const float dt = 1.0f / 60;
        engine.Step(dt);
        // The delta covers a single frame, so dividing by dt gives a rate. At Forward 0.5 the
        // robot moves 0.025 m in 1/60 s, which is 1.5 m/s.
        EXPECT_NEAR(Length(a.DeltaPosition()) / dt, c.speed, 1e-3f);
        EXPECT_NEAR(SignedAngle(Axis::Forward, a.DeltaRotation() * Axis::Forward, Axis::Up) / dt,
                    c.turnRate, 1e-2f);
        EXPECT_NEAR(a.GetCurrentStateInfo().length, c.length, 1e-5f);
        // Only straight walks are followed for a full second. A turning robot moves along a curve,
        // so its end point would not lie at the given speed along z.
        if (c.turn == 0) {
            engine.StepFrames(59, dt);  // one second in all
            ExpectNear(o.Position(), {0, 0, c.speed}, 1e-3f);
            // Normalized time counts passes and keeps growing beyond 1: after one second of a 0.8
            // s pass it is 1.25.
            EXPECT_NEAR(a.NormalizedTime(), 1.0f / c.length, 1e-3f);
        }
    }
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(AnimationTest, AParameterThatIsNotANumberCountsAsZero) {
    Animator& a = engine.ActiveScene().CreateObject("Robot").AddComponent<Animator>();
    ASSERT_TRUE(a.SetController("animation/robot_example.json"));
    a.applyRootMotion = true;
    a.SetFloat("Forward", std::nanf(""));
    // NaN and infinity are separate cases, since infinity would survive a check for NaN alone.
    // Both parameters must act as 0, which gives the standing pose's 0.8 s length and no movement
    // or turn.
    a.SetFloat("Turn", INFINITY);
    engine.StepFrames(10, 1.0f / 60);
    ExpectNear(a.Object().Position(), {0, 0, 0});
    EXPECT_NEAR(Angle(a.Object().Rotation(), Quat(1, 0, 0, 0)), 0.0f, 1e-3f);
    EXPECT_NEAR(a.GetCurrentStateInfo().length, 0.8f, 1e-6f);
}

TEST_F(AnimationTest, ABlendFollowsItsParameterFrameByFrame) {
    // 1D: a still clip at 0 and a 2-unit, 2 m/s clip at 1.
    Animator& a = Animated(Define(R"({"parameters": [{"name": "Speed", "type": "float"}],
        "layers": [{"name": "Base", "states": [{"name": "Move",
          "blend": {"parameters": ["Speed"], "clips": [
            {"position": 1, "length": 2, "rootVelocity": [0, 0, 2]},
            {"position": 0, "length": 1}]},
          "events": [{"time": 0.5, "function": "Mark"}]}]}]})"));
    a.applyRootMotion = true;
    a.Object().AddComponent<animtest::EventReceiver>();
    EXPECT_EQ(a.ClipCount(), 2);
    // The definition lists the clip at position 1 before the one at 0, so the lower end has to be
    // found by position and not by list order. The clip at 0 lasts 1 s, hence 0.25 of a pass after
    // this step.
    a.SetFloat("Speed", -3);  // held at the first clip
    engine.Step(0.25f);
    EXPECT_NEAR(a.NormalizedTime(), 0.25f, 1e-5f);
    ExpectNear(a.Object().Position(), {0, 0, 0});
    a.SetFloat("Speed", 0.5f);  // a 1.5 s pass moving 2 m
    // The blended length is the mean of 1 s and 2 s, and a pass moves half of the second clip's 4
    // m. These 0.75 s are therefore half a pass, taking the time from 0.25 to 0.75 and z from 0 to
    // 1. The passed fraction is kept when the length changes.
    engine.StepFrames(3, 0.25f);
    EXPECT_NEAR(a.NormalizedTime(), 0.75f, 1e-5f);
    EXPECT_NEAR(a.Object().Position().z, 1.0f, 1e-4f);
    // The event at half a pass fired in that frame, whatever the blend's length.
    EXPECT_EQ(animtest::Journal(), (std::vector<std::string>{"Robot Mark"}));
    a.SetFloat("Speed", 7);  // held at the last clip
    // With the 2 s clip alone, 0.5 s adds a quarter pass and 1 m, ending at time 1 and z 2.
    engine.StepFrames(2, 0.25f);
    EXPECT_NEAR(a.NormalizedTime(), 1.0f, 1e-5f);
    EXPECT_NEAR(a.Object().Position().z, 2.0f, 1e-4f);
}

TEST_F(AnimationTest, ABlendCrossFadesLikeAnyState) {
    Animator& a = Animated(Define(R"({"parameters": [{"name": "Go", "type": "bool"},
          {"name": "Speed", "type": "float", "default": 1}],
        "layers": [{"name": "Base", "states": [
          {"name": "Still"},
          {"name": "Move", "blend": {"parameters": ["Speed"], "clips": [
            {"position": 0}, {"position": 1, "rootVelocity": [0, 0, 2]}]}}],
        "transitions": [{"from": "Still", "to": "Move", "duration": 0.5,
                         "conditions": [{"parameter": "Go", "mode": "if"}]}]}]})"));
    a.applyRootMotion = true;
    a.SetBool("Go", true);
    engine.Step(0.01f);  // starts the fade
    ASSERT_TRUE(a.IsInTransition());
    // Both states count during the fade: one clip for Still and two for the blend in Move.
    EXPECT_EQ(a.ClipCount(), 3);
    // The step that started the fade must not advance it. If its 0.01 s counted, the weight would
    // be 0.52 and the move 0.26 m instead of 0.5 * 2 m/s * 0.25 s = 0.25 m.
    engine.Step(0.25f);  // half way: half of 2 m/s
    EXPECT_NEAR(Length(a.DeltaPosition()), 0.25f, 1e-4f);
}

TEST_F(AnimationTest, ABrokenBlendIsALoadErrorNamingItsPlace) {
    // The state text is a run of JSON members placed inside one state object after its name. The
    // message is the part of the error that must appear, starting below the layer's own path.
    struct Case {
        const char* state;
        const char* message;
    };
    const Case cases[] = {
        {R"("blend": {"parameters": ["Nope"], "clips": [{"position": 0}]})",
         "states[0].blend.parameters[0]: no parameter \"Nope\""},
        {R"("blend": {"parameters": ["Crouch"], "clips": [{"position": 0}]})",
         "states[0].blend.parameters[0]: \"Crouch\" is a bool parameter"},
        {R"("blend": {"parameters": ["Forward", "Forward"], "clips": [{"position": [0, 0]}]})",
         "states[0].blend.parameters: the two axes are one parameter"},
        {R"("length": 2, "blend": {"parameters": ["Forward"], "clips": [{"position": 0}]})",
         "states[0].length: a blended state takes it from its blend's clips"},
        {R"("blend": {"parameters": ["Forward"], "clips": []})",
         "states[0].blend.clips: a blend needs at least one clip"},
        {R"("blend": {"parameters": ["Forward", "Turn"], "clips": [{"position": 0}]})",
         "states[0].blend.clips[0].position: expected two numbers, got 0"},
        {R"("blend": {"parameters": ["Forward"], "clips": [{"position": 1}, {"position": 1}]})",
         "states[0].blend.clips[1].position: clip 0 already sits at 1"},
        {R"("blend": {"parameters": ["Forward"], "clips": [{"position": 0, "length": 0}]})",
         "states[0].blend.clips[0].length: the length must be above 0 seconds"},
        {R"("blend": {"parameters": ["Forward"], "clips": [{"position": 0}]},
            "events": [{"time": 1.5, "function": "Mark"}])",
         "events[0].time: time 1.5 lies outside the clip (0 to 1 of a pass)"},
    };
    for (const Case& c : cases) {
        // The closing brackets added at the end finish the state, the layer and the document, so a
        // fragment must close what it opens itself. The last case closes its blend and then adds
        // events beside it.
        const std::string text =
            std::string(R"({"parameters": [{"name": "Forward", "type": "float"},
            {"name": "Turn", "type": "float"}, {"name": "Crouch", "type": "bool"}],
            "layers": [{"name": "Base", "states": [{"name": "S", )") +
            c.state + "}]}]}";
        auto result = AnimatorController::FromJson(Json::parse(text), "robot.json");
        // An assertion is needed here and not an expectation, because the lines after it read the
        // error of a failed result.
        ASSERT_FALSE(result.Ok()) << c.state;
        EXPECT_NE(result.Error().find(c.message), std::string::npos) << result.Error();
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix: the source name comes first and then the layer's path.
        EXPECT_EQ(result.Error().rfind("robot.json: layers[0].", 0), 0u) << result.Error();
    }
}

// ---- Hand IK ----

/// Sets the right-hand goal from its fields in the IK pass.
class HandReacher : public Component {
public:
    // A world-space point: the tests compare it directly with the hand's world position while the
    // robot stands at x = 10.
    Vec3 goal{0};
    float weight = 1;
    Quat rotation{1, 0, 0, 0};
    float rotationWeight = 0;
    // Passes on the four values at every call, so a test only changes a field and steps the
    // engine. The layer number is ignored because the fixture's controller has one layer. The
    // Animator must sit on the same object.
    void OnAnimatorIK(int) override {
        Animator* a = GetComponent<Animator>();
        a->SetIKPosition(AvatarIKGoal::RightHand, goal);
        a->SetIKPositionWeight(AvatarIKGoal::RightHand, weight);
        a->SetIKRotation(AvatarIKGoal::RightHand, rotation);
        a->SetIKRotationWeight(AvatarIKGoal::RightHand, rotationWeight);
    }
};
// The constant exists for its initializer, which registers the component type before the tests
// run.
const bool kReacher = Registry::Component<HandReacher>("TestHandReacher");

class HandIKTest : public AnimationTest {
protected:
    // The layer turns on the IK pass, without which the goals would have no moment to be set. The
    // robot is moved away from the origin so that mixing up local and world coordinates shows as
    // an error of 10 units. Only the hand is given to the Animator; the other two bones are found
    // as its parent and grandparent.
    HandIKTest() {
        animator = &Animated(Define(R"({"layers": [{"name": "Base", "ikPass": true,
            "states": [{"name": "Idle"}]}]})"));
        SceneObject& robot = animator->Object();
        robot.SetPosition({10, 0, 0});
        Scene& scene = engine.ActiveScene();
        // A right arm held out along +x with the elbow bent forward: shoulder at (10, 1, 0),
        // upper arm 0.6 long, forearm 0.5 long.
        shoulder = &scene.CreateObject("Shoulder");
        shoulder->SetParent(&robot, false);
        shoulder->SetLocalPosition({0, 1, 0});
        elbow = &scene.CreateObject("Elbow");
        elbow->SetParent(shoulder, false);
        elbow->SetLocalPosition({0.6f, 0, 0});
        // The bend leaves the arm's reach slightly below its full 1.1: the hand rests at about
        // (11.03, 1, 0.25), some 1.06 from the shoulder.
        elbow->SetLocalRotation(Euler(0, -30, 0));
        hand = &scene.CreateObject("Hand");
        hand->SetParent(elbow, false);
        hand->SetLocalPosition({0.5f, 0, 0});
        animator->rightHand = Ref<SceneObject>(hand);
        reacher = &robot.AddComponent<HandReacher>();
    }

    // IK may only rotate the bones. The distances between joints must therefore stay equal to the
    // local offsets set in the constructor; a solver that pulled the hand to the goal by moving it
    // would fail here.
    void ExpectLengthsKept() {
        EXPECT_NEAR(Distance(shoulder->Position(), elbow->Position()), 0.6f, 1e-4f);
        EXPECT_NEAR(Distance(elbow->Position(), hand->Position()), 0.5f, 1e-4f);
    }

    Animator* animator = nullptr;
    SceneObject* shoulder = nullptr;
    SceneObject* elbow = nullptr;
    SceneObject* hand = nullptr;
    HandReacher* reacher = nullptr;
};

TEST_F(HandIKTest, TheHandReachesAGoalWithinReach) {
    // The goals lie about 0.62, 0.81 and 0.81 from the shoulder, between the arm's shortest reach
    // of 0.6 - 0.5 = 0.1 and its longest of 1.1. They are solved one after another on the same
    // arm, so each starts from the previous solution.
    const Vec3 goals[] = {{10.3f, 1.5f, 0.2f}, {10, 0.3f, 0.4f}, {9.4f, 1.2f, -0.5f}};
    for (const Vec3& goal : goals) {
        reacher->goal = goal;
        engine.Step(0.02f);
        ExpectNear(hand->Position(), goal, 1e-3f);
        ExpectLengthsKept();
        // The shoulder itself stays where the body put it.
        ExpectNear(shoulder->Position(), {10, 1, 0});
    }
}

TEST_F(HandIKTest, AGoalBeyondReachStretchesTheArmStraightAtIt) {
    // This goal is about 3.32 from the shoulder, three times the arm's length. The elbow must then
    // lie 0.6 and the hand 1.1 along the line towards it.
    const Vec3 goal{13, 2, 1};
    reacher->goal = goal;
    engine.Step(0.02f);
    const Vec3 toward = Normalized(goal - shoulder->Position());
    ExpectNear(elbow->Position(), shoulder->Position() + toward * 0.6f, 1e-3f);
    ExpectNear(hand->Position(), shoulder->Position() + toward * 1.1f, 1e-3f);
    ExpectLengthsKept();
}

TEST_F(HandIKTest, TheWeightBlendsFromTheAnimatedPose) {
    // The pose is recorded before the first step, while no IK has touched the bones, so it is the
    // reference for the weight 0 checks.
    const Quat shoulderPose = shoulder->LocalRotation(), elbowPose = elbow->LocalRotation();
    const Vec3 rest = hand->Position();
    const Vec3 goal{10.3f, 1.5f, 0.2f};
    reacher->goal = goal;
    reacher->weight = 0;
    engine.StepFrames(3, 0.02f);
    // Exact equality is meant: at weight 0 the rotations must not change even by rounding over
    // several frames.
    EXPECT_EQ(shoulder->LocalRotation(), shoulderPose);
    EXPECT_EQ(elbow->LocalRotation(), elbowPose);
    // Half weight: half way from the pose to the goal, every frame (not creeping closer).
    reacher->weight = 0.5f;
    // Several frames are needed to tell blending from creeping. If each frame began from the last
    // IK result, the hand would be 1 - 0.5^3 = 0.875 of the way to the goal after three frames
    // instead of 0.5.
    engine.StepFrames(3, 0.02f);
    ExpectNear(hand->Position(), Lerp(rest, goal, 0.5f), 1e-3f);
    // Weight 0 again gives the pose back.
    reacher->weight = 0;
    engine.Step(0.02f);
    ExpectNear(hand->Position(), rest, 1e-4f);
    EXPECT_NEAR(Angle(elbow->LocalRotation(), elbowPose), 0.0f, 1e-3f);
    // A pose set by someone else between frames is kept as the new animated pose.
    reacher->weight = 1;
    engine.Step(0.02f);
    // The elbow is written after a full-weight solve, so it no longer holds what IK left there.
    // Restoring the earlier remembered pose would turn it back to -30 degrees and lose this
    // change.
    elbow->SetLocalRotation(Euler(0, -60, 0));
    reacher->weight = 0;
    engine.Step(0.02f);
    EXPECT_NEAR(Angle(elbow->LocalRotation(), Euler(0, -60, 0)), 0.0f, 1e-3f);
}

TEST_F(HandIKTest, AGoalThatIsNotANumberLeavesThePose) {
    const Vec3 rest = hand->Position();
    // One bad component is enough to reject the goal. The weight is still 1 here, so a solver
    // using it would spread NaN into the arm's rotations.
    reacher->goal = {std::nanf(""), 1, 0};
    engine.StepFrames(2, 0.02f);
    ExpectNear(hand->Position(), rest);
}

TEST_F(HandIKTest, TheRotationWeightTurnsTheHand) {
    // Position and rotation weights work separately: with position off, the hand still takes the
    // full goal rotation. The goal is a world rotation, so the elbow's own -30 degrees must not be
    // added to it.
    reacher->weight = 0;
    reacher->rotation = Euler(0, 0, 90);
    reacher->rotationWeight = 1;
    engine.Step(0.02f);
    EXPECT_NEAR(Angle(hand->Rotation(), Euler(0, 0, 90)), 0.0f, 1e-2f);
}

TEST_F(HandIKTest, AHandWithoutTwoBonesAboveItIsReportedOnce) {
    // The hand's parent is now the animated object itself, which does not count as a bone, so
    // there is no elbow or shoulder to turn.
    hand->SetParent(&animator->Object(), true);  // only the robot above it
    reacher->goal = {11, 1, 0};
    // The faulty setup is met in three frames but must give one log line, or a running game would
    // fill its log.
    engine.StepFrames(3, 0.02f);
    const auto errors = log.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "Animator on \"Robot\": IK bone rightHand \"Hand\" needs a parent and a grandparent "
              "bone below the animated object");
}

}  // namespace
