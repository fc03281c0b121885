// The robot on foot as the shipped gameplay scene carries it.
#include <memory>

#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/cameras/FollowCamera.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/SceneManager.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/pool/ObjectPool.h"
#include "engine/ui/Image.h"
#include "engine/weapons/DamagePackage.h"
#include "engine/weapons/WeaponLauncher.h"
#include "game/combat/TPCharacter.h"
#include "game/combat/TPUserControl.h"
#include "game/combat/aimNshoot.h"
#include "game/combat/aimNshootInput.h"
#include "game/enemies/EnemyShootManager.h"
#include "game/framework/GameManager.h"
#include "game/framework/Orvan_GameController.h"
#include "game/player/DamageManager.h"
#include "game/player/HealthManager.h"
#include "tests/game/framework/TestSupport.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// Counts the weapon kit's damage packages that reach its object.
class PackageProbe : public engine::Component {
public:
    int packages = 0;
    void ApplyDamage(engine::DamagePackage) { ++packages; }
};
// Registration runs while the program's static objects are initialised, before any test. Messages
// find their target by the text name, so the string has to match the name that is sent; the bool
// exists only to give the call a place to run.
const bool kProbeRegistered = engine::Registry::Component<PackageProbe>("PackageProbe")
                                  .Operation("ApplyDamage", &PackageProbe::ApplyDamage);

class ShippedRobot : public gametest::GameStateTest {
protected:
    void TearDown() override {
        // The engine goes first, so the scene's objects are destroyed before the base class undoes
        // the state it set up for the test.
        mEngine.reset();
        GameStateTest::TearDown();
    }
    /// Loads the gameplay scene at level 1, closes the briefing and returns the active robot.
    engine::SceneObject* Start(int level = 1) {
        mEngine = std::make_unique<engine::Engine>();
        // Set before the scene is loaded and stepped, so the level is already in place when the
        // scene's components first run.
        Orvan::GameManager::Instance().CurrentLevel = level;
        auto scene =
            engine::SceneManager::ReadSceneFile(engine::SceneManager::ScenePath("GamePlay"));
        // The ASSERT macros need a function that returns void, so the failure is recorded with
        // EXPECT and the function then leaves by hand.
        EXPECT_TRUE(scene.Ok()) << scene.Error();
        if (!scene.Ok()) return nullptr;
        mEngine->SetActiveScene(std::move(scene.Value()));
        // One frame lets the scene's components start before the briefing is closed through the
        // controller.
        mEngine->Step(kFrame);
        engine::SceneObject* object = mEngine->ActiveScene().FindWithTag("GameController");
        if (!object) return nullptr;
        object->GetComponent<Orvan_GameController>()->CloseObjective();
        // A second of play lets the robot settle on the ground, so tests can take its position as
        // a resting point.
        mEngine->StepSeconds(1.0, kFrame);
        // An object with TPUserControl counts only if it and its parents are active, which passes
        // over robots that are switched off in this level.
        for (engine::SceneObject* o : mEngine->ActiveScene().Objects())
            if (o->ActiveInHierarchy() && o->GetComponent<TPUserControl>()) return o;
        return nullptr;
    }

    std::unique_ptr<engine::Engine> mEngine;
};

TEST_F(ShippedRobot, TheTouchStickWalksTheRobotOfTheFirstLevel) {
    engine::SceneObject* robot = Start();
    ASSERT_NE(robot, nullptr);
    TPCharacter* character = robot->GetComponent<TPCharacter>();
    ASSERT_NE(character, nullptr);
    EXPECT_TRUE(character->m_IsGrounded);
    EXPECT_TRUE(mLog.Texts(engine::LogLevel::Error).empty());
    EXPECT_TRUE(mLog.Texts(engine::LogLevel::Warning).empty());

    // Standing still without input.
    const engine::Vec3 start = robot->Position();
    mEngine->StepSeconds(1.0, kFrame);
    // Less than a centimetre in a second: neither root motion nor physics may make a resting robot
    // creep.
    EXPECT_LT(glm::length(robot->Position() - start), 0.01f);

    engine::TouchInput::SetAxis("Joystick Move Y", 1);
    mEngine->StepSeconds(2.0, kFrame);
    const engine::Vec3 walked = robot->Position() - start;
    // Height is taken out, so a slope or a settling body cannot pass for walking.
    EXPECT_GT(glm::length(engine::Vec3(walked.x, 0, walked.z)), 1.0f);
    EXPECT_TRUE(character->m_IsGrounded);
    EXPECT_GT(robot->GetComponent<engine::Animator>()->GetFloat("Forward"), 0.3f);
}

