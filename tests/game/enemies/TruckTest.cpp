// Enemy monster trucks and the receiver on the player's own truck.
#include "engine/fx/ParticleEffect.h"
#include "engine/minimap/MinimapMarker.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Image.h"
#include "engine/weapons/DamagePackage.h"
#include "engine/weapons/Projectile.h"
#include "engine/weapons/WeaponLauncher.h"
#include "game/enemies/EnemyBulletDetection.h"
#include "game/enemies/EnemyShootManager.h"
#include "game/player/HealthManager.h"
#include "tests/game/enemies/EnemyFixture.h"

namespace enemies_test {
namespace {

// Builds an enemy truck from parts instead of a scene, so that health, damage and firing interval
// are known numbers. A test adjusts the truck and places its target first, then steps once so that
// the components start.
class TruckTest : public EnemyTest {
protected:
    // With three open, one completed task shows as 2 and a task counted twice would show as 1.
    TruckTest() { Orvan::GameManager::Instance().Objectives = 3; }

    /// A truck at the origin with health 100, 25 per hit, its bar, marker, burst and launcher.
    EnemyShootManager& Truck() {
        SceneObject& o = S().CreateObject("Truck");
        o.SetTag("Enemy");
        auto& truck = o.AddComponent<EnemyShootManager>();
        truck.VehicleHealth = 100;
        truck.damageAmount = 25;
        truck.Distance = 30;
        truck.EnemyHealth = &S().CreateObject("Bar", &o).AddComponent<Image>();
        truck.hideItem = &o.AddComponent<MinimapMarker>();
        truck.DestructionParticles = &S().CreateObject("Burst", &o).AddComponent<ParticleEffect>();
        SceneObject& shot = S().CreateObject("Shell");
        // Inactive, so the template itself takes no part in the scene.
        shot.SetActive(false);
        shot.AddComponent<Projectile>();
        // A child of the truck, so the gun turns with it.
        auto& launcher = S().CreateObject("Gun", &o).AddComponent<WeaponLauncher>();
        launcher.projectile = &shot;
        // With no interval the launcher turns no request down, so ShotsFired follows the truck's
        // own decisions. Tests that want requests declined raise it.
        launcher.fireInterval = 0;
        launcher.projectileTag = "EnemyBullet";
        truck.weaponLauncher = &launcher;
        truck.Detector = &o;  // keeps the per-frame name search out of these tests
        return truck;
    }
    // Makes a bare target. The truck finds its player by tag and prefers "LookAt" to "Player"
    // while an active object carries it.
    SceneObject& Aim(const std::string& tag, const Vec3& at) {
        SceneObject& o = S().CreateObject(tag + " object");
        o.SetTag(tag);
        o.SetPosition(at);
        return o;
    }
    /// The player's health manager, started, at 100.
    void PlayerHealth() {
        S().CreateObject("HealthBar").AddComponent<HealthManager>().startHealth = 100;
        Steps(1);
        // Drops whatever starting up logged, because the tests wait for the first line to appear
        // and compare the whole log.
        log.Clear();
    }
};

// Each message takes damageAmount off, whatever it carries: 1000, 0, -40 and a package all cost
// 25, so health goes 100, 75, 50, 25, 0.
TEST_F(TruckTest, TheFourthMessageDestroysItOnceWhateverTheMessagesCarry) {
    EnemyShootManager& truck = Truck();
    Steps(1);
    log.Clear();
    SceneObject& o = truck.Object();
    struct Hit {
        const char* message;
        Arg value;
        const char* line;
        float bar;
    };
    // The bar is health over 100, and the number ending each line counts the hits.
    const Hit hits[] = {
        {"RecieveDamage", 1000.0f, "Enemy Mosnter Truck Damage Called1", 0.75f},
        {"Damage", 0.0f, "Enemy Mosnter Truck Damage Called2", 0.5f},
        {"ApplyDamage", -40.0f, "Enemy Mosnter Truck Damage Called3", 0.25f},
        {"ApplyDamage", DamagePackage{1, nullptr}, "Enemy Mosnter Truck Damage Called4", 0.0f},
    };
    for (const Hit& hit : hits) {
        SCOPED_TRACE(hit.line);
        // Checked before each message, so the flag is seen still false after the third hit and can
        // only turn with the fourth.
        EXPECT_FALSE(truck.isPlayerDead);
        EXPECT_TRUE(o.SendMessage(hit.message, hit.value));
        EXPECT_FLOAT_EQ(truck.EnemyHealth->FillAmount(), hit.bar);
    }
    EXPECT_TRUE(truck.isPlayerDead);
    // The whole log is compared in order: the task completes once, after the line of the fourth
    // hit.
    EXPECT_EQ(InfoLines(),
              (Lines{"Enemy Mosnter Truck Damage Called1", "Enemy Mosnter Truck Damage Called2",
                     "Enemy Mosnter Truck Damage Called3", "Enemy Mosnter Truck Damage Called4",
                     "Task Completed"}));
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, 2);
    EXPECT_FALSE(truck.hideItem->IsShown());
    EXPECT_TRUE(truck.DestructionParticles->IsEmitting());

