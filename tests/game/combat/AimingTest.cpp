// Aiming and shooting on a robot capsule standing on a ground plane, with a main camera, the
// "VBullet" pool and a target in front.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/cameras/FollowCamera.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/PersistentStore.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/pool/ObjectPool.h"
#include "engine/pool/Pool.h"
#include "engine/pool/PoolListener.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/Text.h"
#include "game/combat/Bullet.h"
#include "game/combat/BulletsTracker.h"
#include "game/combat/IKControl.h"
#include "game/combat/TPCharacter.h"
#include "game/combat/TPUserControl.h"
#include "game/combat/aimNshoot.h"
#include "game/combat/aimNshootInput.h"
#include "game/player/Dead.h"
#include "game/player/Health.h"
#include "game/player/HealthManager.h"
#include "tests/game/framework/TestSupport.h"

namespace {

using engine::Vec3;

constexpr float kFrame = 1.0f / 60.0f;
// The robot's layer is in neither mask set up below: TPCharacter gets layer 0 and the shooting
// mask gets layer 10.
constexpr int kPlayer = 9;
constexpr int kEnemy = 10;

/// Writes every damage message it hears to the log, so their order can be read back.
class DamageRecorder : public engine::Component {
public:
    // The two operations differ only in the prefix they log, which DamageLines uses to pick them
    // out and compare their order.
    void RecieveDamage(float amount) { engine::Log::Info("RecieveDamage " + Amount(amount)); }
    void ApplyDamage(float amount) { engine::Log::Info("ApplyDamage " + Amount(amount)); }

private:
    // The cast drops the decimals that to_string would add to a float, so 15.0 is logged as 15.
    static std::string Amount(float a) { return std::to_string(static_cast<int>(a)); }
};
// Messages are sent by these text names, so their spelling has to match the sender's exactly.
const bool kRecorder = engine::Registry::Component<DamageRecorder>("TestDamageRecorder")
                           .Operation("RecieveDamage", &DamageRecorder::RecieveDamage)
                           .Operation("ApplyDamage", &DamageRecorder::ApplyDamage);

/// Counts the hand-outs of the bullet it sits on.
class SpawnCounter : public engine::Component, public engine::PoolListener {
public:
    // Shared by all copies, because the pool gives each bullet its own component and a count per
    // instance would have to be summed. Being static, it outlives a scene and must be reset in
    // Build.
    static inline int spawned = 0;
    void OnSpawned() override { ++spawned; }
};
const bool kCounter = engine::Registry::Component<SpawnCounter>("TestSpawnCounter");

// Holds a complete aiming scene and pointers to the parts that tests inspect. A test may call
// Build again for other conditions; the pointers then refer to the new scene.
class AimingTest : public gametest::GameStateTest {
protected:
    void SetUp() override {
        GameStateTest::SetUp();
        // Bullet counts and look settings are kept in this store and would leak from one test into
        // the next. It is cleared before Build because the robot reads its count when enabled.
        engine::PersistentStore::DeleteAll();
        Build();
    }
    void TearDown() override { GameStateTest::TearDown(); }

    // The position is relative to the parent, so the offsets in Build add up along the hierarchy.
    engine::SceneObject& Child(engine::SceneObject& parent, const char* name, Vec3 at) {
        engine::SceneObject& o = mScene->CreateObject(name, &parent);
        o.SetLocalPosition(at);
        return o;
    }