// On foot it jogs on the stick alone and runs faster with sprint, jumps a little over its own
// knee height and is down again quickly, with the camera a few metres behind its shoulder.
TEST_F(ShippedRobot, ItJogsSprintsAndJumpsAtAPlayersPace) {
    engine::SceneObject* robot = Start();
    ASSERT_NE(robot, nullptr);
    const auto flat = [](engine::Vec3 v) { return glm::length(engine::Vec3(v.x, 0, v.z)); };
    // Average speed from the straight distance between start and end: 9 m in 2 s gives 4.5. It
    // fits only while the robot runs straight, and calling it moves the game on by that time.
    const auto speedOver = [&](float seconds) {
        const engine::Vec3 from = robot->Position();
        mEngine->StepSeconds(seconds, kFrame);
        return flat(robot->Position() - from) / seconds;
    };
    engine::TouchInput::SetAxis("Joystick Move Y", 1);
    mEngine->StepSeconds(1.0, kFrame);  // up to speed
    const float jog = speedOver(2);
    EXPECT_GE(jog, 4.0f);
    EXPECT_LE(jog, 5.0f);
    engine::TouchInput::SetButtonHeld("Sprint", true);
    mEngine->StepSeconds(0.5, kFrame);
    // The limit follows the measured jog: at 4.5 m/s the sprint has to be above 5.85.
    EXPECT_GT(speedOver(1), jog * 1.3f);
    engine::TouchInput::SetButtonHeld("Sprint", false);
    engine::TouchInput::SetAxis("Joystick Move Y", 0);
    // The robot has to come to rest first, since the camera distance and the jump height below are
    // measured from a standing robot.
    mEngine->StepSeconds(1.5, kFrame);

    engine::Camera* camera = engine::Camera::Current();
    ASSERT_NE(camera, nullptr);
    const engine::Ref<engine::SceneObject> shoulder = engine::FollowCamera::Target();
    ASSERT_TRUE(shoulder);
    ASSERT_TRUE(shoulder->IsChildOf(*robot));
    const float behind = glm::length(camera->Object().Position() - shoulder->Position());
    EXPECT_GE(behind, 3.0f);
    EXPECT_LE(behind, 4.0f);

    TPCharacter* character = robot->GetComponent<TPCharacter>();
    ASSERT_TRUE(character->m_IsGrounded);
    const float ground = robot->Position().y;
    float top = ground;
    engine::TouchInput::PressButton("Jump");
    int frames = 0;
    // One step ahead of the loop hands the press to the robot. It is added back as the +1 in the
    // time check at the end.
    mEngine->Step(kFrame);
    // In the first frames after the press the robot can still count as grounded, so the loop runs
    // at least five frames and does not take the start for the landing. The cap of 120 ends the
    // wait for a robot that never comes down, and the time check then fails.
    while (frames < 120 && (!character->m_IsGrounded || frames < 5)) {
        mEngine->Step(kFrame);
        top = std::max(top, robot->Position().y);
        ++frames;
    }
    EXPECT_GE(top - ground, 1.2f);
    EXPECT_LE(top - ground, 1.5f);
    // With steps of 1/60 s, at most 53 of them fit below 0.9 s, which covers the jump from press
    // to landing.
    EXPECT_LT((frames + 1) * kFrame, 0.9f);
}