    // A hit after destruction: its line and the health, nothing more.
    log.Clear();
    o.SendMessage("RecieveDamage", 5.0f);
    // The count in the line starts again at 1 once the truck is destroyed.
    EXPECT_EQ(InfoLines(), Lines{"Enemy Mosnter Truck Damage Called1"});
    // Health keeps falling, from 0 to -25, while the bar stops at 0.
    EXPECT_EQ(truck.VehicleHealth, -25);
    EXPECT_EQ(truck.EnemyHealth->FillAmount(), 0);
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, 2);

    // Removed two seconds after destruction, not before.
    engine.StepSeconds(1.9, kFrame);
    EXPECT_NE(S().Find("Truck"), nullptr);
    engine.StepSeconds(0.2, kFrame);
    EXPECT_EQ(S().Find("Truck"), nullptr);
    // The log was cleared after the destruction, so 0 here means that neither the late hit nor the
    // removal completed the task again.
    EXPECT_EQ(Count("Task Completed"), 0);
}

// The bar measures against 100, not against the starting health. Two messages take 150 to 100 and
// the bar is full, where 100 of 150 would show about 0.67; the third leaves 75, shown as 0.75.
TEST_F(TruckTest, ARobotShotCostsTwoHitsAndHealthAboveTheScaleShowsAFullBar) {
    EnemyShootManager& truck = Truck();
    truck.VehicleHealth = 150;
    Steps(1);
    // The robot's projectile sends both names.
    truck.Object().SendMessage("RecieveDamage", 10.0f, SendMode::DontRequireReceiver);
    truck.Object().SendMessage("ApplyDamage", 10.0f, SendMode::DontRequireReceiver);
    EXPECT_EQ(truck.VehicleHealth, 100);
    EXPECT_EQ(truck.EnemyHealth->FillAmount(), 1);
    truck.Object().SendMessage("Damage", 10.0f);
    EXPECT_FLOAT_EQ(truck.EnemyHealth->FillAmount(), 0.75f);
    EXPECT_FALSE(truck.isPlayerDead);
}

TEST_F(TruckTest, ItFiresOnlyAtAPlayerStrictlyInsideItsRangeAndFacesItInThreeDimensions) {
    EnemyShootManager& truck = Truck();
    // Exactly at the truck's Distance of 30, which does not count as inside, so six frames pass
    // without a shot.
    SceneObject& aim = Aim("LookAt", {0, 0, 30});
    Steps(1);
    EXPECT_EQ(truck.player.Get(), &aim);
    Steps(5);
    EXPECT_FLOAT_EQ(truck.currentDistance, 30);
    EXPECT_EQ(truck.weaponLauncher->ShotsFired(), 0);
    const Quat before = truck.Object().Rotation();

    // The distance is now the root of 100 + 400, about 22.4, which is inside 30. The height
    // matters for the facing check below.
    aim.SetPosition({0, 10, 20});
    Steps(1);
    EXPECT_EQ(truck.weaponLauncher->ShotsFired(), 1);
    const Vec3 forward = truck.Object().Forward();
    // The truck is at the origin, so the target's normalised position is the direction to it,
    // about (0, 0.447, 0.894). A turn about the vertical alone would leave forward at (0, 0, 1).
    EXPECT_NEAR(Distance(forward, Normalized(Vec3(0, 10, 20))), 0, 1e-4f);
    EXPECT_NE(truck.Object().Rotation(), before);
    // The launcher decides how often: with a long interval it declines the later requests.
    truck.weaponLauncher->fireInterval = 10;
    Steps(5);
    EXPECT_EQ(truck.weaponLauncher->ShotsFired(), 1);
    EXPECT_EQ(truck.weaponLauncher->LastShot()->Tag(), "EnemyBullet");

    // A player right on the truck gives no direction: it is fired at and the truck stays put.
    truck.weaponLauncher->fireInterval = 0;
    aim.SetPosition(truck.Object().Position());
    const Quat facing = truck.Object().Rotation();
    Steps(1);
    EXPECT_EQ(truck.weaponLauncher->ShotsFired(), 2);
    EXPECT_EQ(truck.Object().Rotation(), facing);
}

