// The monsters and the gunner truck as the shipped gameplay scene places them.
#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/core/Scene.h"
#include "engine/data/SceneManager.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/minimap/MinimapMarker.h"
#include "engine/minimap/MinimapView.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/pool/Pool.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/PanelGroup.h"
#include "engine/weapons/Projectile.h"
#include "engine/weapons/WeaponLauncher.h"
#include "game/combat/Bullet.h"
#include "game/combat/aimNshoot.h"
#include "game/enemies/BaseBehaviour.h"
#include "game/enemies/CombatFeedback.h"
#include "game/enemies/EnemyShootManager.h"
#include "game/enemies/FieldOfView.h"
#include "game/enemies/ShootingBehaviour.h"
#include "game/framework/GameManager.h"
#include "game/framework/Orvan_GameController.h"
#include "game/player/Health.h"
#include "game/player/HealthManager.h"
#include "tests/game/framework/TestSupport.h"

using namespace engine;

namespace {

// Fifty steps make one second, so a limit of 500 steps is 10 seconds and one of 25 is half a
// second.
constexpr float kFrame = 1.0f / 50.0f;

class ShippedEnemies : public gametest::GameStateTest {
protected:
    void Start(int level) {
        mEngine = std::make_unique<Engine>();
        Orvan::GameManager::Instance().CurrentLevel = level;
        auto scene = SceneManager::ReadSceneFile(SceneManager::ScenePath("GamePlay"));
        ASSERT_TRUE(scene.Ok()) << scene.Error();
        mEngine->SetActiveScene(std::move(scene.Value()));
        mEngine->Step(kFrame);
        SceneObject* object = S().FindWithTag("GameController");
        ASSERT_NE(object, nullptr);
        object->GetComponent<Orvan_GameController>()->CloseObjective();
        mEngine->Step(kFrame);
    }
    void TearDown() override {
        mEngine.reset();
        GameStateTest::TearDown();
    }
    Scene& S() { return mEngine->ActiveScene(); }
    template <class F>
    int StepUntil(F done, int maxSteps) {
        for (int i = 0; i < maxSteps; ++i) {
            if (done()) return i;
            mEngine->Step(kFrame);
        }
        return maxSteps;
    }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& line : mLog.Texts(LogLevel::Info)) n += line == text ? 1 : 0;
        return n;
    }
    /// A stand-in for the player's robot: a body on the player's layer with the damage receiver.
    SceneObject& StandIn(const Vec3& at) {
        SceneObject& o = S().CreateObject("StandIn");
        o.SetLayer(9);
        o.SetTag("Player");
        o.SetPosition(at);
        auto& capsule = o.AddComponent<CapsuleCollider>();
        capsule.center = {0, 1, 0};
        capsule.height = 2;
        o.AddComponent<Rigidbody>().isKinematic = true;
        o.AddComponent<Health>();
        return o;
    }

    /// The level's car instead of its robot, standing on the ground at `from` + `offset`, its
    /// length along z.
    SceneObject& CarOnTheGround(const Vec3& from, const Vec3& offset) {
        SceneObject* robot = S().FindWithTag("Player");
        EXPECT_NE(robot, nullptr);
        const float ground = robot->Position().y;
        robot->SetActive(false);
        SceneObject* car = S().FindIncludingInactive("MonsterTruck0");
        EXPECT_NE(car, nullptr);
        car->SetPosition(Vec3(from.x + offset.x, ground + 1, from.z + offset.z));
        car->SetRotation(Quat(1, 0, 0, 0));  // facing +z, whichever way the level starts
        car->SetActive(true);
        mEngine->StepSeconds(1, kFrame);  // settled on its wheels
        return *car;
    }

    std::unique_ptr<Engine> mEngine;
};