TEST_F(ShippedRobot, OnLevelTwoItWalksToTheTowerAimsAndShootsTheTruckDown) {
    engine::SceneObject* robot = Start(2);
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(robot->Layer(), engine::Layers::NameToLayer("Player"));
    aimNshoot* aim = robot->GetComponent<aimNshoot>();
    ASSERT_NE(aim, nullptr);
    EXPECT_EQ(aimNshoot::Instance.Get(), aim);
    EXPECT_TRUE(aim->_shoot.InfiniteBullets);  // a fresh save can shoot
    engine::SceneObject* truck = mEngine->ActiveScene().Find("Level2/TargetTruck");
    ASSERT_NE(truck, nullptr);

    // The finish point goes off once reached: found while it is the current objective's.
    const engine::SceneObject* finish = mEngine->ActiveScene().Find("Level2/FinishPoint1");
    ASSERT_NE(finish, nullptr);

    // The level starts facing the tower: a sprint straight on to its finish point.
    engine::TouchInput::SetAxis("Joystick Move Y", 1);
    engine::TouchInput::SetButtonHeld("Sprint", true);
    mEngine->StepSeconds(3.2, kFrame);
    engine::TouchInput::SetAxis("Joystick Move Y", 0);
    engine::TouchInput::SetButtonHeld("Sprint", false);
    mEngine->StepSeconds(0.5, kFrame);
    // The point is switched off but not destroyed, so the pointer taken earlier still serves to
    // read its position.
    EXPECT_FALSE(finish->ActiveSelf());
    EXPECT_LT(engine::Distance(robot->Position(), finish->Position()), 3.0f);

    // Aim, turn right onto the truck and lower the sights a little.
    engine::TouchInput::PressButton("Zoom");
    mEngine->StepSeconds(0.5, kFrame);
    ASSERT_TRUE(aimNshoot::Aiming());
    // A missing main camera becomes null here, so it ends in the assertion below and not in a
    // crash.
    engine::SceneObject* camera =
        engine::Camera::Main() ? &engine::Camera::Main()->Object() : nullptr;
    ASSERT_NE(camera, nullptr);
    // Aiming moves the same camera object under the aim position. The pointer therefore stays good
    // for the check after aiming ends.
    EXPECT_EQ(camera->Parent(), aim->_aim.CameraPosition.Get());
    EXPECT_TRUE(aim->_aim.Gun.Get()->ActiveInHierarchy());
    engine::TouchInput::SetAxis("Mouse X", 1);
    // The pad value works as a turning rate: how long it is held sets the angle, so it must go
    // back to 0 before the next move or the robot would keep turning.
    mEngine->StepSeconds(0.15, kFrame);
    engine::TouchInput::SetAxis("Mouse X", 0);
    engine::TouchInput::SetAxis("Mouse Y", -1);
    mEngine->StepSeconds(0.1, kFrame);
    engine::TouchInput::SetAxis("Mouse Y", 0);
    mEngine->StepSeconds(0.5, kFrame);

    // Three hits of the impacts' blast take its 100 hit points.
    for (int i = 0; i < 3; ++i) {
        engine::TouchInput::PressButton("Fire");
        // The pause lets each shot reach the truck before the next, so the hits arrive one by one.
        mEngine->StepSeconds(0.8, kFrame);
    }
    // Looked up again by path, because the pointer taken at the start must not be used once the
    // truck has been destroyed.
    EXPECT_EQ(mEngine->ActiveScene().Find("Level2/TargetTruck"), nullptr);
    int hits = 0;
    // Every hit writes this text, and the comparison needs it letter for letter. Exactly three
    // means that no shot missed and none counted twice.
    for (const std::string& t : mLog.Texts(engine::LogLevel::Info))
        hits += t == "Äpply Damage called with  Dead Functionality ------------";
    EXPECT_EQ(hits, 3);
    EXPECT_TRUE(mLog.Contains(engine::LogLevel::Info, "Dead Dead Dead "));
    EXPECT_TRUE(mLog.Texts(engine::LogLevel::Error).empty());
    EXPECT_TRUE(mLog.Texts(engine::LogLevel::Warning).empty());

    // Two aim presses later the camera is back under its third-person parent.
    engine::TouchInput::PressButton("Zoom");
    mEngine->StepSeconds(0.2, kFrame);
    EXPECT_FALSE(aimNshoot::Aiming());
    EXPECT_EQ(camera->Parent(), aim->_tpsCamera.Root.Get());
    EXPECT_FALSE(aim->_aim.Gun.Get()->ActiveInHierarchy());
}

/// Counts the robot's hits on its object.
class HitProbe : public engine::Component {
public:
    int hits = 0;
    // The spelling is part of the contract: the robot's hits are sent under this name, and the
    // registration below repeats it.
    void RecieveDamage(float) { ++hits; }
};
const bool kHitProbeRegistered = engine::Registry::Component<HitProbe>("HitProbe")
                                     .Operation("RecieveDamage", &HitProbe::RecieveDamage);