TEST_F(TruckTest, ItFollowsThePlayerByTagThroughChangesOfBody) {
    EnemyShootManager& truck = Truck();
    SceneObject& robotAim = Aim("LookAt", {0, 0, 10});
    // Nearer than the robot's aim point, 5 against 10, yet not chosen: the tag decides, not the
    // distance.
    SceneObject& car = Aim("Player", {0, 0, 5});
    Steps(1);
    EXPECT_EQ(InfoLines(), Lines{"Player Found Again in Start"});
    EXPECT_EQ(truck.player.Get(), &robotAim);
    log.Clear();

    // The robot goes away: its aim point is gone and nothing else carries "LookAt".
    robotAim.SetActive(false);
    // Changing target takes two frames. This one only drops the inactive target and logs nothing;
    // the next searches by tag and finds the car.
    Steps(1);
    EXPECT_EQ(truck.player.Get(), nullptr);
    EXPECT_TRUE(InfoLines().empty());
    Steps(1);
    EXPECT_EQ(truck.player.Get(), &car);
    EXPECT_EQ(InfoLines(), Lines{"Player Found Again in Update"});
    EXPECT_FLOAT_EQ(truck.currentDistance, 5);

    // With neither tag in the scene it keeps looking, every frame, and never fires.
    car.SetActive(false);
    log.Clear();
    const int shots = truck.weaponLauncher->ShotsFired();
    Steps(3);
    EXPECT_EQ(truck.player.Get(), nullptr);
    // Of the three frames the first drops the car and the other two search. The line is logged for
    // each search, even one that finds nothing.
    EXPECT_EQ(Count("Player Found Again in Update"), 2);
    EXPECT_EQ(truck.weaponLauncher->ShotsFired(), shots);
}

TEST_F(TruckTest, WhileItsDetectorIsUnsetTheObjectNamedDetectorIsPutOnLayerEight) {
    EnemyShootManager& truck = Truck();
    truck.Detector = nullptr;
    // Well outside the range of 30, so the truck has a target but does not fire.
    Aim("LookAt", {0, 0, 100});
    SceneObject& detector = S().CreateObject("Detector");
    Steps(2);
    EXPECT_EQ(detector.Layer(), EnemyShootManager::kDetectorLayer);
    // Taken off the layer and then assigned as the Detector: it stays on 0 for two more frames,
    // which shows that the truck sets the layer only while the field is unset.
    detector.SetLayer(0);
    truck.Detector = &detector;
    Steps(2);
    EXPECT_EQ(detector.Layer(), 0);
}

TEST_F(TruckTest, AMissingLauncherIsOneErrorAndTheTruckStillTurns) {
    EnemyShootManager& truck = Truck();
    truck.weaponLauncher = nullptr;
    // Ten away is within range, so the truck has reason to fire in all three frames; the error
    // must still appear once, not once a frame.
    Aim("LookAt", {10, 0, 0});
    Steps(3);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              Lines{"EnemyShootManager on \"Truck\": weaponLauncher is not set; the truck cannot "
                    "fire"});
    EXPECT_NEAR(Distance(truck.Object().Forward(), Vec3(1, 0, 0)), 0, 1e-4f);
}