TEST_F(ShippedEnemies, TheBridgeMonsterChasesAlongTheMeshStrikesThePlayerAndDiesOnce) {
    Start(1);
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
    SceneObject* object = S().Find("Level1/BridgeMonster");
    ASSERT_NE(object, nullptr);
    auto* monster = object->GetComponent<BaseBehaviour>();
    ASSERT_NE(monster, nullptr);
    EXPECT_EQ(monster->HitBoxDamageCache.size(), 2u);
    ASSERT_NE(monster->FG.Get(), nullptr);
    // Twelve units away along z, far enough that the monster has to walk before it can strike.
    SceneObject& player = StandIn(object->Position() + Vec3(0, 0, 12));
    const Vec3 from = object->Position();

    ASSERT_LT(StepUntil([&] { return monster->AttackState == State::Chase; }, 500), 500);
    EXPECT_EQ(monster->View->Target.Get(), &player);
    ASSERT_TRUE(monster->Agent->IsOnNavMesh());
    ASSERT_LT(StepUntil([&] { return monster->AttackState == State::Attack; }, 1500), 1500);
    // More than 8 of the 12 units must have been covered by the monster itself.
    EXPECT_GT(Distance(object->Position(), from), 8);
    ASSERT_LT(StepUntil([&] { return HealthManager::CurrentHealth < 100; }, 1000), 1000);
    EXPECT_GE(Count("RecieveDamage of Player is called"), 1);

    // Read just before the kill, so the check below does not depend on how many objectives the
    // level starts with.
    const int open = Orvan::GameManager::Instance().Objectives;
    // Together 120 damage through two different messages: a monster with 100 health has 40 left
    // after the first and dies of the second.
    object->SendMessage("RecieveDamage", 60.0f);
    object->SendMessage("ApplyDamage", 60.0f);
    ASSERT_LT(StepUntil([&] { return monster->isDead; }, 100), 100);
    // A further second of steps, in which a second death would lower the counter again or repeat
    // the line.
    mEngine->StepSeconds(1, kFrame);
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, open - 1);
    EXPECT_EQ(Count("Task Completed"), 1);
}

// The shipped swings open with a wind-up: a player who steps back out of reach as it begins
// is not hit; one who stands still is.
TEST_F(ShippedEnemies, StepBackDuringTheWindUpAndTheBlowMisses) {
    for (const bool stepBack : {false, true}) {
        SCOPED_TRACE(stepBack ? "steps back" : "stands still");
        Start(1);
        SceneObject* object = S().Find("Level1/BridgeMonster");
        ASSERT_NE(object, nullptr);
        auto* monster = object->GetComponent<BaseBehaviour>();
        ASSERT_NE(monster, nullptr);
        SceneObject& player = StandIn(object->Position() + Vec3(0, 0, 10));
        const auto swinging = [&] {
            return monster->Anim->CurrentStateName().starts_with("Attack");
        };
        ASSERT_LT(StepUntil(swinging, 2500), 2500);
        const float before = HealthManager::CurrentHealth;
        // A jog of 4.5 m/s straight away from the monster for a third of a second.
        const Vec3 away = Normalized(Vec3(player.Position().x - object->Position().x, 0,
                                          player.Position().z - object->Position().z));
        int frames = 0;
        const auto swingOver = [&] {
            if (stepBack && frames++ < 17)
                player.SetPosition(player.Position() + away * 4.5f * kFrame);
            return !swinging();
        };
        ASSERT_LT(StepUntil(swingOver, 200), 200);
        if (stepBack)
            EXPECT_EQ(HealthManager::CurrentHealth, before);
        else
            EXPECT_LT(HealthManager::CurrentHealth, before);
        mEngine.reset();
    }
}