// What the crosshair turns red on, a bullet reaches: a target near the end of the aim ray.
TEST_F(ShippedRobot, ABulletReachesWhatTheCrosshairShows) {
    engine::SceneObject* robot = Start(1);
    ASSERT_NE(robot, nullptr);
    aimNshoot* aim = robot->GetComponent<aimNshoot>();
    ASSERT_NE(aim, nullptr);
    // Turned from the gate's beacon, down open ground: nothing of the level's stands in the way.
    robot->SetRotation(engine::Quat(1, 0, 0, 0));
    mEngine->StepSeconds(0.1, kFrame);
    engine::TouchInput::PressButton("Zoom");
    mEngine->StepSeconds(0.5, kFrame);
    ASSERT_TRUE(aimNshoot::Aiming());
    const engine::SceneObject* ray = aim->_shoot.RaycastPoint.Get();
    ASSERT_NE(ray, nullptr);
    // Five units inside the end of the ray. If the distance were 100, the target's centre would be
    // at 95 and its near face at 94.5, well within reach yet far enough to test the bullet's
    // range.
    const float reach = aim->_shoot.RaycastDistance - 5;
    engine::SceneObject& target = mEngine->ActiveScene().CreateObject("FarTarget");
    target.SetLayer(engine::Layers::NameToLayer("Enemy"));
    target.SetPosition(ray->Position() + ray->Forward() * reach);
    // Turned with the ray, so the 3 by 3 face lies square across it and the depth of 1 runs along
    // it.
    target.SetRotation(ray->Rotation());
    target.AddComponent<engine::BoxCollider>().size = engine::Vec3(3, 3, 1);
    auto& probe = target.AddComponent<HitProbe>();
    mEngine->StepSeconds(0.1, kFrame);
    ASSERT_NE(aim->Crosshair.Get(), nullptr);
    // The red crosshair is the premise: without it, a hit or a miss would say nothing about
    // whether the two agree.
    ASSERT_EQ(aim->Crosshair->color, engine::Color::Red());
    engine::TouchInput::PressButton("Fire");
    // Three seconds give the bullet time for the whole distance, and exactly one hit shows that it
    // does not strike the same target again.
    mEngine->StepSeconds(3, kFrame);
    EXPECT_EQ(probe.hits, 1);
}

TEST_F(ShippedRobot, TheFatalHitDestroysTheRobotAndStopsItsShootingInput) {
    engine::SceneObject* robot = Start(1);
    ASSERT_NE(robot, nullptr);
    robot->SendMessage("RecieveDamage", engine::Arg(100.0f));
    // No frame has passed since the message, so the damage, the death and the lock on the input
    // all happen within the call. The 100 points equal the full health.
    EXPECT_FALSE(robot->GetComponent<aimNshootInput>()->CanControl);
    mEngine->StepSeconds(0.5, kFrame);
    EXPECT_EQ(robot->GetComponent<engine::Animator>()->CurrentStateName(0), "Dead");
    EXPECT_TRUE(mLog.Contains(engine::LogLevel::Info, "Dead"));
}

TEST_F(ShippedRobot, TheGunnerTrucksShellsStrikeTheRobotOnFootWithoutHarm) {
    // The trucks' shells carry weapon-kit packages; only the car takes them (its enemy-bullet
    // receiver), the robot's receivers take plain amounts.
    engine::SceneObject* robot = Start(2);
    ASSERT_NE(robot, nullptr);
    engine::SceneObject* object = mEngine->ActiveScene().Find("Level2/GunnerTruck");
    ASSERT_NE(object, nullptr);
    const auto* truck = object->GetComponent<EnemyShootManager>();
    ASSERT_NE(truck, nullptr);
    // Sits on the robot beside its own receivers and shows that a shell arrived even though none
    // of them reacts.
    auto& probe = robot->AddComponent<PackageProbe>();
    robot->SetPosition(object->Position() + object->Forward() * 15.0f);
    mEngine->StepSeconds(4.0, kFrame);
    // These two checks give the health check its meaning: had the truck not fired, or its shells
    // gone past, the health would be untouched as well.
    EXPECT_GE(truck->weaponLauncher->ShotsFired(), 2);
    EXPECT_GE(probe.packages, 1);
    // An exact comparison is right here, because a value that nothing has reduced carries no
    // rounding.
    EXPECT_EQ(HealthManager::CurrentHealth, 100.0f);
    EXPECT_FALSE(mLog.Contains(engine::LogLevel::Info, "ApplyDamage of Player is called"));
}

}  // namespace
