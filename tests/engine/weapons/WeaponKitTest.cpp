/*
 * Runs launchers, projectiles and explosions in a live engine scene and checks the damage that
 * arrives. The fixture's helpers build a switched-off shell template, a gun at the origin firing
 * along +z, and box targets that record the DamagePackage values they receive. A scene test builds
 * its objects, steps one frame, fires or explodes, steps simulated time and then reads the
 * records. Shots are pooled instances that go back and serve again, so settings from one launcher
 * must not survive into the next use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/pool/ObjectPool.h"
#include "engine/pool/Pool.h"
#include "engine/weapons/DamagePackage.h"
#include "engine/weapons/Explosion.h"
#include "engine/weapons/Projectile.h"
#include "engine/weapons/WeaponLauncher.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60;

// Keeps every damage package its object receives, as the game's receivers see them.
class DamageProbe : public Component {
public:
    std::vector<DamagePackage> packages;
    void ApplyDamage(DamagePackage p) { packages.push_back(p); }
};
// Binds the text name ApplyDamage to the method during static initialisation, so the binding
// exists before a test runs.
const bool kProbe = Registry::Component<DamageProbe>("DamageProbe")
                        .Operation("ApplyDamage", &DamageProbe::ApplyDamage);

class WeaponKitTest : public ::testing::Test {
protected:
    // Asks the engine on each call because a test may replace the active scene, as the homing test
    // does; a stored reference would still mean the old one.
    Scene& GetScene() { return engine.ActiveScene(); }

    // A target on the layer-0 world: a box with a probe, tagged as the game tags enemies.
    DamageProbe& Target(const std::string& name, const Vec3& at, const std::string& tag = "Enemy",
                        bool body = false) {
        SceneObject& o = GetScene().CreateObject(name);
        o.SetTag(tag);
        o.SetPosition(at);
        // Size 2 reaches 1 m each way from the position, so a target at z 20 has its near face at
        // z 19.
        o.AddComponent<BoxCollider>().size = Vec3(2);
        if (body) o.AddComponent<Rigidbody>().useGravity = false;
        return o.AddComponent<DamageProbe>();
    }
    // Builds the template that the launcher's pool copies. At 50 m/s a copy covers the 19 m to a
    // target at z 20 in 0.38 s, well inside the waits used here.
    SceneObject& Shell(int damage = 12) {
        SceneObject& shell = GetScene().CreateObject("Shell");
        // Off before the projectile is added, so the template itself stays out of the scene's
        // action and only its copies fly.
        shell.SetActive(false);
        auto& p = shell.AddComponent<Projectile>();
        p.speed = 50;
        p.damage = damage;
        return shell;
    }
    // The parent decides who owns the shots: with a truck as parent, the packages name the truck
    // as Owner.
    WeaponLauncher& Gun(SceneObject& shell, SceneObject* parent = nullptr) {
        SceneObject& gun = GetScene().CreateObject("Gun", parent);
        gun.SetTag("WeaponLauncher");
        auto& launcher = gun.AddComponent<WeaponLauncher>();
        launcher.projectile = Ref<SceneObject>(&shell);
        launcher.fireInterval = 0.5f;
        return launcher;
    }
    // Advances simulated time in kFrame steps, so 0.3 s is about 18 frames whatever the speed of
    // the machine.
    void Seconds(float s) { engine.StepSeconds(s, kFrame); }

    Engine engine;
    CaptureSink log;
    // Declared after log, so it is built later and destroyed sooner than the sink it refers to.
    ScopedLogSink attach{log};
};

// Counts solid contacts with objects of one tag, as the player's truck does with enemy shots.
class ContactProbe : public Component {
public:
    std::string tag = "EnemyBullet";
    int contacts = 0;
    void OnCollisionEnter(const Collision& c) override {
        // The object is tested before its tag is read, so a contact that names no object is
        // skipped.
        if (c.object && c.object->CompareTag(tag)) ++contacts;
    }
};

// Only successful shots spend ammunition: 2 goes to 1 and then 0, Reload brings it to maxAmmo 3,
// and the next shot leaves 2.
TEST_F(WeaponKitTest, LauncherDeclinesInsideItsIntervalAndWhenEmpty) {
    WeaponLauncher& gun = Gun(Shell());
    gun.ammo = 2;
    gun.maxAmmo = 3;
    engine.Step(kFrame);

    EXPECT_TRUE(gun.Fire());
    EXPECT_FALSE(gun.Fire());  // same instant
    Seconds(0.3f);
    EXPECT_FALSE(gun.IsReady());
    EXPECT_FALSE(gun.Fire());
    Seconds(0.25f);
    // The interval runs from the last successful shot: 0.3 + 0.25 = 0.55 s exceeds 0.5 s. Had the
    // refused attempt at 0.3 s restarted it, only 0.25 s would have passed and this would fail.
    EXPECT_TRUE(gun.Fire());
    EXPECT_EQ(gun.ammo, 0);
    Seconds(1);
    EXPECT_FALSE(gun.Fire());  // empty, long after the interval
    EXPECT_EQ(gun.ShotsFired(), 2);
    gun.Reload();
    EXPECT_EQ(gun.ammo, 3);
    // Needs no wait after Reload, since a full second has gone by since the last shot.
    EXPECT_TRUE(gun.Fire());

    // A switched-off launcher declines too, and unlimited ammunition never runs out.
    gun.ammo = -1;
    // Longer than the interval, so the refusal that follows can come only from the object being
    // off.
    Seconds(0.6f);
    gun.Object().SetActive(false);
    EXPECT_FALSE(gun.Fire());
    gun.Object().SetActive(true);
    // Fires in the same instant as the refusal, which shows that a refused attempt costs no
    // waiting time.
    EXPECT_TRUE(gun.Fire());
    EXPECT_EQ(gun.ammo, -1);
    // Counts successes only: two before the reload, one after it and one after switching back on.
    EXPECT_EQ(gun.ShotsFired(), 4);
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

// Covers the whole trip of one shot: fired from under the truck, one hit, then back to the pool.
TEST_F(WeaponKitTest, OneShotDeliversExactlyOnePackageNamingItsOwner) {
    SceneObject& truck = GetScene().CreateObject("Truck");
    WeaponLauncher& gun = Gun(Shell(12), &truck);
    DamageProbe& target = Target("Monster", Vec3(0, 0, 20));
    engine.Step(kFrame);
    ASSERT_TRUE(gun.Fire());
    // Kept as a Ref before time moves on, so the instance can still be examined after its flight.
    const Ref<SceneObject> shot = gun.LastShot();
    Seconds(2);
    ASSERT_EQ(target.packages.size(), 1u);
    EXPECT_EQ(target.packages[0].Damage, 12);
    EXPECT_EQ(target.packages[0].Owner.Get(), &truck);
    // The shot went back to its pool.
    ASSERT_TRUE(shot);
    // Returning switches the instance off without destroying it, which is why the reference still
    // resolves.
    EXPECT_FALSE(Pool::IsSpawned(shot.Get()));
    EXPECT_FALSE(shot->ActiveSelf());
}

// The wall carries a probe too, so its empty list means that no damage was sent to it, not that
// nobody was listening.
TEST_F(WeaponKitTest, DirectHitsDamageOnlyTaggedObjectsAndStopThere) {
    WeaponLauncher& gun = Gun(Shell());
    DamageProbe& wall = Target("Wall", Vec3(0, 0, 10), "Untagged");
    DamageProbe& behind = Target("Monster", Vec3(0, 0, 20));
    engine.Step(kFrame);
    gun.Fire();
    Seconds(2);
    EXPECT_TRUE(wall.packages.empty());
    EXPECT_TRUE(behind.packages.empty());
}

TEST_F(WeaponKitTest, ShotsPassThroughTheirOwnVehicle) {
    SceneObject& truck = GetScene().CreateObject("Truck");
    SceneObject& bonnet = GetScene().CreateObject("Bonnet", &truck);
    bonnet.SetPosition(Vec3(0, 0, 2));
    // A depth of 1 around z 2 fills z 1.5 to 2.5 across the firing line, so a shot that did not
    // ignore its own vehicle would end here.
    bonnet.AddComponent<BoxCollider>().size = Vec3(2, 1, 1);
    WeaponLauncher& gun = Gun(Shell(), &truck);
    DamageProbe& target = Target("Player", Vec3(0, 0, 15), "Player");
    engine.Step(kFrame);
    gun.Fire();
    Seconds(1);
    EXPECT_EQ(target.packages.size(), 1u);
}

// The assist bends a shot onto the nearest tagged body inside its narrow cone and reach, and
// leaves every other shot on the muzzle's line.
TEST_F(WeaponKitTest, TheAimAssistTakesTheNearestTaggedBodyInItsCone) {
    struct Case {
        const char* what;
        Vec3 monster;  // where the tagged body stands
        const char* tag;
        bool assisted;  // the shot leaves toward the body
    };
    // With the gun at the origin, the first body is about 4.9 degrees off the line and the second
    // about 17.7. The third is nearly on the line but 90 m away against a range of 70. The last
    // repeats the first position, so only its tag can make the difference.
    const Case cases[] = {
        {"low, a little off the line", {1.5f, -1.5f, 25}, "Enemy", true},
        {"outside the cone", {8, 0, 25}, "Enemy", false},
        {"beyond the reach", {0, -2, 90}, "Enemy", false},
        {"behind the gun", {0, 0, -20}, "Enemy", false},
        {"not tagged", {1.5f, -1.5f, 25}, "Untagged", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& shell = Shell();
        WeaponLauncher& gun = Gun(shell);
        gun.aimAssistTag = "Enemy";
        gun.aimAssistAngle = 10;
        gun.aimAssistRange = 70;
        DamageProbe& near = Target("Monster", c.monster, c.tag);
        engine.Step(kFrame);
        EXPECT_EQ(gun.AssistedAimPoint().has_value(), c.assisted);
        ASSERT_TRUE(gun.Fire());
        const Vec3 heading = gun.LastShot()->Forward();
        if (c.assisted) {
            // A dot product above 0.9999 means within about 0.8 degrees. An unassisted shot would
            // be 4.9 degrees off, giving about 0.9964, and would fail.
            EXPECT_GT(Dot(heading, Normalized(c.monster)), 0.9999f);
            Seconds(1.5f);
            EXPECT_EQ(near.packages.size(), 1u);
        } else {
            EXPECT_GT(Dot(heading, Vec3(0, 0, 1)), 0.9999f);
        }
        // The cases share one scene, so each removes its objects; the first case's monster would
        // otherwise still be in the cone when the next gun looks for a target.
        for (SceneObject* o : {&gun.Object(), &near.Object(), &shell}) GetScene().Destroy(*o);
        Seconds(2);
    }

    // Of two in the cone the nearer one, found by its collider's centre.
    SceneObject& shell = Shell();
    WeaponLauncher& gun = Gun(shell);
    gun.aimAssistTag = "Enemy";
    // Created first and exactly on the line, so choosing by creation order or by smallest angle
    // alone would not clearly favour the closer body.
    Target("Far", Vec3(0, 0, 40));
    DamageProbe& close = Target("Close", Vec3(0, -1, 20));
    // The offset lifts the collider's centre from (0, -1, 20) to (0, 0, 20), the point expected
    // below; the object's own position would be 1 m off.
    close.Object().GetComponent<BoxCollider>()->center = Vec3(0, 1, 0);
    engine.Step(kFrame);
    ASSERT_TRUE(gun.AssistedAimPoint().has_value());
    EXPECT_LT(Distance(*gun.AssistedAimPoint(), Vec3(0, 0, 20)), 1e-4f);
}

TEST_F(WeaponKitTest, HomingShotsFindATargetOffTheirLine) {
    struct Case {
        bool homing;
        std::size_t packages;
    };
    for (const Case c : {Case{false, 0}, Case{true, 1}}) {
        SCOPED_TRACE(c.homing ? "homing" : "straight");
        // A new scene leaves the previous case's gun and target behind, and the helpers build in
        // the new one.
        engine.NewScene("Homing");
        WeaponLauncher& gun = Gun(Shell());
        // About 25.6 degrees off the line. The box spans x 11 to 13, so a straight shot along x 0
        // passes far beside it.
        DamageProbe& target = Target("Monster", Vec3(12, 0, 25));
        gun.homing = c.homing;
        // Set in both cases, so the homing flag alone decides the outcome.
        gun.target = Ref<SceneObject>(&target.Object());
        engine.Step(kFrame);
        gun.Fire();
        Seconds(3);
        EXPECT_EQ(target.packages.size(), c.packages);
    }
}

// Launcher values replace the shell's own: speed 50 becomes 100 and damage 12 becomes 7.
TEST_F(WeaponKitTest, ProjectileTagSpeedAndDamageComeFromTheLauncher) {
    WeaponLauncher& gun = Gun(Shell(12));
    gun.projectileTag = "EnemyBullet";
    gun.projectileSpeed = 100;
    gun.damage = 7;
    DamageProbe& target = Target("Player", Vec3(0, 0, 30), "Player");
    engine.Step(kFrame);
    ASSERT_TRUE(gun.Fire());
    SceneObject* shot = gun.LastShot().Get();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->Tag(), "EnemyBullet");
    EXPECT_EQ(shot->GetComponent<Projectile>()->speed, 100);
    Seconds(0.4f);  // 30 m at 100 m/s
    // Also proves the speed: the near face at 29 m takes 0.29 s at 100 m/s, but 0.58 s at the
    // shell's 50, which is longer than the wait.
    ASSERT_EQ(target.packages.size(), 1u);
    EXPECT_EQ(target.packages[0].Damage, 7);
    // The pool was made on first use and keeps the instance for the next shot.
    ObjectPool* pool = ObjectPool::Find("WeaponProjectiles");
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->CountAll(), 1);
}

TEST_F(WeaponKitTest, ABodyOnTheShotTouchesWhatItHits) {
    // An enemy shot with a kinematic body: the truck it hits feels one contact and one package.
    SceneObject& shell = Shell(5);
    auto& body = shell.AddComponent<Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    shell.AddComponent<SphereCollider>().radius = 0.2f;
    WeaponLauncher& gun = Gun(shell);
    // Must equal ContactProbe's default tag, or the contact count below would stay at 0.
    gun.projectileTag = "EnemyBullet";
    DamageProbe& truck = Target("PlayerTruck", Vec3(0, 0, 12), "Player", true);
    auto& contact = truck.Object().AddComponent<ContactProbe>();
    engine.Step(kFrame);
    ASSERT_TRUE(gun.Fire());
    Seconds(1);
    // The shot is both a projectile and a physics body, yet the hit must be paid out once.
    EXPECT_EQ(truck.packages.size(), 1u);
    EXPECT_EQ(contact.contacts, 1);
}

TEST_F(WeaponKitTest, LaunchersSharingAPoolDoNotPassOnTheirSettings) {
    SceneObject& shell = Shell(12);
    WeaponLauncher& enemy = Gun(shell);
    enemy.projectileTag = "EnemyBullet";
    enemy.damage = 3;
    enemy.homing = true;
    WeaponLauncher& player = Gun(shell);
    engine.Step(kFrame);
    ASSERT_TRUE(enemy.Fire());
    Seconds(4);  // back in the pool
    ASSERT_TRUE(player.Fire());
    SceneObject* shot = player.LastShot().Get();
    ASSERT_NE(shot, nullptr);
    // Without this the checks below would prove nothing, because a fresh copy would carry the
    // shell's values anyway.
    EXPECT_EQ(shot, enemy.LastShot().Get());  // the same pooled instance
    EXPECT_EQ(shot->Tag(), "Untagged");
    EXPECT_EQ(shot->GetComponent<Projectile>()->damage, 12);
    EXPECT_FALSE(shot->GetComponent<Projectile>()->homing);
}

TEST_F(WeaponKitTest, ShotThatMissesComesBackAfterItsLifetime) {
    SceneObject& shell = Shell();
    // Set on the template before the first shot, so the pooled copy carries it.
    shell.GetComponent<Projectile>()->lifetime = 1;
    WeaponLauncher& gun = Gun(shell);
    engine.Step(kFrame);
    gun.Fire();
    const Ref<SceneObject> shot = gun.LastShot();
    Seconds(0.9f);
    // The two waits bracket the 1 s lifetime: still out at 0.9 s, back at 1.1 s.
    EXPECT_TRUE(Pool::IsSpawned(shot.Get()));
    Seconds(0.2f);
    EXPECT_FALSE(Pool::IsSpawned(shot.Get()));
}

TEST_F(WeaponKitTest, ExplosionDamagesWhatIsInItsRadiusWithFalloff) {
    // Untagged yet expected to be hurt, because a blast, unlike a direct hit, does not choose by
    // tag. The body lets the push be measured.
    DamageProbe& near = Target("Near", Vec3(2, 0, 0), "Untagged", true);
    DamageProbe& far = Target("Far", Vec3(0, 0, -7.5f));
    // Its near face is at z 11, past the radius of 10.
    DamageProbe& outside = Target("Outside", Vec3(0, 0, 12));
    // Two colliders on one object still make one package.
    SceneObject& part = GetScene().CreateObject("Arm", &far.Object());
    part.AddComponent<SphereCollider>().radius = 0.5f;
    SceneObject& owner = GetScene().CreateObject("Shooter");

    SceneObject& blast = GetScene().CreateObject("Blast");
    auto& e = blast.AddComponent<Explosion>();
    e.radius = 10;
    e.damage = 100;
    e.falloff = 1;
    e.force = 50;
    engine.Step(kFrame);
    e.Explode(Ref<SceneObject>(&owner));
    e.Explode(Ref<SceneObject>(&owner));  // once per switch-on

    ASSERT_EQ(near.packages.size(), 1u);
    ASSERT_EQ(far.packages.size(), 1u);
    EXPECT_TRUE(outside.packages.empty());
    // Distance counts to the centre: 100 * (1 - 2/10) = 80, and for Far 100 * (1 - 7.5/10) = 25.
    // Measured to Near's face at 1 m it would be 90.
    EXPECT_EQ(near.packages[0].Damage, 80);
    EXPECT_EQ(far.packages[0].Damage, 25);
    EXPECT_EQ(near.packages[0].Owner.Get(), &owner);
    Seconds(0.1f);
    // The blast is at the origin and Near stands at x 2, so the push away from it is along +x.
    EXPECT_GT(near.Object().GetComponent<Rigidbody>()->Velocity().x, 0.5f);
    // The blast goes away after its lifetime.
    Seconds(2.1f);
    EXPECT_EQ(GetScene().Find("Blast"), nullptr);
}

TEST_F(WeaponKitTest, FalloffShapesTheAmount) {
    // Not attached to an object: DamageAt works from radius, damage and falloff alone.
    Explosion e;
    e.radius = 10;
    e.damage = 100;
    struct Case {
        float falloff, distance;
        int expected;
    };
    // The amounts follow damage * (1 - distance/radius)^falloff. At 5 of 10 m, falloff 1 gives 50
    // and falloff 2 gives 25; falloff 0 keeps the full 100 up to the edge, and beyond the radius
    // the result is 0.
    for (const Case c :
         {Case{1, 0, 100}, Case{1, 5, 50}, Case{2, 5, 25}, Case{0, 9.9f, 100}, Case{1, 10.5f, 0}}) {
        e.falloff = c.falloff;
        EXPECT_EQ(e.DamageAt(c.distance), c.expected) << c.falloff << " at " << c.distance;
    }
}

TEST_F(WeaponKitTest, ShotWithAnExplosionHurtsItsTargetAndItsNeighbours) {
    SceneObject& shell = Shell(10);
    SceneObject& blast = GetScene().CreateObject("ShellBlast");
    // Switched off like the shell, since it serves as a template for the blast at the point of
    // impact.
    blast.SetActive(false);
    auto& e = blast.AddComponent<Explosion>();
    e.radius = 6;
    e.damage = 40;
    shell.GetComponent<Projectile>()->explosion = Ref<SceneObject>(&blast);
    SceneObject& truck = GetScene().CreateObject("Truck");
    WeaponLauncher& gun = Gun(shell, &truck);
    DamageProbe& target = Target("Monster", Vec3(0, 0, 20));
    DamageProbe& neighbour = Target("Crate", Vec3(3, 0, 19), "Untagged");
    engine.Step(kFrame);
    gun.Fire();
    Seconds(1);
    ASSERT_EQ(target.packages.size(), 2u);  // the hit, then the blast
    EXPECT_EQ(target.packages[0].Damage, 10);
    ASSERT_EQ(neighbour.packages.size(), 1u);
    // The owner travels from the launcher through the shot into its blast.
    EXPECT_EQ(neighbour.packages[0].Owner.Get(), &truck);
    // The crate is untagged and off the line, so only the blast can reach it. Lying strictly
    // between 0 and 40 shows that distance reduced the amount.
    EXPECT_GT(neighbour.packages[0].Damage, 0);
    EXPECT_LT(neighbour.packages[0].Damage, 40);
}

}  // namespace