// Once the player has fallen the monster holds its blows, and the level stays over.
TEST_F(ShippedEnemies, NoBlowLandsAfterThePlayerHasFallen) {
    Start(1);
    SceneObject* object = S().Find("Level1/BridgeMonster");
    ASSERT_NE(object, nullptr);
    auto* monster = object->GetComponent<BaseBehaviour>();
    ASSERT_NE(monster, nullptr);
    StandIn(object->Position() + Vec3(0, 0, 8));
    HealthManager::CurrentHealth = 5;
    ASSERT_LT(StepUntil([&] { return HealthManager::CurrentHealth <= 0; }, 2500), 2500);
    const float fallen = HealthManager::CurrentHealth;
    mLog.Clear();
    mEngine->StepSeconds(8, kFrame);
    EXPECT_EQ(HealthManager::CurrentHealth, fallen);
    EXPECT_EQ(Count("Damage10") + Count("Damage15"), 0);
    EXPECT_EQ(Count("RecieveDamage of Player is called"), 0);
    auto* game = S().FindWithTag("GameController")->GetComponent<Orvan_GameController>();
    EXPECT_TRUE(game->LevelEnded());
}

TEST_F(ShippedEnemies, ARobotBulletPassesALiveHitBoxAndHurtsTheAttackingMonster) {
    Start(1);
    SceneObject* object = S().Find("Level1/BridgeMonster");
    ASSERT_NE(object, nullptr);
    auto* monster = object->GetComponent<BaseBehaviour>();
    ASSERT_NE(monster, nullptr);
    // Bullet, mask, damage and force are read from the scene's own shooter, so the shot below
    // matches the robot's settings.
    const aimNshoot* aim = aimNshoot::Instance.Get();
    ASSERT_NE(aim, nullptr);
    ASSERT_NE(aim->_shoot.Bullet.Get(), nullptr);
    StandIn(object->Position() + Vec3(0, 0, 12));

    // Wait for a swing: one of its hit boxes switched on.
    Collider* live = nullptr;
    // Stores the enabled hit box in `live`, which ends the wait. If two are on in the same step,
    // the later one in the list is kept.
    const auto swinging = [&] {
        for (const auto& box : monster->HitBox)
            if (box && box->IsEnabled()) live = box.Get();
        return live != nullptr;
    };
    ASSERT_LT(StepUntil(swinging, 2500), 2500);
    ASSERT_EQ(monster->AttackState, State::Attack);
    EXPECT_EQ(live->Object().Layer(), Layers::NameToLayer("EnemyHitBox"));

    // A shot from the side of the live hit box, through its inner end into the body: the
    // player's stand-in stands further out in front, clear of the line.
    const Vec3 box = live->Object().Position();
    // The sign of the dot product tells on which side of the monster the hit box lies. With
    // Right() at (1, 0, 0) and the box 0.8 to the left, the product is -0.8, so `side` is (-1, 0,
    // 0) and the shot flies along (1, 0, 0).
    const Vec3 side =
        object->Right() * (Dot(box - object->Position(), object->Right()) < 0 ? -1.0f : 1.0f);
    const Vec3 along = -side;
    // The start is 3 units out to that side at the height of the hit box, and 0.35 in front of the
    // monster's centre.
    const Vec3 from = Vec3(object->Position().x, box.y, object->Position().z) +
                      object->Forward() * 0.35f + side * 3.0f;
    // Proves the geometry before the shot: along this line the live hit box comes first and the
    // monster's body second. Without it, a bullet that missed the hit box altogether could also
    // pass the test.
    const auto hits = Physics::RaycastAll(from, along, 10, kAllLayers);
    ASSERT_GE(hits.size(), 2u);
    ASSERT_EQ(hits[0].collider.Get(), live) << hits[0].collider->Object().Path();
    ASSERT_EQ(&hits[1].collider->Object(), object) << hits[1].collider->Object().Path();

    const float health = monster->Health;
    SceneObject* shot =
        Pool::Spawn(aimNshoot::kPoolName, aim->_shoot.Bullet.Get(), from, LookRotation(along));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->Layer(), Layers::NameToLayer("PlayerBullet"));
    auto* bullet = shot->GetComponent<Bullet>();
    ASSERT_NE(bullet, nullptr);
    // The test spawns the bullet itself instead of letting the robot fire, so it has to fill in
    // these values and the push that follows.
    bullet->TargetLayer = aim->_shoot.Mask;
    bullet->DamageAmount = aim->_shoot.DamageAmount;
    shot->GetComponent<Rigidbody>()->AddForce(shot->Forward() * aim->_shoot.BulletShootForce);
    // Up to the step of the hit the swing goes on (the hit itself ends it).
    bool swung = true;
    // A bullet that is no longer spawned has ended its flight. That is tested first, so the hit
    // box is not sampled on the step of the hit, when the swing may already be over.
    const auto back = [&] {
        if (!Pool::IsSpawned(shot)) return true;
        swung = swung && live->IsEnabled();
        return false;
    };
    ASSERT_LT(StepUntil(back, 25), 25);
    EXPECT_TRUE(swung) << "the swing ended before the shot arrived";
    // "RecieveDamage" and "ApplyDamage" of the shipped robot's 20 each.
    EXPECT_EQ(monster->Health, health - 2 * aim->_shoot.DamageAmount);
    EXPECT_EQ(Count("Receive Damage Called     20"), 2);

    // On their own layer the hit boxes still strike the player.
    ASSERT_LT(StepUntil([&] { return HealthManager::CurrentHealth < 100; }, 1000), 1000);
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
}