    /// The robot faces +z; the target box stands `targetDistance` ahead at eye height.
    void Build(bool withRoot = true, float targetDistance = 20) {
        mScene = &mEngine.NewScene("Aiming");
        mScene->CreateObject("Ground").AddComponent<engine::PlaneCollider>();

        engine::SceneObject& cam = mScene->CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.SetPosition(Vec3(0, 3, -6));
        cam.AddComponent<engine::Camera>();
        follow = &cam.AddComponent<engine::FollowCamera>();
        camera = &cam;
        // Null leaves the camera's Root reference empty, which is the condition the missing-parent
        // test needs.
        root = withRoot ? &mScene->CreateObject("CameraRoot") : nullptr;

        engine::SceneObject& canvas = mScene->CreateObject("Canvas");
        tps = &Child(canvas, "TPS", Vec3(0)).AddComponent<engine::PanelGroup>();
        fps = &Child(canvas, "FPS", Vec3(0)).AddComponent<engine::PanelGroup>();
        crosshair = &Child(canvas, "CrossHair", Vec3(0));
        crosshair->AddComponent<engine::Image>();
        engine::SceneObject& counter = Child(canvas, "Counter", Vec3(0));
        counter.AddComponent<BulletsTracker>().BulletAmount =
            engine::Ref<engine::Text>(counter.AddComponent<engine::Text>());

        // Templates stay inactive; the pools copy them.
        impactTemplate = &mScene->CreateObject("Impact");
        impactTemplate->SetActive(false);
        bulletTemplate = &mScene->CreateObject("Bullet");
        bulletTemplate->SetActive(false);
        // Without gravity the flight stays straight; in the half second to a target at 20 m it
        // would otherwise drop about 1.2 m.
        bulletTemplate->AddComponent<engine::Rigidbody>().useGravity = false;
        // As a trigger the bullet reports a touch without pushing the target.
        bulletTemplate->AddComponent<engine::SphereCollider>().isTrigger = true;
        Bullet& b = bulletTemplate->AddComponent<Bullet>();
        b.ImpactEffect = engine::Ref<engine::SceneObject>(impactTemplate);
        b.DestroyTime = 2;
        bulletTemplate->AddComponent<SpawnCounter>();
        // Each scene starts counting from zero, so cases that call Build in a loop don't add up.
        SpawnCounter::spawned = 0;
        // Both pools carry the same name and differ only by template, so lookups in these tests
        // pass the template along with the name.
        for (engine::SceneObject* t : {bulletTemplate, impactTemplate}) {
            auto& pool = mScene->CreateObject("Pool").AddComponent<engine::ObjectPool>();
            pool.poolName = "VBullet";
            pool.templateObject = engine::Ref<engine::SceneObject>(t);
        }

        target = &mScene->CreateObject("Target");
        target->SetLayer(kEnemy);
        target->SetPosition(Vec3(0, 0, targetDistance));
        // Centred on y 0, the box covers heights up to 3, above the camera mount at 1.5. With a
        // depth of 1, its near face is at z 19.5 when the distance is 20.
        target->AddComponent<engine::BoxCollider>().size = Vec3(4, 6, 1);
        target->AddComponent<DamageRecorder>();

        robot = &mScene->CreateObject("Robot");
        robot->SetLayer(kPlayer);
        robot->AddComponent<engine::Rigidbody>();
        engine::CapsuleCollider& capsule = robot->AddComponent<engine::CapsuleCollider>();
        capsule.radius = 0.4f;
        capsule.SetHeight(1.8f);
        // Half of the 1.8 height, which puts the capsule's lowest point at the robot's origin, on
        // the ground.
        capsule.SetCenter(Vec3(0, 0.9f, 0));
        animator = &robot->AddComponent<engine::Animator>();
        EXPECT_TRUE(animator->SetController("animation/robot.json"));
        robot->AddComponent<TPCharacter>().Mask = engine::LayerMask::Of(0);
        robot->AddComponent<TPUserControl>();
        dead = &robot->AddComponent<Dead>();
        robot->AddComponent<Health>();

        // The gun hangs on the spine and the camera mount on the robot, so looking up or down has
        // to turn both separately. The muzzle ends up at (0.2, 1.5, 1.1), level with the mount.
        spine = &Child(*robot, "Spine", Vec3(0, 1, 0));
        mount = &Child(*robot, "CameraPosition", Vec3(0.5f, 1.5f, -2));
        // Sits exactly on the mount, so the aiming ray starts where the camera is while aiming.
        engine::SceneObject& rayPoint = Child(*mount, "RaycastPoint", Vec3(0));
        gun = &Child(*spine, "Gun", Vec3(0.2f, 0.5f, 0.6f));
        engine::SceneObject& muzzle = Child(*gun, "Muzzle", Vec3(0, 0, 0.5f));
        engine::SceneObject& tpsTarget = Child(*robot, "TPSCameraPosition", Vec3(0, 1.2f, 0));

        aim = &robot->AddComponent<aimNshoot>();
        aim->_TPS = engine::Ref<engine::PanelGroup>(tps);
        aim->_aim.CameraPosition = engine::Ref<engine::SceneObject>(mount);
        aim->_aim.Gun = engine::Ref<engine::SceneObject>(gun);
        aim->_shoot.FPS = engine::Ref<engine::PanelGroup>(fps);
        aim->_shoot.RaycastPoint = engine::Ref<engine::SceneObject>(&rayPoint);
        aim->_shoot.Mask = engine::LayerMask::Of(kEnemy);
        aim->_shoot.Crosshair = engine::Ref<engine::SceneObject>(crosshair);
        aim->_shoot.Bullet = engine::Ref<engine::SceneObject>(bulletTemplate);
        // The force acts for one physics step of 1/50 s: 2000 * 0.02 / 1 = 40.
        aim->_shoot.BulletShootForce = 2000;  // 40 m/s for the template's 1 kg
        aim->_shoot.SpawnPosition = engine::Ref<engine::SceneObject>(&muzzle);
        aim->_shoot.DamageAmount = 15;
        aim->_updownLook.MiddleSpine = engine::Ref<engine::SceneObject>(spine);
        aim->_updownLook.LerpSpeed = 30;
        aim->_updownLook.CameraOffset = Vec3(0);  // looking straight ahead
        aim->_sidewayLook.LerpSpeed = 30;
        aim->_tpsCamera.TPSCameraPosition = engine::Ref<engine::SceneObject>(&tpsTarget);
        aim->_tpsCamera.Root = engine::Ref<engine::SceneObject>(root);
        input = &robot->AddComponent<aimNshootInput>();

        ik = &robot->AddComponent<IKControl>();
        // A two-bone right arm reaching for a grip on the gun.
        engine::SceneObject& shoulder = Child(*spine, "Shoulder", Vec3(0.6f, 0.8f, 0));
        // Two bones of 0.5 reach 1 m. The grip lies about 0.82 m from the shoulder, within reach,
        // while the hanging hand starts about 0.94 m from the grip.
        engine::SceneObject& elbow = Child(shoulder, "Elbow", Vec3(0, -0.5f, 0));
        hand = &Child(elbow, "Hand", Vec3(0, -0.5f, 0));
        animator->rightHand = engine::Ref<engine::SceneObject>(hand);
        grip = &Child(*gun, "Grip", Vec3(0, -0.1f, 0));
        ik->RightHandIK = IK{1, 1, engine::Ref<engine::SceneObject>(grip)};
        // Lets tests fire freely without a stored count; the bullet count test overrides it.
        aim->_shoot.InfiniteBullets = true;
        Reenable();
    }
    /// As a scene file does it: the fields are set before the robot is enabled.
    void Reenable() {
        // The components were added to an active robot, before their fields were filled in.
        // Switching off and on makes them start again with the final values, including the stored
        // bullet count.
        robot->SetActive(false);
        robot->SetActive(true);
    }