// Covers the receiver on the player's own truck, which is hurt in two ways: by a touching object
// with the enemy bullet tag, and by messages. Both lower the static HealthManager::CurrentHealth,
// so a test calls PlayerHealth first to begin from 100.
class PlayerTruckTest : public TruckTest {
protected:
    /// The player's truck: a static box with the receiver, 5 per enemy projectile.
    EnemyBulletDetection& PlayerTruck() {
        SceneObject& o = S().CreateObject("PlayerTruck");
        o.AddComponent<BoxCollider>().size = {2, 1, 4};
        auto& receiver = o.AddComponent<EnemyBulletDetection>();
        receiver.DamageAmount = 5;
        return receiver;
    }
    /// A ball dropped on the player's truck.
    SceneObject& Drop(const std::string& name, const std::string& tag) {
        SceneObject& ball = S().CreateObject(name);
        ball.SetTag(tag);
        // With the box centred on its object, its top is at 0.5 and the ball's underside at 1.0 -
        // 0.3 = 0.7, so at 5 units a second they meet after about 0.04 s.
        ball.SetPosition({0, 1.0f, 0});
        ball.AddComponent<SphereCollider>().radius = 0.3f;
        ball.AddComponent<Rigidbody>().SetVelocity({0, -5, 0});
        return ball;
    }
};

TEST_F(PlayerTruckTest, EnemyBulletsCostItsAmountOtherObjectsOnlyTheirNameInTheLog) {
    PlayerHealth();
    PlayerTruck();
    SceneObject& rock = Drop("Rock", "Untagged");
    // Stops at the first logged line, so that a single contact is compared.
    StepUntil([&] { return !InfoLines().empty(); }, 50);
    // The object's name is joined straight onto the text, without a space.
    EXPECT_EQ(InfoLines(), Lines{"player is not hiteedRock"});
    EXPECT_EQ(HealthManager::CurrentHealth, 100);
    // The rock has to go before the shell drops, or it could touch the truck again and log a line
    // of its own. The step comes before the clear so that anything logged in that frame is dropped
    // too.
    S().Destroy(rock);
    Steps(1);
    log.Clear();
    Drop("Shell", "EnemyBullet");
    StepUntil([&] { return !InfoLines().empty(); }, 50);
    EXPECT_EQ(InfoLines(), Lines{"player is  hiteed by enemy  bulletShell"});
    EXPECT_EQ(HealthManager::CurrentHealth, 95);
}

// "RecieveDamage" costs the receiver's DamageAmount of 5, not the 40 sent. "ApplyDamage" costs
// 0.15 whether it carries a package, a number or nothing; the 0.1f in its line is only text.
TEST_F(PlayerTruckTest, MessagesCostItsOwnAmountOrAFixedSmallOne) {
    PlayerHealth();
    SceneObject& o = PlayerTruck().Object();
    struct Case {
        const char* message;
        Arg value;
        float cost;
        const char* line;
    };
    const Case cases[] = {
        {"RecieveDamage", 40.0f, 5, "ApplyDamage with damageAmount called  of monster teuck"},
        {"ApplyDamage", DamagePackage{30, nullptr}, 0.15f,
         "ApplyDamage with 0.1f called of monster teuck"},
        {"ApplyDamage", 12.0f, 0.15f, "ApplyDamage with 0.1f called of monster teuck"},
        {"ApplyDamage", Arg{}, 0.15f, "ApplyDamage with 0.1f called of monster teuck"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        log.Clear();
        // Health is not reset between cases, so each cost is taken as a difference: 100, 95,
        // 94.85, 94.7, 94.55.
        const float before = HealthManager::CurrentHealth;
        EXPECT_TRUE(o.SendMessage(c.message, c.value));
        // Taking 0.15 from a float near 95 rounds, hence a tolerance instead of equality.
        EXPECT_NEAR(before - HealthManager::CurrentHealth, c.cost, 1e-4f);
        EXPECT_EQ(InfoLines(), Lines{c.line});
    }
    // "Damage" has no receiver here.
    EXPECT_FALSE(o.SendMessage("Damage", 1.0f, SendMode::DontRequireReceiver));
}

}  // namespace
}  // namespace enemies_test