TEST_F(ShippedEnemies, TheGunnerTruckShootsAtThePlayerAndFallsToWeaponKitShells) {
    Start(2);
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
    SceneObject* object = S().Find("Level2/GunnerTruck");
    ASSERT_NE(object, nullptr);
    auto* truck = object->GetComponent<EnemyShootManager>();
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(truck->weaponLauncher.Get(), nullptr);
    ASSERT_NE(truck->EnemyHealth.Get(), nullptr);
    ASSERT_NE(truck->hideItem.Get(), nullptr);
    EXPECT_EQ(truck->Detector->Layer(), EnemyShootManager::kDetectorLayer);

    // Inside its range it turns to the player's body of the level and fires enemy shells.
    SceneObject* player = S().FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    player->SetPosition(object->Position() + Vec3(0, 0, -20));
    // Half a second, or 25 steps, in which the truck has to find the player, turn and fire at
    // least once.
    mEngine->StepSeconds(0.5, kFrame);
    ASSERT_NE(truck->player.Get(), nullptr);
    // The truck may hold the tagged object itself or an aim point below it; both count as the
    // player.
    EXPECT_TRUE(truck->player.Get() == player || truck->player->IsChildOf(*player))
        << truck->player->Name();
    EXPECT_GE(truck->weaponLauncher->ShotsFired(), 1);
    EXPECT_EQ(truck->weaponLauncher->LastShot()->Tag(), "EnemyBullet");

    // The car's gun: a weapon-kit launcher a little way off, aimed at the truck.
    SceneObject& shell = S().CreateObject("CarShell");
    shell.SetActive(false);
    // This amount does not decide how many shells are needed, because the truck takes its own
    // fixed damage from a hit.
    shell.AddComponent<Projectile>().damage = 10;
    SceneObject& gun = S().CreateObject("CarGun");
    // The truck turns about its gun; its body lies below.
    const Vec3 body = object->Position() + Vec3(0, -1.1f, 0);
    // Off along x, while the player stands along -z, so the two lines of fire do not overlap.
    gun.SetPosition(body + Vec3(12, 0, 0));
    gun.LookAt(body);
    auto& launcher = gun.AddComponent<WeaponLauncher>();
    launcher.projectile = &shell;
    launcher.fireInterval = 0.2f;
    const int open = Orvan::GameManager::Instance().Objectives;
    ASSERT_LT(StepUntil(
                  [&] {
                      // Fire() is requested on each step, but the launcher's interval of 0.2
                      // seconds allows about one shot in ten steps.
                      launcher.Fire();
                      return truck->isPlayerDead;
                  },
                  500),
              500);
    // The digit belongs to the line for ApplyDamage carrying a damage package and is not a running
    // count. Four such hits therefore log the same text four times.
    EXPECT_EQ(Count("Enemy Mosnter Truck Damage Called4"), 4);
    EXPECT_EQ(truck->EnemyHealth->FillAmount(), 0);
    EXPECT_FALSE(truck->hideItem->IsShown());
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, open - 1);
    // The truck is removed two seconds after its destruction, so 2.1 seconds is just past that
    // moment.
    mEngine->StepSeconds(2.1, kFrame);
    EXPECT_EQ(S().Find("Level2/GunnerTruck"), nullptr);
    EXPECT_EQ(Count("Task Completed"), 1);
}