    void Frames(int n) { mEngine.StepFrames(n, kFrame); }
    // Six frames are 0.1 s, or five physics steps, enough for the press to be read and for a shot
    // to leave in a physics step.
    void Press(const char* button, int frames = 6) {
        engine::TouchInput::PressButton(button);
        Frames(frames);
    }
    void Aim() {
        Frames(5);
        Press("Zoom");
        // A fatal assertion in a helper returns from the helper only; the calling test goes on.
        ASSERT_TRUE(aim->isAiming);
    }
    /// Bullets handed out by the pool now.
    int Flying() const {
        // Falls again as bullets return, unlike FiredSoFar, which only grows until the next Build.
        // A pool that isn't found counts as no bullets.
        engine::ObjectPool* pool = engine::ObjectPool::Find("VBullet", *bulletTemplate);
        return pool ? pool->CountSpawned() : 0;
    }
    int FiredSoFar() const { return SpawnCounter::spawned; }
    // Keeps the damage lines in the order logged, using rfind at position 0 as a prefix test so
    // that other messages are left out.
    std::vector<std::string> DamageLines() const {
        std::vector<std::string> out;
        for (const std::string& t : mLog.Texts(engine::LogLevel::Info))
            if (t.rfind("RecieveDamage ", 0) == 0 || t.rfind("ApplyDamage ", 0) == 0)
                out.push_back(t);
        return out;
    }

