/*
 * Runs the robot's movement, aiming and landing components on a small scene built by hand and
 * checks what they leave in the animator, the capsule and the body. Input is put into static touch
 * and key state, the engine is stepped frame by frame, and the components' own fields are then
 * read back. Because that input state and the aiming flag are static, they outlive a scene, so the
 * shared fixture puts them to rest before each build. Tests that go through several cases rebuild
 * the scene for each one. The last tests cover incomplete set-ups: no aiming controller, no main
 * camera, and a footstep component on its own.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Keys.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/combat/FootStep.h"
#include "game/combat/NovaEffect.h"
#include "game/combat/TPCharacter.h"
#include "game/combat/TPUserControl.h"
#include "game/combat/aimNshoot.h"
#include "game/combat/aimNshootInput.h"
#include "game/player/Dead.h"

namespace {

using engine::Vec3;

constexpr int kRobotLayer = 8;
constexpr float kFrame = 1.0f / 60.0f;

/// A robot capsule with the shipped robot controller on a ground plane, a main camera behind
/// it looking the same way.
class MovementTest : public ::testing::Test {
protected:
    // The work sits in Build so that a test with several cases can call it again and get a new
    // scene in the same engine.
    void SetUp() override { Build(); }
    /// A fresh scene with the robot, its ground and (unless told otherwise) the camera.
    void Build() {
        // A rebuilt scene starts from controls at rest, whatever the last case held.
        for (const char* axis : {"Joystick Move X", "Joystick Move Y", "Mouse X", "Mouse Y"})
            engine::TouchInput::SetAxis(axis, 0);
        for (const char* button : {"Jump", "Sprint", "Zoom", "Fire"})
            engine::TouchInput::SetButtonHeld(button, false);
        engine::Application::SetKeyHeld(engine::Key::C, false);
        // The aiming flag belongs to the class, not to a scene, so a new scene alone would not
        // lower it.
        aimNshoot::SetAiming(false);
        engine::Scene& scene = mEngine.NewScene("Movement");
        scene.CreateObject("Ground").AddComponent<engine::PlaneCollider>();
        if (mWithCamera) {
            engine::SceneObject& cam = scene.CreateObject("Camera");
            cam.SetTag("MainCamera");
            cam.SetPosition(Vec3(0, 2, -4));
            cam.AddComponent<engine::Camera>();
        }
        robot = &scene.CreateObject("Robot");
        robot->SetLayer(kRobotLayer);
        robot->AddComponent<engine::Rigidbody>();
        capsule = &robot->AddComponent<engine::CapsuleCollider>();
        capsule->radius = 0.3f;
        capsule->SetHeight(1.8f);
        capsule->SetCenter(Vec3(0, 0.9f, 0));
        animator = &robot->AddComponent<engine::Animator>();
        EXPECT_TRUE(animator->SetController("animation/robot.json"));
        character = &robot->AddComponent<TPCharacter>();
        // The mask holds layer 0 only and so leaves out the robot's own layer 8: the character's
        // checks against the world cannot take its own capsule for ground or ceiling.
        character->Mask = engine::LayerMask::Of(0);
        control = &robot->AddComponent<TPUserControl>();
        nova = &robot->AddComponent<NovaEffect>();
        aim = &robot->AddComponent<aimNshoot>();
        dead = &robot->AddComponent<Dead>();
        input = &robot->AddComponent<aimNshootInput>();
    }
    void TearDown() override { aimNshoot::SetAiming(false); }

    void Frames(int n, float seconds = kFrame) {
        for (int i = 0; i < n; ++i) mEngine.Step(seconds);
    }
    /// Runs frames for `seconds` and counts take-offs (grounded, then rising fast).
    int TakeOffs(double seconds) {
        int count = 0;
        // Sampled before the first step, so a take-off in that very step is counted, and so two
        // calls in a row neither miss nor double one at the seam.
        bool wasGrounded = character->m_IsGrounded;
        // The step is a float a hair above 1/60, so 0.05 s gives three steps: t is 0, 0.0167 and
        // 0.0333, and the next value is just past the limit.
        for (double t = 0; t < seconds; t += kFrame) {
            mEngine.Step(kFrame);
            const bool grounded = character->m_IsGrounded;
            if (wasGrounded && !grounded &&
                robot->GetComponent<engine::Rigidbody>()->Velocity().y > 5)
                ++count;
            wasGrounded = grounded;
        }
        return count;
    }

    // Read by Build, so a derived fixture has to change it before building.
    bool mWithCamera = true;
    engine::Engine mEngine;
    engine::SceneObject* robot = nullptr;
    engine::CapsuleCollider* capsule = nullptr;
    engine::Animator* animator = nullptr;
    TPCharacter* character = nullptr;
    TPUserControl* control = nullptr;
    NovaEffect* nova = nullptr;
    aimNshoot* aim = nullptr;
    Dead* dead = nullptr;
    aimNshootInput* input = nullptr;
};

TEST_F(MovementTest, WithoutInputTheRobotStandsStillOnTheGround) {
    Frames(120);
    EXPECT_TRUE(character->m_IsGrounded);
    // On the ground the body is moved by the animation's root motion, so the flag must be up even
    // when the robot stands still.
    EXPECT_TRUE(animator->applyRootMotion);
    const Vec3 p = robot->Position();
    EXPECT_NEAR(p.x, 0, 1e-3);
    EXPECT_NEAR(p.z, 0, 1e-3);
    EXPECT_NEAR(p.y, 0, 0.02);
    EXPECT_EQ(animator->CurrentStateName(0), "Grounded");
    EXPECT_NEAR(animator->GetFloat("Forward"), 0, 1e-6);
}

TEST_F(MovementTest, TheStickWalksTheRobotByRootMotionAlongTheCamera) {
    Frames(10);
    engine::TouchInput::SetAxis("Joystick Move Y", 1);
    Frames(120);
    EXPECT_TRUE(character->m_IsGrounded);
    // Two seconds at 4 m/s would give 8 m at most. The limit of 3 leaves room for the blend to
    // build up from standing.
    EXPECT_GT(robot->Position().z, 3.0f);  // the run clip moves 4 m/s
    EXPECT_NEAR(robot->Position().x, 0, 0.05);
    EXPECT_GT(animator->GetFloat("Forward"), 0.95f);

    // Backwards: a negative forward amount, and the robot turns about.
    engine::TouchInput::SetAxis("Joystick Move Y", -1);
    // Two frames are enough to read the stick but too few for the robot to turn. Once it faced the
    // new way, the amount would be positive again.
    Frames(2);
    EXPECT_LT(character->m_ForwardAmount, 0);
}

TEST_F(MovementTest, AJumpLatchedBetweenPhysicsStepsIsPerformedOnce) {
    Frames(30);
    ASSERT_TRUE(character->m_IsGrounded);
    // Frames far shorter than the physics step: two presses before the next step.
    engine::TouchInput::PressButton("Jump");
    // Two frames of 1 ms pass without a physics step, so the press can only wait in m_Jump. The
    // second press finds the latch already set and adds nothing to it.
    Frames(2, 0.001f);
    EXPECT_TRUE(control->m_Jump);
    engine::TouchInput::PressButton("Jump");
    Frames(2, 0.001f);
    EXPECT_TRUE(control->m_Jump);
    EXPECT_TRUE(character->m_IsGrounded);
    // Up to the landing and well after: one take-off.
    const int takeOffs = TakeOffs(0.05);
    EXPECT_FALSE(control->m_Jump);
    // The second window of 180 frames covers the landing and more. A latch that had survived the
    // first jump would show up here as a second take-off.
    EXPECT_EQ(takeOffs + TakeOffs(3.0), 1);
    EXPECT_TRUE(character->m_IsGrounded);
}

TEST_F(MovementTest, JumpsAreRefusedWhileCrouchingAndOutsideGrounded) {
    struct Case {
        const char* name;
        bool crouch;
        const char* state;  // played before the press; null keeps "Grounded"
    };
    // Each case blocks the jump by one condition only: the crouch key with the normal state, or
    // another animator state without the crouch.
    for (const Case& c : {Case{"crouching", true, nullptr}, Case{"dead", false, "Dead"}}) {
        SCOPED_TRACE(c.name);
        Build();
        Frames(30);
        engine::Application::SetKeyHeld(engine::Key::C, c.crouch);
        if (c.state) animator->Play(c.state);
        Frames(30);
        // The robot has to be on the ground before the press, otherwise a missing jump would prove
        // nothing about crouching or the state.
        ASSERT_TRUE(character->m_IsGrounded);
        if (c.state) {
            ASSERT_EQ(animator->CurrentStateName(0), c.state);
        }
        engine::TouchInput::PressButton("Jump");
        EXPECT_EQ(TakeOffs(1.0), 0);
        // The crouch must still be as it was set, which shows the blocking condition held for the
        // whole second.
        EXPECT_EQ(character->m_Crouching, c.crouch);
        engine::Application::SetKeyHeld(engine::Key::C, false);
    }
}

TEST_F(MovementTest, SprintScalesTheStickBeforeTheMotorClampsIt) {
    struct Case {
        bool canSprint;
        bool sprintHeld;
        float moveLength;
        float forward;
    };
    // Without CanUseSprint the stick passes unchanged and the button has no effect. With it, a
    // full stick is halved to 0.5, or doubled to 2 while sprint is held, and the motor then cuts
    // the 2 down to 1.
    for (const Case& c : {Case{false, false, 1, 1}, Case{false, true, 1, 1},
                          Case{true, false, 0.5f, 0.5f}, Case{true, true, 2, 1}}) {
        SCOPED_TRACE(std::to_string(c.canSprint) + " " + std::to_string(c.sprintHeld));
        Build();
        character->CanUseSprint = c.canSprint;
        Frames(10);
        engine::TouchInput::SetAxis("Joystick Move Y", 1);
        engine::TouchInput::SetButtonHeld("Sprint", c.sprintHeld);
        Frames(3);
        // The camera looks slightly down at the robot: its pitch stays in the vector.
        EXPECT_NEAR(glm::length(control->m_Move), c.moveLength, 1e-4);
        EXPECT_NEAR(character->m_ForwardAmount, c.forward, 0.05);
    }
}

TEST_F(MovementTest, CrouchIsKeptUnderALowCeilingUntilThereIsHeadRoom) {
    Frames(10);
    engine::Application::SetKeyHeld(engine::Key::C, true);
    Frames(10);
    ASSERT_TRUE(character->m_Crouching);
    // Height and centre are both halved, 1.8 to 0.9 and 0.9 to 0.45, so the capsule's bottom stays
    // at 0.45 - 0.45 = 0 and the feet do not leave the ground.
    EXPECT_NEAR(capsule->height, 0.9f, 1e-5);
    EXPECT_NEAR(capsule->center.y, 0.45f, 1e-5);

    engine::SceneObject& ceiling = mEngine.ActiveScene().CreateObject("Ceiling");
    // The slab is 0.2 thick and so spans 1.3 to 1.5: above the crouched top at 0.9 and below the
    // standing top at 1.8. It has to be there before the key is released, or the robot would stand
    // up first.
    ceiling.SetPosition(Vec3(0, 1.4f, 0));
    ceiling.AddComponent<engine::BoxCollider>().size = Vec3(4, 0.2f, 4);
    engine::Application::SetKeyHeld(engine::Key::C, false);
    Frames(30);
    EXPECT_TRUE(character->m_Crouching);
    EXPECT_NEAR(capsule->height, 0.9f, 1e-5);
    EXPECT_TRUE(animator->GetBool("Crouch"));

    // Nothing but the ceiling changes here, so standing up must come from the character looking
    // for head room again by itself.
    ceiling.SetActive(false);
    Frames(10);
    EXPECT_FALSE(character->m_Crouching);
    EXPECT_NEAR(capsule->height, 1.8f, 1e-5);
    EXPECT_NEAR(capsule->center.y, 0.9f, 1e-5);
    EXPECT_FALSE(animator->GetBool("Crouch"));
}

TEST_F(MovementTest, AimingStrafesAndFadesTheWalkBlend) {
    Frames(10);
    engine::TouchInput::SetAxis("Joystick Move Y", 1);
    Frames(60);
    ASSERT_GT(animator->GetFloat("Forward"), 0.9f);
    // The flag is set directly, without the Zoom button, so only the motor's answer to aiming is
    // under test. The forward stick is still held from before.
    aimNshoot::SetAiming(true);
    engine::TouchInput::SetAxis("Joystick Move X", -1);
    Frames(60);
    EXPECT_NEAR(animator->GetFloat("Forward"), 0, 0.02);
    EXPECT_NEAR(animator->GetFloat("Turn"), 0, 0.02);
    EXPECT_NEAR(animator->GetFloat("StrafeForward"), 1, 0.02);
    EXPECT_NEAR(animator->GetFloat("StrafeTurn"), -1, 0.02);
    // The strafe blend's root motion carries the body forward and to the left, unturned.
    EXPECT_EQ(animator->CurrentStateName(0), "Strafe");
    // Measured only after the blend has settled for a second, so the distance comes from the
    // strafe alone and not from the walk fading out.
    const Vec3 from = robot->Position();
    const float heading = robot->EulerAnglesWorld().y;
    Frames(60);
    EXPECT_LT(robot->Position().x - from.x, -0.5f);
    EXPECT_GT(robot->Position().z - from.z, 0.5f);
    EXPECT_NEAR(robot->EulerAnglesWorld().y, heading, 0.01f);
    EXPECT_TRUE(character->m_IsGrounded);
}

TEST_F(MovementTest, TheLandingBurstIsArmedOncePerGroundContact) {
    Frames(5);
    EXPECT_TRUE(nova->canBlast);
    engine::TouchInput::PressButton("Jump");
    Frames(10);
    EXPECT_FALSE(character->m_IsGrounded);
    // The flag falls while the robot is in the air and is back once it has landed, 180 frames
    // later.
    EXPECT_FALSE(nova->canBlast);
    Frames(180);
    EXPECT_TRUE(character->m_IsGrounded);
    EXPECT_TRUE(nova->canBlast);
}

TEST_F(MovementTest, EachZoomTapFlipsTheAimingViewAndTheMotorStrafesMeanwhile) {
    Frames(10);
    // The static instance must point at the controller of this scene and not at one from an
    // earlier scene.
    ASSERT_EQ(aimNshoot::Instance.Get(), aim);
    engine::TouchInput::SetAxis("Joystick Move Y", 1);
    engine::TouchInput::PressButton("Zoom");
    // Half a second lets the damped animator values cross over. The stick stays forward through
    // both taps, so only the aiming flag decides which blend gets it.
    Frames(30);
    EXPECT_TRUE(aimNshoot::Aiming());
    EXPECT_TRUE(animator->GetBool("Aim"));
    EXPECT_GT(animator->GetFloat("StrafeForward"), 0.9f);
    EXPECT_LT(animator->GetFloat("Forward"), 0.1f);
    engine::TouchInput::PressButton("Zoom");
    Frames(30);
    EXPECT_FALSE(aimNshoot::Aiming());
    EXPECT_FALSE(animator->GetBool("Aim"));
    EXPECT_GT(animator->GetFloat("Forward"), 0.9f);
}

TEST_F(MovementTest, AfterTheDestructionNoInputReachesTheAimingController) {
    Frames(10);
    engine::TouchInput::SetAxis("Mouse X", 0.25f);
    Frames(2);
    // Shows that the pad does reach the record while the robot lives. Without this, the zero
    // expected at the end could also come from input that never arrived.
    EXPECT_FLOAT_EQ(aim->_inputs.TouchPadMouseX, 0.25f);
    dead->Death(false);
    // Checked before any step: the death call itself locks the input.
    EXPECT_FALSE(input->CanControl);
    Frames(2);
    EXPECT_EQ(animator->CurrentStateName(0), "Dead");
    engine::TouchInput::SetAxis("Mouse X", -1);
    engine::TouchInput::PressButton("Zoom");
    engine::TouchInput::SetAxis("Joystick Move Y", 1);
    Frames(10);
    // The record is cleared, so the last frame's pad does not keep turning a dead robot.
    EXPECT_FLOAT_EQ(aim->_inputs.TouchPadMouseX, 0);
    EXPECT_FALSE(aimNshoot::Aiming());
}

TEST(ShootingInputTest, WithoutAnAimingControllerItSaysSoAndForwardsNothing) {
    // The sink is attached before the engine exists, so it also catches what the components report
    // on their first step. Two steps with exactly one text show that the error is not repeated
    // each frame.
    engine::CaptureSink log;
    engine::ScopedLogSink attach(log);
    engine::Engine engine;
    engine::SceneObject& robot = engine.ActiveScene().CreateObject("Robot");
    robot.AddComponent<Dead>();
    robot.AddComponent<aimNshootInput>();
    engine::TouchInput::PressButton("Zoom");
    engine.Step(kFrame);
    engine.Step(kFrame);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error),
              std::vector<std::string>{"Error Robot doesn't contain aimNshoot script while "
                                       "aimNshootInput has a requirement"});
}

class NoCameraTest : public MovementTest {
protected:
    void SetUp() override {
        mWithCamera = false;
        Build();
    }
};

TEST_F(NoCameraTest, TheRobotWarnsOnceAndCannotBeMovedByTheStick) {
    engine::CaptureSink log;
    engine::ScopedLogSink attach(log);
    // The sink is attached after the scene is built but before its first frame. The single warning
    // over 65 frames therefore comes from running, not from creation.
    Frames(5);
    engine::TouchInput::SetAxis("Joystick Move Y", 1);
    Frames(60);
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
              std::vector<std::string>{
                  "Warning: no main camera found. Third person character needs a Camera tagged "
                  "\"MainCamera\", for camera-relative controls."});
    EXPECT_NEAR(robot->Position().z, 0, 1e-3);
}

TEST(FootStepTest, MakesItsSoundSourceOnTheFirstFrame) {
    engine::Engine engine;
    engine::SceneObject& robot = engine.ActiveScene().CreateObject("Robot");
    FootStep& steps = robot.AddComponent<FootStep>();
    // Set before the first step, because the source is made in that step and takes its volume from
    // here.
    steps.volume = 0.4f;
    engine.Step(kFrame);
    ASSERT_NE(steps.Source.Get(), nullptr);
    EXPECT_EQ(steps.Source.Get()->Object().Name(), "FootStepSound");
    EXPECT_EQ(steps.Source.Get()->Object().Parent(), &robot);
    EXPECT_FLOAT_EQ(steps.Source.Get()->volume, 0.4f);
    steps.RightFoot();  // no clip: silent, no failure
    steps.LeftFoot();
}

}  // namespace