TEST_F(ShippedEnemies, TheLastStandHoldsOneRangedMonsterOnItsOwnMesh) {
    Start(4);
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
    SceneObject* object = S().Find("Level4/Spitter");
    ASSERT_NE(object, nullptr);
    auto* monster = object->GetComponent<ShootingBehaviour>();
    ASSERT_NE(monster, nullptr);
    EXPECT_NE(monster->Bullet.Get(), nullptr);
    EXPECT_NE(monster->LookObject.Get(), nullptr);
    // Gives the agent 25 steps before its place on the mesh is checked.
    mEngine->StepSeconds(0.5, kFrame);
    EXPECT_TRUE(monster->Agent->IsOnNavMesh());
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, 2);
}

// Enemy fire shows where it comes from: the spitter's hand and the gunner truck's gun flash
// at each shot.
TEST_F(ShippedEnemies, RangedMonstersAndTrucksFlashWhenTheyFire) {
    Start(4);
    SceneObject* object = S().Find("Level4/Spitter");
    ASSERT_NE(object, nullptr);
    auto* spitter = object->GetComponent<ShootingBehaviour>();
    ASSERT_NE(spitter, nullptr);
    ASSERT_NE(spitter->MuzzleFlash.Get(), nullptr);
    EXPECT_FALSE(spitter->Clip.Empty());
    ASSERT_NE(spitter->Source.Get(), nullptr);
    StandIn(object->Position() + object->Forward() * 8.0f);
    ASSERT_LT(StepUntil([&] { return spitter->MuzzleFlash->EmittedCount() > 0; }, 1500), 1500);

    mEngine.reset();
    Start(2);
    SceneObject* truck = S().Find("Level2/GunnerTruck");
    ASSERT_NE(truck, nullptr);
    auto* gun = truck->GetComponent<EnemyShootManager>()->weaponLauncher.Get();
    ASSERT_NE(gun, nullptr);
    EXPECT_FALSE(gun->fireSound.Empty());
    ASSERT_NE(gun->muzzleEffect.Get(), nullptr);
    auto* flash = gun->muzzleEffect->GetComponent<ParticleEffect>();
    ASSERT_NE(flash, nullptr);
    SceneObject* player = S().FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    player->SetPosition(truck->Position() + Vec3(0, 0, -20));
    ASSERT_LT(StepUntil([&] { return gun->ShotsFired() > 0; }, 500), 500);
    EXPECT_GT(flash->EmittedCount(), 0u);
}