    engine::Engine mEngine;
    // These pointers own nothing; Build fills them in, and they are null only before that or when
    // a part was left out.
    engine::Scene* mScene = nullptr;
    engine::SceneObject *robot = nullptr, *camera = nullptr, *root = nullptr, *mount = nullptr;
    engine::SceneObject *spine = nullptr, *gun = nullptr, *crosshair = nullptr, *target = nullptr;
    engine::SceneObject *bulletTemplate = nullptr, *impactTemplate = nullptr;
    engine::SceneObject *hand = nullptr, *grip = nullptr;
    engine::FollowCamera* follow = nullptr;
    engine::PanelGroup *tps = nullptr, *fps = nullptr;
    engine::Animator* animator = nullptr;
    aimNshoot* aim = nullptr;
    aimNshootInput* input = nullptr;
    Dead* dead = nullptr;
    IKControl* ik = nullptr;
};

// Walks through both switches and checks that the second undoes the first: camera parent, follow
// camera, gun, crosshair, panels and arm pose.
TEST_F(AimingTest, TwoAimPressesGoToTheShoulderViewAndBackUnderRoot) {
    Frames(5);
    // Outside aiming the follow camera looks at the robot's own target point and the camera hangs
    // under root.
    EXPECT_EQ(engine::FollowCamera::Target().Get(), robot->FindChild("TPSCameraPosition"));
    EXPECT_EQ(camera->Parent(), root);
    EXPECT_FALSE(gun->ActiveSelf());

    Press("Zoom");
    EXPECT_EQ(camera->Parent(), mount);
    // Reparenting alone could keep an offset; the camera must sit exactly on the mount.
    EXPECT_NEAR(glm::length(camera->LocalPosition()), 0, 1e-6);
    // Has to be off while aiming, or it would keep moving the camera away from the mount.
    EXPECT_FALSE(follow->IsEnabled());
    EXPECT_TRUE(gun->ActiveSelf());
    EXPECT_TRUE(crosshair->ActiveSelf());
    EXPECT_EQ(fps->alpha, 1);
    EXPECT_TRUE(fps->blocksRaycasts);
    EXPECT_EQ(tps->alpha, 0);
    EXPECT_FALSE(tps->interactable);
    EXPECT_EQ(animator->GetBool("Aim"), true);
    // The right hand is held on the gun's grip.
    EXPECT_LT(engine::Distance(hand->Position(), grip->Position()), 0.05f);

    Press("Zoom");
    EXPECT_EQ(camera->Parent(), root);
    EXPECT_TRUE(follow->IsEnabled());
    EXPECT_FALSE(gun->ActiveSelf());
    EXPECT_FALSE(crosshair->ActiveSelf());
    EXPECT_EQ(tps->alpha, 1);
    EXPECT_EQ(fps->alpha, 0);
    EXPECT_GT(engine::Distance(hand->Position(), grip->Position()), 0.2f);  // pose let go
    EXPECT_TRUE(mLog.Texts(engine::LogLevel::Error).empty());
}

TEST_F(AimingTest, WithoutACameraParentTheViewSaysSoEveryFrameAndDetaches) {
    Build(/*withRoot=*/false);
    // Gives the camera a parent to lose. It is created without one, so the null check below would
    // otherwise pass with nothing done.
    camera->SetParent(robot);
    Frames(3);
    EXPECT_EQ(camera->Parent(), nullptr);
    std::size_t lines = 0;
    for (const std::string& t : mLog.Texts(engine::LogLevel::Info))
        lines += t == "You didn't assign parent of Camera so assigning Null";
    // One line for each of the three frames. The scene from SetUp adds none, because it was
    // replaced before a frame ran.
    EXPECT_EQ(lines, 3u);
}

// Holds the pad far past the limit and expects Y to stop at 30 upwards and 0 downwards, with the
// spine and mount posed from that same Y.
TEST_F(AimingTest, TheLookAngleIsClampedAndTurnsSpineAndMountOppositeWays) {
    struct Case {
        float pad;
        bool inverse;
        float y;
    };
    for (const Case& c : {Case{1, true, 30}, Case{-1, true, 0}, Case{1, false, 30}}) {
        SCOPED_TRACE(std::to_string(c.pad) + (c.inverse ? " inverse" : " plain"));
        // Starts each case from a fresh robot, so Y doesn't carry over from the previous one.
        Build();
        aim->_updownLook.useInverseCamRotation = c.inverse;
        Aim();
        engine::TouchInput::SetAxis("Mouse Y", c.pad);
        Frames(200);  // 0.5 degrees a frame at most: far past the bound
        EXPECT_FLOAT_EQ(aim->Y, c.y);
        const Vec3 a = aim->_updownLook.AimVector, o = aim->_updownLook.CameraOffset;
        // Y is added to the spine as it is; the inverse setting flips its sign for the mount only.
        // At Y 30 the spine gets +30 and the mount -30.
        const float sign = c.inverse ? -1.0f : 1.0f;
        EXPECT_LT(engine::Angle(spine->LocalRotation(), engine::Euler(a + Vec3(0, c.y, 0))), 0.01f);
        EXPECT_LT(engine::Angle(mount->LocalRotation(), engine::Euler(o + Vec3(0, sign * c.y, 0))),
                  0.01f);
        // The next aim starts from the same angle.
        Press("Zoom");
        // Releases the pad and lets the smoothed input die away, so a leftover turn doesn't move Y
        // on the next aim.
        engine::TouchInput::SetAxis("Mouse Y", 0);
        Frames(30);
        Press("Zoom");
        EXPECT_NEAR(aim->Y, c.y, 0.5f);
    }
}

TEST_F(AimingTest, ThePadXTurnsTheBodyWhileAiming) {
    Aim();
    engine::TouchInput::SetAxis("Mouse X", 1);
    Frames(60);
    // Near full speed after the smoothing: about a degree a frame.
    EXPECT_GT(robot->EulerAnglesWorld().y, 40.0f);
    // A degree a frame for 60 frames gives 60 at most; the lower bound leaves room for the
    // smoothed start.
    EXPECT_LT(robot->EulerAnglesWorld().y, 61.0f);
    // The stored angle and the body's actual rotation must agree, since the body is posed from it.
    EXPECT_LT(engine::Angle(engine::Euler(aim->SidewayRotationAngle), robot->LocalRotation()),
              0.01f);
}

// A held look turns by the same angle in a second at any frame rate, scaled by the player's
// sensitivity setting; the inverted setting turns up/down over.
TEST_F(AimingTest, TheLookTurnsTheSameAnglePerSecondAtAnyFrameRate) {
    struct Case {
        int fps;
        const char* sensitivity;  // stored text; null: unset
        int invert;
        float yaw, pitch;  // degrees after a second held at full right and half down
    };
    // 60 frames at a degree a frame, less the smoothing's first frame; the pitch half as fast.
    const float yaw = 59, pitch = 14.75f;
    // Sensitivity scales both angles: "2" gives 118 and 29.5, "0.5" inverted gives 29.5 and about
    // -7.4. Text that isn't a number, as in "fast", behaves like an unset value.
    for (const Case& c :
         {Case{60, nullptr, 0, yaw, pitch}, Case{30, nullptr, 0, yaw, pitch},
          Case{120, nullptr, 0, yaw, pitch}, Case{60, "2", 0, 2 * yaw, 2 * pitch},
          Case{120, "0.5", 1, yaw / 2, -pitch / 2}, Case{30, "fast", 0, yaw, pitch}}) {
        SCOPED_TRACE(std::to_string(c.fps) + " fps, sensitivity " +
                     (c.sensitivity ? c.sensitivity : "unset") + (c.invert ? ", inverted" : ""));
        // Cleared for each case so that a sensitivity set earlier doesn't reach a case that
        // expects it unset. The settings go in before Build, so they are there when the robot is
        // enabled.
        engine::PersistentStore::DeleteAll();
        if (c.sensitivity)
            engine::PersistentStore::SetString(aimNshoot::kLookSensitivityKey, c.sensitivity);
        engine::PersistentStore::SetInt(aimNshoot::kInvertLookKey, c.invert);
        Build();
        Aim();
        // Widened because the usual bounds of 0 and 30 would stop the inverted case at 0 instead
        // of about -7.4.
        aim->_updownLook.ClampY = {-80, 80};
        // Changes are measured from here, so whatever the aiming frames did to the angles doesn't
        // count.
        const float startYaw = robot->EulerAnglesWorld().y, startPitch = aim->Y;
        engine::TouchInput::SetAxis("Mouse X", 1);
        engine::TouchInput::SetAxis("Mouse Y", 0.5f);
        // As many frames as the rate, each 1/rate long: always one second in total.
        mEngine.StepFrames(c.fps, 1.0f / static_cast<float>(c.fps));
        // Four percent of 59 is about 2.4 degrees, which allows for smoothing that differs
        // slightly with the frame rate. The absolute value keeps the tolerance positive when the
        // expected angle is negative.
        EXPECT_NEAR(robot->EulerAnglesWorld().y - startYaw, c.yaw, 0.04f * std::abs(c.yaw));
        EXPECT_NEAR(aim->Y - startPitch, c.pitch, 0.04f * std::abs(c.pitch));
        engine::TouchInput::SetAxis("Mouse X", 0);
        engine::TouchInput::SetAxis("Mouse Y", 0);
    }
}

TEST_F(AimingTest, TheCrosshairIsRedOnATargetInRangeAndWhiteAtTheSky) {
    struct Case {
        const char* name;
        float targetDistance;
        float lookUp;  // seconds of upward pad
        engine::Color colour;
    };
    for (const Case& c : {Case{"target at 20", 20, 0, engine::Color::Red()},
                          Case{"target beyond the ray", 120, 0, engine::Color::White()},
                          Case{"sky", 20, 2, engine::Color::White()}}) {
        SCOPED_TRACE(c.name);
        Build(true, c.targetDistance);
        // Gives room to look well above the target. From the mount, about 4 degrees up already
        // clears the top of the box.
        aim->_updownLook.ClampY = engine::Vec2(-60, 60);
        // Turns the view about X so that Y becomes a real up and down; the clamp test shows the
        // angle going to the y component by default.
        aim->_updownLook._axisCam = SidewayLook::RotationAxis::X;
        Aim();
        engine::TouchInput::SetAxis("Mouse Y", 1);
        // Two seconds become 120 frames; the cases with 0 run none, so their pad input is never
        // read.
        Frames(static_cast<int>(c.lookUp * 60));
        engine::TouchInput::SetAxis("Mouse Y", 0);
        // A few frames for the ray and colour to follow the final direction.
        Frames(5);
        EXPECT_EQ(aim->Crosshair.Get()->color, c.colour);
    }
}

TEST_F(AimingTest, EachFirePressLaunchesOneBulletHoweverTheFramesFall) {
    Aim();
    // 60 frames a second against 50 physics steps: some frames run no step at all. Each press
    // still gives one bullet, and holding the button gives no more.
    for (int i = 0; i < 6; ++i) Press("Fire", 5 + i % 3);
    // Presses lie 5, 6 and 7 frames apart in turn, which shifts them against the physics steps. A
    // press lost on a frame without a step would give fewer than 6, one read twice would give
    // more.
    EXPECT_EQ(FiredSoFar(), 6);
    engine::TouchInput::SetButtonHeld("Fire", true);
    // Half a second of holding counts as a single press, taking the total from 6 to 7.
    Frames(30);
    engine::TouchInput::SetButtonHeld("Fire", false);
    Frames(5);
    EXPECT_EQ(FiredSoFar(), 7);
    EXPECT_EQ(animator->GetBool("Shoot"), false);

    // Outside the aiming view a press fires nothing, then or later.
    Press("Zoom");
    // Pressed after leaving the aiming view. Going back in and waiting shows that the press was
    // dropped, not saved up.
    Press("Fire");
    Press("Zoom");
    Frames(10);
    EXPECT_EQ(FiredSoFar(), 7);
}

// The layer decides everything after the touch. On the enemy layer two messages arrive in a fixed
// order and the impact comes from the pool; on another layer there is no damage and the impact is
// a plain copy.
TEST_F(AimingTest, ABulletFliesToTheAimPointAndDamagesATargetLayerInOrder) {
    struct Case {
        const char* name;
        int layer;
        std::vector<std::string> damage;
        bool pooledImpact;
    };
    for (const Case& c :
         {Case{"target layer", kEnemy, {"RecieveDamage 15", "ApplyDamage 15"}, true},
          Case{"other layer", 0, {}, false}}) {
        SCOPED_TRACE(c.name);
        // The log lasts through the whole test, so the first case's damage lines would otherwise
        // show up in the second.
        mLog.Clear();
        Build();
        target->SetLayer(c.layer);
        Aim();
        Press("Fire", 4);
        // Four frames are about 0.07 s, under 3 m of flight, so the bullet must still be on its
        // way.
        ASSERT_EQ(Flying(), 1);
        // The muzzle is at z 1.1 and the near face at 19.5: 18.4 m take 0.46 s, and 40 frames give
        // 0.67 s.
        Frames(40);  // 40 m/s over 20 m
        EXPECT_EQ(Flying(), 0);
        EXPECT_EQ(DamageLines(), c.damage);
        engine::ObjectPool* impacts = engine::ObjectPool::Find("VBullet", *impactTemplate);
        ASSERT_NE(impacts, nullptr);
        EXPECT_EQ(impacts->CountAll(), c.pooledImpact ? 1 : 0);
        // Counts impacts that are neither the template nor owned by the pool, which separates a
        // plain copy from a pooled one of the same name.
        int copies = 0;
        for (engine::SceneObject* o : mScene->Objects())
            if (o != impactTemplate && o->Name() == "Impact" && !impacts->Owns(*o)) ++copies;
        EXPECT_EQ(copies, c.pooledImpact ? 0 : 1);
        // Where it touched: the near face of the target.
        for (engine::SceneObject* o : mScene->Objects())
            if (o != impactTemplate && o->Name() == "Impact") {
                // The bullet moves 0.8 m in a physics step, so the touch may be noticed up to
                // about a step away from the face.
                EXPECT_NEAR(o->Position().z, 19.5f, 1.0f);
            }
    }
}

TEST_F(AimingTest, ABulletThatTouchesNothingComesBackStill) {
    // With the target off, nothing lies in the bullet's path and only DestroyTime can end the
    // flight.
    target->SetActive(false);
    Aim();
    Press("Fire", 4);
    ASSERT_EQ(Flying(), 1);
    engine::SceneObject* shot = nullptr;
    for (engine::SceneObject* o : mScene->Objects())
        if (o != bulletTemplate && o->Name() == "Bullet") shot = o;
    // The template has the same name and is excluded above, so this is the launched copy. It is
    // kept because it is still needed after its return.
    ASSERT_NE(shot, nullptr);
    Frames(100);  // past its 2 s
    // 104 frames since the press are about 1.73 s, less than the DestroyTime of 2, so the bullet
    // is still out.
    EXPECT_EQ(Flying(), 1);
    Frames(30);
    // Now 134 frames, about 2.23 s, have passed the limit.
    EXPECT_EQ(Flying(), 0);
    // A pooled body that kept its velocity would add it to the force of its next launch.
    EXPECT_EQ(shot->GetComponent<engine::Rigidbody>()->Velocity(), Vec3(0));
}

// Covers the count from load to store: no key means an empty gun, each shot writes the new count
// at once, dry presses change nothing, and infinite bullets leave the store untouched.
TEST_F(AimingTest, TheBulletCountIsStoredAfterEachCountedShot) {
    struct Case {
        const char* name;
        bool infinite;
        int stored;  // under "Bullets" before enabling; -1: no key
        int presses;
        int fired;
        int left;
        int storedAfter;  // -1: no key
    };
    for (const Case& c :
         {Case{"fresh save", false, -1, 2, 0, 0, -1}, Case{"three left", false, 3, 2, 2, 1, 1},
          Case{"one left", false, 1, 3, 1, 0, 0}, Case{"infinite", true, -1, 3, 3, 100, -1}}) {
        SCOPED_TRACE(c.name);
        engine::PersistentStore::DeleteAll();
        // Written before the robot is enabled, since a later value would not be picked up. A case
        // with -1 leaves the key absent, which differs from a stored 0.
        if (c.stored >= 0) engine::PersistentStore::SetInt("Bullets", c.stored);
        Build();
        // Build switches infinite bullets on, so this has to follow it and needs another enabling
        // to take effect.
        aim->_shoot.InfiniteBullets = c.infinite;
        Reenable();  // the count is read when enabled
        Aim();
        for (int i = 0; i < c.presses; ++i) {
            Press("Fire");
            if (!c.infinite && i < c.fired) {
                // Starting at 3, the first shot stores 2 and the second 1. Presses beyond the last
                // bullet are left to the totals below.
                EXPECT_EQ(engine::PersistentStore::GetInt("Bullets", -1), c.stored - i - 1);
            }
        }
        EXPECT_EQ(FiredSoFar(), c.fired);
        EXPECT_EQ(aimNshoot::CurrentBullets(), c.left);
        // Asks for the key first, so that an absent key and a count used up to 0 stay
        // distinguishable.
        EXPECT_EQ(engine::PersistentStore::HasKey("Bullets")
                      ? engine::PersistentStore::GetInt("Bullets")
                      : -1,
                  c.storedAfter);
        // One more frame lets the counter's text catch up with the last change.
        Frames(1);
        EXPECT_EQ(mScene->Find("Canvas/Counter")->GetComponent<engine::Text>()->text,
                  std::to_string(c.left));
    }
}

TEST_F(AimingTest, AfterTheRobotIsDestroyedItsInputStopsAndItPlaysDeadOnce) {
    HealthManager& health = mScene->CreateObject("Health").AddComponent<HealthManager>();
    // Equal to the first hit, so that single hit kills.
    health.startHealth = 30;
    Aim();
    // A press on the frame of the death must not stay in the record.
    engine::TouchInput::PressButton("Zoom");
    Frames(1);
    robot->SendMessage("RecieveDamage", engine::Arg(30.0f));
    EXPECT_FALSE(input->CanControl);
    // Read before another frame runs, while the trigger is still waiting for the animator.
    EXPECT_TRUE(animator->GetTrigger("Dead"));
    robot->SendMessage("RecieveDamage", engine::Arg(5.0f));  // a second hit after death
    Frames(30);
    EXPECT_EQ(animator->CurrentStateName(0), "Dead");
    // If the second hit had set the trigger again, it would still be pending here, since the
    // animator is already in the Dead state.
    EXPECT_FALSE(animator->GetTrigger("Dead"));  // set once, used once
    // The state is only remembered, not assumed: what matters is that input after death doesn't
    // change it.
    const bool aiming = aim->isAiming;
    engine::TouchInput::SetAxis("Mouse X", 1);
    engine::TouchInput::PressButton("Zoom");
    engine::TouchInput::PressButton("Fire");
    Frames(30);
    EXPECT_EQ(aim->isAiming, aiming);
    // The pad is held at 1, so a 0 here shows that the axis is no longer copied into the record.
    EXPECT_EQ(aim->_inputs.TouchPadMouseX, 0);
    EXPECT_EQ(FiredSoFar(), 0);
}

}  // namespace

namespace {
// Reads only the registered field list and needs no engine or scene. Comparing the whole list
// makes an added, renamed or moved field fail here, since scenes address fields by these names.
TEST(AimingRegistry, ScenesSetEveryFieldByItsNameInDeclarationOrder) {
    std::vector<std::string> names;
    for (const engine::ComponentField* f : engine::Registry::TypeOf<aimNshoot>().Fields())
        names.push_back(f->name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"_TPS", "_aim", "_shoot", "_sidewayLook", "_updownLook",
                                        "_tpsCamera", "_inputs", "_anim", "isAiming", "isShooting",
                                        "_cam", "Crosshair", "SidewayRotationAngle", "LookatSpine",
                                        "LookatCamera", "Y", "mouseY", "mouseX"}));
    // The vector is used again, and leftovers from aimNshoot would stand in front of Bullet's
    // fields.
    names.clear();
    for (const engine::ComponentField* f : engine::Registry::TypeOf<Bullet>().Fields())
        names.push_back(f->name);
    EXPECT_EQ(names, (std::vector<std::string>{"ImpactEffect", "TargetLayer", "DamageAmount",
                                               "DestroyTime"}));
}
}  // namespace
