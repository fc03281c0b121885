/*
 * Flies a FlightController by touch input, then damages it to follow a destruction from
 * FlightHealth to the DeathHook and the wreck's explosion. Flight tests create the tagged controls
 * and a flyer, step the engine and compare altitude, heading and speed. Damage travels by name
 * through SendMessage, which reaches the operations registered for a component, so the test's own
 * components are registered too. The link between shot and killer is the owner carried in the
 * DamagePackage, and the tests check that it survives the whole path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/PanelGroup.h"
#include "engine/vehicles/FlightController.h"
#include "engine/vehicles/FlightHealth.h"
#include "engine/weapons/DamagePackage.h"
#include "engine/weapons/DeathHook.h"
#include "engine/weapons/Explosion.h"
#include "engine/weapons/Projectile.h"
#include "engine/weapons/WeaponLauncher.h"

using namespace engine;

namespace {

// The frame-counting loops rest on this: 180 frames are 3 seconds of turning, 240 are 4 seconds of
// firing.
constexpr float kFrame = 1.0f / 60;

class FlightKitTest : public ::testing::Test {
protected:
    Scene& GetScene() { return engine.ActiveScene(); }

    // The flyer is never handed this object. It is told apart by its tag, so a changed tag would
    // leave the flyer without controls.
    PanelGroup& Controls() {
        SceneObject& c = GetScene().CreateObject("FlightControls");
        c.SetTag("FlyingControl");
        return c.AddComponent<PanelGroup>();
    }
    // Yaw is in degrees, with 0 facing +z and 90 facing +x. As with the car, the body is in place
    // before the controller is added.
    FlightController& Flyer(const Vec3& at, float yaw = 0) {
        SceneObject& f = GetScene().CreateObject("Flyer");
        f.SetTag("Player");
        f.SetPositionAndRotation(at, Euler(0, yaw, 0));
        f.AddComponent<BoxCollider>().size = Vec3(2.2f, 1.5f, 4.5f);
        f.AddComponent<Rigidbody>().mass = 2000;
        return f.AddComponent<FlightController>();
    }
    void Seconds(float s) { engine.StepSeconds(s, kFrame); }
    float Y(const FlightController& f) const { return f.Object().Position().y; }

    Engine engine;
    CaptureSink log;
    ScopedLogSink attach{log};
};

TEST_F(FlightKitTest, ClimbsTurnsAndHoldsItsAltitude) {
    Controls();
    FlightController& flyer = Flyer(Vec3(0, 50, 0));
    Seconds(2);
    // Level cruise: no gravity drop, forward along its heading.
    EXPECT_NEAR(Y(flyer), 50, 0.2f);
    // Two seconds at cruise speed with a tolerance of 2, so the flyer has to be at that speed
    // almost from the start.
    EXPECT_NEAR(flyer.Object().Position().z, 2 * flyer.cruiseSpeed, 2);

    TouchInput::SetAxis("Mouse Y", 1);
    Seconds(2);
    const float climbed = Y(flyer) - 50;
    EXPECT_GT(climbed, 15);
    EXPECT_LT(flyer.Object().Forward().y, 0 + 1.0f);
    EXPECT_GT(flyer.Object().Forward().y, 0.1f);  // nose up while climbing

    TouchInput::SetAxis("Mouse Y", 0);
    // Gives the climb time to level out. The height taken next is the one the turn has to keep.
    Seconds(0.5f);
    const float held = Y(flyer);
    TouchInput::SetAxis("Joystick Move X", 1);
    float lowest = held, highest = held;
    for (int i = 0; i < 180; ++i) {
        engine.Step(kFrame);
        // Lowest and highest are tracked over each frame of the turn, since a dip that recovered
        // would not show in the final height.
        lowest = std::min(lowest, Y(flyer));
        highest = std::max(highest, Y(flyer));
    }
    EXPECT_GT(lowest, held - 0.5f);
    EXPECT_LT(highest, held + 0.5f);
    // Three seconds at 70 degrees a second, turning right (towards +x from +z).
    EXPECT_NEAR(flyer.Heading(), 210, 3);
    EXPECT_LT(flyer.Object().Right().y, -0.3f);  // banked into the turn

    TouchInput::SetAxis("Joystick Move X", 0);
    // The button does the work of the axis here, which is back at 0.
    TouchInput::SetButtonHeld("Fly Down", true);
    Seconds(1);
    EXPECT_LT(Y(flyer), held - 7);
}

TEST_F(FlightKitTest, ThrottleSetsTheSpeedDownToAHoverWithoutStalling) {
    Controls();
    FlightController& flyer = Flyer(Vec3(0, 30, 0));
    TouchInput::SetAxis("Joystick Move Y", 1);
    Seconds(4);
    EXPECT_NEAR(flyer.Speed(), flyer.maxSpeed, 0.01f);
    TouchInput::SetAxis("Joystick Move Y", -1);
    // Full back throttle ends at a speed of 0 and stays there instead of turning into reverse
    // flight.
    Seconds(5);
    EXPECT_NEAR(flyer.Speed(), 0, 0.01f);
    const Vec3 hover = flyer.Object().Position();
    Seconds(2);
    EXPECT_LT(Distance(hover, flyer.Object().Position()), 0.1f);
}

TEST_F(FlightKitTest, TakesNoControlsWithoutItsShownFlightControls) {
    FlightController& flyer = Flyer(Vec3(0, 30, 0));
    TouchInput::SetAxis("Mouse Y", 1);
    TouchInput::SetAxis("Joystick Move X", 1);
    Seconds(1);
    EXPECT_FALSE(flyer.TakesInput());
    // Without controls it still flies and keeps its height; both axes are at 1 and simply have no
    // effect.
    EXPECT_NEAR(Y(flyer), 30, 0.1f);
    EXPECT_NEAR(flyer.Heading(), 0, 0.01f);

    // Created long after the flyer, yet picked up once shown, so the flyer does not settle the
    // question only at its start. The axes have stayed at 1 all along.
    PanelGroup& controls = Controls();
    controls.Hide();
    Seconds(0.5f);
    EXPECT_FALSE(flyer.TakesInput());
    controls.Show();
    Seconds(1);
    EXPECT_TRUE(flyer.TakesInput());
    EXPECT_GT(Y(flyer), 35);
}

TEST_F(FlightKitTest, FliesOnlyWhileActiveAndFromWhereItIsPlaced) {
    Controls();
    FlightController& flyer = Flyer(Vec3(0, 20, 0));
    SceneObject& truck = flyer.Object();
    truck.SetActive(false);
    Seconds(1);
    EXPECT_EQ(truck.Position(), Vec3(0, 20, 0));

    // The game places it and switches it on, as a take-off from the car does.
    truck.SetPositionAndRotation(Vec3(100, 70, 0), Euler(0, 90, 0));
    // Switched on at height 70 after being created at 20. Holding 70 shows that the altitude is
    // taken from where it is placed.
    truck.SetActive(true);
    Seconds(1);
    EXPECT_NEAR(Y(flyer), 70, 0.2f);
    EXPECT_GT(truck.Position().x, 110);
    EXPECT_NEAR(truck.Position().z, 0, 0.5f);

    // Placed again while flying: it carries on from the new place and holds the new altitude.
    truck.SetPositionAndRotation(Vec3(0, 120, 0), Euler(0, 0, 0));
    Seconds(1);
    EXPECT_NEAR(Y(flyer), 120, 0.2f);
    EXPECT_GT(truck.Position().z, 10);
}

TEST_F(FlightKitTest, DeathHookHearsOneDestructionWithItsKiller) {
    Controls();
    FlightController& flyer = Flyer(Vec3(0, 40, 0));
    auto& health = flyer.Object().AddComponent<FlightHealth>();
    health.health = 50;
    auto& hook = flyer.Object().AddComponent<DeathHook>();
    SceneObject& first = GetScene().CreateObject("FirstShooter");
    SceneObject& second = GetScene().CreateObject("SecondShooter");
    Seconds(0.5f);

    // Health goes from 50 to 20 here, and the second hit of 30 destroys it. The third arrives
    // after that and must change neither the count nor the killer.
    flyer.Object().SendMessage("ApplyDamage", DamagePackage{30, Ref<SceneObject>(&first)});
    EXPECT_EQ(hook.DeathCount(), 0);
    flyer.Object().SendMessage("ApplyDamage", DamagePackage{30, Ref<SceneObject>(&second)});
    flyer.Object().SendMessage("ApplyDamage", DamagePackage{30, Ref<SceneObject>(&first)});
    EXPECT_EQ(hook.DeathCount(), 1);
    EXPECT_EQ(hook.Killer().Get(), &second);
    EXPECT_TRUE(health.IsDestroyed());
    EXPECT_TRUE(
        log.Contains(LogLevel::Info, "DeathHook: \"Flyer\" destroyed by \"SecondShooter\""));
    // A destroyed truck stops flying and falls.
    const float y = Y(flyer);
    // Level flight has no gravity drop, so losing more than 3 in a second means the controller has
    // let go. Free fall would give about 4.9.
    Seconds(1);
    EXPECT_LT(Y(flyer), y - 3);
}

// Receives the blast a destroyed truck leaves behind.
class BlastProbe : public Component {
public:
    std::vector<DamagePackage> packages;
    void ApplyDamage(DamagePackage p) { packages.push_back(p); }
};
// The flag exists for its initialiser, which registers the probe before any test runs. The name
// "ApplyDamage" is what lets a message reach the method.
const bool kBlastProbe = Registry::Component<BlastProbe>("BlastProbe")
                             .Operation("ApplyDamage", &BlastProbe::ApplyDamage);

TEST_F(FlightKitTest, WreckEffectBlowsUpInTheNameOfTheDestroyedTruck) {
    Controls();
    FlightController& flyer = Flyer(Vec3(0, 5, 0));
    // Hovering keeps the truck in place, 3 away from the bystander and well inside the blast
    // radius of 8.
    flyer.cruiseSpeed = 0;
    auto& health = flyer.Object().AddComponent<FlightHealth>();
    health.health = 10;
    health.removeWhenDestroyed = true;
    SceneObject& wreck = GetScene().CreateObject("Wreck");
    // Kept inactive so that it does not go off before the truck is destroyed.
    wreck.SetActive(false);
    wreck.AddComponent<Explosion>().radius = 8;
    health.destroyEffect = Ref<SceneObject>(&wreck);
    SceneObject& bystander = GetScene().CreateObject("Bystander");
    bystander.SetPosition(Vec3(3, 5, 0));
    bystander.AddComponent<BoxCollider>();
    auto& probe = bystander.AddComponent<BlastProbe>();
    Seconds(0.2f);

    flyer.Object().SendMessage("ApplyDamage", DamagePackage{10, {}});
    // No step is run between the message and these checks, so removal and blast both happen within
    // the damage call itself.
    EXPECT_FALSE(flyer.Object().ActiveSelf());
    ASSERT_EQ(probe.packages.size(), 1u);
    // The fatal hit carried no owner, so the name on the blast can only come from the destroyed
    // truck.
    EXPECT_EQ(probe.packages[0].Owner.Get(), &flyer.Object());
}

// A game's own hook: registered with the kit's hook as its base, it answers "OnDead" itself.
class LostLevelHook : public DeathHook {
public:
    int lost = 0;
    void OnDead(Ref<SceneObject> killer) override {
        // The base call keeps the kill count and the log line, both of which the test below
        // expects along with the derived count.
        DeathHook::OnDead(killer);
        ++lost;
    }
};
// Only the base is named and no operation is added. "OnDead" is found through DeathHook and
// reaches the override by virtual dispatch.
const bool kLostLevelHook = Registry::Component<LostLevelHook>("LostLevelHook").Base<DeathHook>();

TEST_F(FlightKitTest, AGamesDerivedHookHearsTheAnnouncement) {
    SceneObject& truck = GetScene().CreateObject("Truck");
    auto& hook = truck.AddComponent<LostLevelHook>();
    truck.AddComponent<FlightHealth>().health = 1;
    engine.Step(kFrame);
    truck.SendMessage("ApplyDamage", DamagePackage{5, {}});
    EXPECT_EQ(hook.lost, 1);
    EXPECT_EQ(hook.DeathCount(), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "DeathHook: \"Truck\" destroyed by nothing"));
}

TEST_F(FlightKitTest, ShotDownByAnEnemyLauncherNamesTheEnemyTruck) {
    Controls();
    FlightController& flyer = Flyer(Vec3(0, 10, 40));
    flyer.cruiseSpeed = 0;
    auto& health = flyer.Object().AddComponent<FlightHealth>();
    health.health = 20;
    auto& hook = flyer.Object().AddComponent<DeathHook>();

    SceneObject& enemy = GetScene().CreateObject("EnemyTruck");
    SceneObject& shell = GetScene().CreateObject("EnemyShell");
    shell.SetActive(false);
    shell.AddComponent<Projectile>().damage = 8;
    // The gun is a child of the enemy truck, and the kill must be credited to that parent, not to
    // the gun or the shell.
    SceneObject& gunObject = GetScene().CreateObject("EnemyGun", &enemy);
    gunObject.SetPosition(Vec3(0, 10, 0));
    auto& gun = gunObject.AddComponent<WeaponLauncher>();
    gun.projectile = Ref<SceneObject>(&shell);
    gun.projectileTag = "EnemyBullet";
    gun.fireInterval = 0.2f;
    for (int i = 0; i < 240; ++i) {
        gun.Fire();  // asked every frame, as an enemy truck does
        engine.Step(kFrame);
    }
    EXPECT_EQ(hook.DeathCount(), 1);
    EXPECT_EQ(hook.Killer().Get(), &enemy);
    // At 8 a hit, health runs 20, 12, 4, -4. A fourth hit would bring it to -12, below the bound
    // that follows.
    EXPECT_LE(health.health, 0);
    EXPECT_GT(health.health, -8);  // no hit counted after the destruction
}

}  // namespace