// Every hit shows on the HUD: the marker at the centre after a hit on a monster, the monster's
// bar over its head at its health, and the red edge when the player is hurt, with the camera
// back where it was once the shake is over.
TEST_F(ShippedEnemies, HitsShowAMarkerTheMonstersBarAndTheDamageFlash) {
    Start(1);
    auto* feedback = S().FindComponent<CombatFeedback>();
    ASSERT_NE(feedback, nullptr);
    ASSERT_EQ(feedback->Bars().size(), static_cast<std::size_t>(feedback->bars));
    SceneObject* object = S().Find("Level1/BridgeMonster");
    ASSERT_NE(object, nullptr);
    auto* monster = object->GetComponent<BaseBehaviour>();
    Camera* camera = Camera::Current();
    ASSERT_NE(camera, nullptr);
    const auto barsShown = [&] {
        int n = 0;
        for (const auto& bar : feedback->Bars()) n += bar->ActiveSelf() ? 1 : 0;
        return n;
    };

    // A monster ahead of the robot, in the camera's view, shows its bar; hurt, the bar shows
    // what is left.
    SceneObject* robot = S().FindWithTag("Player");
    ASSERT_NE(robot, nullptr);
    const Vec3 ahead = camera->Object().Forward();
    object->SetPosition(robot->Position() + Normalized(Vec3(ahead.x, 0, ahead.z)) * 12.0f);
    const auto inView = [&](int frames) { mEngine->StepFrames(frames, kFrame); };
    inView(10);
    EXPECT_EQ(barsShown(), 1);
    EXPECT_EQ(feedback->HitMarkerLeft(), 0);
    // The bar stands over the monster on the screen's side the monster is on, as drawn.
    const Vec3 right = camera->Object().Right();
    const Vec3 front = object->Position();
    for (const float side : {-1.0f, 1.0f}) {
        object->SetPosition(front + Normalized(Vec3(right.x, 0, right.z)) * (3.0f * side));
        inView(2);
        ASSERT_EQ(barsShown(), 1);
        const float x = feedback->Bars()[0]->GetComponent<LayoutRect>()->anchorMin.x;
        EXPECT_EQ(x > 0.5f, side > 0) << "a monster to the " << (side > 0 ? "right" : "left")
                                      << " has its bar at " << x << " of the screen's width";
    }
    object->SetPosition(front);
    inView(2);
    object->SendMessage("RecieveDamage", 40.0f);
    inView(1);
    EXPECT_GT(feedback->HitMarkerLeft(), 0);
    EXPECT_EQ(feedback->hitMarker->alpha, 1);
    inView(25);
    EXPECT_EQ(feedback->hitMarker->alpha, 0);
    const auto* fill = feedback->Bars()[0]->GetComponentsInChildren<Image>().back();
    EXPECT_NEAR(fill->FillAmount(), 0.6f, 1e-3);
    // Dead, its bar goes.
    object->SendMessage("RecieveDamage", 80.0f);
    ASSERT_LT(StepUntil([&] { return monster->isDead; }, 50), 50);
    inView(1);
    EXPECT_EQ(barsShown(), 0);
    // Its body goes when the second stage of its death has played.
    mEngine->StepSeconds(monster->DelayTime + 0.2, kFrame);
    EXPECT_FALSE(object->ActiveSelf());

    // The player hurt: the edges flash and fade; the camera comes back to rest.
    mEngine->StepSeconds(1, kFrame);
    camera = Camera::Current();
    const Vec3 rest = camera->Object().Position();
    EXPECT_EQ(feedback->damageFlash->alpha, 0);
    ASSERT_TRUE(HealthManager::ReduceInstanceHealth(5));
    mEngine->Step(kFrame);
    EXPECT_GT(feedback->damageFlash->alpha, 0.6f);
    EXPECT_GT(Distance(camera->Object().Position(), rest), 1e-3f);
    mEngine->StepSeconds(1, kFrame);
    EXPECT_EQ(feedback->damageFlash->alpha, 0);
    EXPECT_LT(Distance(camera->Object().Position(), rest), 1e-3f);
}

// The levels that take the minimap away hide it; the others show it.
TEST_F(ShippedEnemies, TheMinimapIsHiddenWhereTheLevelTakesItAway) {
    for (const int level : {1, 3, 5, 9}) {
        SCOPED_TRACE(level);
        Start(level);
        mEngine->StepSeconds(0.5, kFrame);
        EXPECT_EQ(MinimapView::Shown(), level == 1);
        mEngine.reset();
    }
}

// A destroyed truck bursts into flame and throws debris.
TEST_F(ShippedEnemies, ADestroyedTruckExplodesWithDebris) {
    Start(2);
    SceneObject* object = S().Find("Level2/GunnerTruck");
    ASSERT_NE(object, nullptr);
    auto* truck = object->GetComponent<EnemyShootManager>();
    ASSERT_NE(truck->DestructionParticles.Get(), nullptr);
    std::vector<ParticleEffect*> effects =
        truck->DestructionParticles->Object().GetComponentsInChildren<ParticleEffect>();
    ASSERT_GE(effects.size(), 2u);
    while (!truck->isPlayerDead) object->SendMessage("RecieveDamage", 1.0f);
    for (ParticleEffect* e : effects) EXPECT_TRUE(e->IsEmitting()) << e->Object().Name();
}

// Both kinds of enemy fight the car: the truck's shells reach it on flat ground and cost what an
// enemy bullet costs the player's truck, the monster sees it and its punches hurt the player.
TEST_F(ShippedEnemies, TheGunnerTruckHitsTheCarOnFlatGround) {
    Start(2);
    SceneObject* object = S().Find("Level2/GunnerTruck");
    ASSERT_NE(object, nullptr);
    SceneObject& car = CarOnTheGround(object->Position(), Vec3(0, 0, -25));
    const float before = HealthManager::CurrentHealth;
    mLog.Clear();
    const std::string hit = "player is  hiteed by enemy  bulletShell";
    // Level 2's gunner fires every 3 s.
    ASSERT_LT(StepUntil([&] { return Count(hit) >= 2; }, 500), 500);
    EXPECT_TRUE(car.ActiveInHierarchy());
    // Each shell touching the car costs 5; its weapon-kit package 0.15 more.
    const int touches = Count(hit);
    const int packages = Count("ApplyDamage with 0.1f called of monster teuck");
    EXPECT_GE(packages, 1);
    EXPECT_NEAR(HealthManager::CurrentHealth, before - 5.0f * touches - 0.15f * packages, 1e-3);
}

// The truck's gun hits a monster in front of it at driving distance: its aim assist lowers the
// shells onto the body instead of over it.
TEST_F(ShippedEnemies, TheTrucksShellsHitTheBridgeMonsterAhead) {
    Start(1);
    SceneObject* object = S().Find("Level1/BridgeMonster");
    ASSERT_NE(object, nullptr);
    auto* monster = object->GetComponent<BaseBehaviour>();
    ASSERT_NE(monster, nullptr);
    SceneObject& car = CarOnTheGround(object->Position(), Vec3(0, 0, -30));
    auto* gun = car.GetComponentInChildren<WeaponLauncher>();
    ASSERT_NE(gun, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(gun->Fire());
        mEngine->StepSeconds(0.3, kFrame);
    }
    mEngine->StepSeconds(0.5, kFrame);
    EXPECT_LE(monster->Health, 100 - 3 * gun->damage);
}

TEST_F(ShippedEnemies, TheBridgeMonsterSeesTheCarAndItsPunchesHurtThePlayer) {
    Start(1);
    SceneObject* object = S().Find("Level1/BridgeMonster");
    ASSERT_NE(object, nullptr);
    auto* monster = object->GetComponent<BaseBehaviour>();
    ASSERT_NE(monster, nullptr);
    SceneObject& car = CarOnTheGround(object->Position(), Vec3(12, 0, 0));
    // The car's own object must become the target, while the point looked at is a child of it.
    ASSERT_LT(StepUntil([&] { return monster->View->Target.Get() == &car; }, 500), 500);
    ASSERT_NE(monster->View->LookAt.Get(), nullptr);
    EXPECT_TRUE(monster->View->LookAt->IsChildOf(car));
    // Compared with the value at this moment, so damage from before the monster saw the car does
    // not end the wait.
    const float before = HealthManager::CurrentHealth;
    ASSERT_LT(StepUntil([&] { return HealthManager::CurrentHealth < before; }, 1500), 1500);
    EXPECT_GE(Count("RecieveDamage of Player is called"), 1);
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
}

}  // namespace
