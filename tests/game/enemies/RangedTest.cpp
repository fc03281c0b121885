/*
 * Builds a ranged monster in code and checks how it scatters its aim, what becomes of a projectile
 * it throws and when it drops its target. Thrower() prepares the monster and an inactive
 * projectile template, InstantiateBullet() puts a live copy into the scene, and Rocks() finds that
 * copy. The tests then hold the copy in a Ref, which turns false once the object is destroyed, and
 * step the engine until that happens or a limit is reached.
 */
#include "engine/physics/Rigidbody.h"
#include "game/enemies/BulletAttribute.h"
#include "game/enemies/ShootingBehaviour.h"
#include "tests/game/enemies/EnemyFixture.h"

namespace enemies_test {
namespace {

class RangedTest : public EnemyTest {
protected:
    /// A ranged monster at the origin facing +z, its launch point ahead of it and an inactive
    /// projectile template: a trigger sphere with a free body, a visible first child and an
    /// inactive hit effect.
    ShootingBehaviour& Thrower() {
        return Monster<ShootingBehaviour>(
            "Imp", {0, 0, 0}, [&](ShootingBehaviour& m, SceneObject& o) {
                m.UpdateDelay = 100;
                m.BulletForce = 10;
                SceneObject& launch = S().CreateObject("Hand", &o);
                // With the monster at the origin this puts the launch point at (0, 1, 1). The
                // player, wall and post in the tests below sit at x 0 and y 1 too, so they are
                // straight ahead of it.
                launch.SetLocalPosition({0, 1, 1});
                m.LookObject = &launch;
                SceneObject& bullet = S().CreateObject("Rock");
                bullet.SetActive(false);
                bullet.AddComponent<SphereCollider>().isTrigger = true;
                bullet.GetComponent<SphereCollider>()->radius = 0.2f;
                bullet.AddComponent<Rigidbody>().useGravity = false;
                bullet.AddComponent<BulletAttribute>();
                // The order of creation matters: "Body" becomes child 0 and "Dust" child 1, and
                // the tests read them through Children() by those indices.
                S().CreateObject("Body", &bullet);
                SceneObject& effect = S().CreateObject("Dust", &bullet);
                effect.SetActive(false);
                bullet.GetComponent<BulletAttribute>()->HitEffect = &effect;
                m.Bullet = &bullet;
            });
    }
    /// The live copies of the projectile.
    std::vector<SceneObject*> Rocks() {
        // The search has to leave out the inactive template, since a single throw is expected to
        // give exactly one entry.
        std::vector<SceneObject*> out;
        for (BulletAttribute* b : S().FindComponents<BulletAttribute>())
            out.push_back(&b->Object());
        return out;
    }
};

TEST_F(RangedTest, TheScatterIsOneSidedAlongTheWorldAxes) {
    ShootingBehaviour& m = Thrower();
    const Vec3 target{3, 1, -2};
    m.accuracy = 1;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(m.FindTargetPositionUsingAccuracy(target), target);
    m.accuracy = 0.5f;
    // The bounds below fit an offset of up to (1 - 0.5) * 10 = 5 added to x and y: 3 to 8 and 1 to
    // 6, with z unchanged.
    m.AccuracyRange = 10;
    engine::Random::SetSeed(42);
    // Both start far outside the possible range, so the first point replaces them.
    Vec3 low{100}, high{-100};
    for (int i = 0; i < 2000; ++i) {
        const Vec3 p = m.FindTargetPositionUsingAccuracy(target);
        ASSERT_GE(p.x, 3);
        ASSERT_LE(p.x, 8);
        ASSERT_GE(p.y, 1);
        ASSERT_LE(p.y, 6);
        ASSERT_EQ(p.z, -2);
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    // The range checks in the loop would also pass if the points were bunched together. These four
    // require the draws to come within 0.05 of both ends, which 2000 evenly spread draws over a
    // width of 5 practically guarantee.
    EXPECT_LT(low.x, 3.05f);
    EXPECT_GT(high.x, 7.95f);
    EXPECT_LT(low.y, 1.05f);
    EXPECT_GT(high.y, 5.95f);
    // The same seed draws the same points.
    engine::Random::SetSeed(42);
    const Vec3 first = m.FindTargetPositionUsingAccuracy(target);
    engine::Random::SetSeed(42);
    EXPECT_EQ(m.FindTargetPositionUsingAccuracy(target), first);
}

TEST_F(RangedTest, AThrowHitsThePlayerOnceStopsHidesItsBodyAndGoesTwoSecondsLater) {
    ShootingBehaviour& m = Thrower();
    // Full accuracy takes the scatter out, so the throw goes straight to its aim.
    m.accuracy = 1;
    SceneObject& player = Target("Player", {0, 1, 6});
    SceneObject& aim = S().CreateObject("Aim", &player);
    aim.SetTag("LookAt");
    m.View->Target = &player;
    m.View->LookAt = &aim;
    const State before = m.AttackState;
    m.InstantiateBullet();
    std::vector<SceneObject*> rocks = Rocks();
    ASSERT_EQ(rocks.size(), 1u);
    Ref<SceneObject> rock = rocks[0];
    EXPECT_EQ(rock->GetComponent<BulletAttribute>()->EnemyLayer, 9);
    EXPECT_EQ(rock->GetComponent<BulletAttribute>()->DamageAmount, 50);
    // A reference, so hits that arrive later in the test show up in it as well.
    const auto& received = player.GetComponent<DamageReceiver>()->received;
    StepUntil([&] { return !received.empty(); }, 200);
    EXPECT_EQ(received, std::vector<float>{50});
    EXPECT_EQ(Count("Bullet hit layer 9 And EnemyLayer is 9"), 1);
    ASSERT_TRUE(rock);
    EXPECT_FALSE(rock->Children()[0]->ActiveSelf());
    EXPECT_TRUE(rock->Children()[1]->ActiveSelf());
    EXPECT_EQ(Length(rock->GetComponent<Rigidbody>()->Velocity()), 0);
    // Taken at the step on which the hit was noticed; the tolerance of 0.05 leaves room for whole
    // steps.
    const double hit = Time::Now();
    StepUntil([&] { return !rock; }, 300);
    EXPECT_NEAR(Time::Now() - hit, 2.0, 0.05);
    // The projectile lay at the player for two seconds after the hit and must not have delivered
    // its damage a second time.
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(m.AttackState, before);  // the target remains: no change of state
}

TEST_F(RangedTest, AWallOnAnotherLayerTakesTheProjectileAtOnceWithoutALine) {
    ShootingBehaviour& m = Thrower();
    SceneObject& wall = S().CreateObject("Wall");
    wall.SetPosition({0, 1, 4});
    wall.AddComponent<BoxCollider>().size = {4, 4, 0.5f};
    Steps(1);
    // Drops what the set-up logged, so the empty log at the end speaks for the throw alone.
    log.Clear();
    m.InstantiateBullet();
    Ref<SceneObject> rock = Rocks()[0];
    StepUntil([&] { return !rock; }, 200);
    // Less than a second rules out both the two-second stay after a hit on layer 9 and the
    // ten-second lifetime.
    EXPECT_LT(Time::Now(), 1.0);
    EXPECT_TRUE(log.Entries().empty()) << testing::PrintToString(log.Texts());
}

TEST_F(RangedTest, AProjectileThatTouchesNothingIsGoneTenSecondsAfterItWasMade) {
    ShootingBehaviour& m = Thrower();
    m.InstantiateBullet();
    Ref<SceneObject> rock = Rocks()[0];
    const double made = Time::Now();
    StepUntil([&] { return !rock; }, 700);
    EXPECT_NEAR(Time::Now() - made, 10.0, 0.05);
}

TEST_F(RangedTest, AHitWithoutAReceiverIsAnEngineErrorAndTheProjectileStillLingers) {
    ShootingBehaviour& m = Thrower();
    SceneObject& post = S().CreateObject("Post");
    post.SetLayer(kPlayerLayer);
    post.SetPosition({0, 1, 5});
    post.AddComponent<SphereCollider>();
    m.InstantiateBullet();
    Ref<SceneObject> rock = Rocks()[0];
    StepUntil([&] { return Count("Bullet hit layer 9 And EnemyLayer is 9") > 0; }, 200);
    // The comparison covers the full list of errors, so a second one would fail it as well.
    EXPECT_EQ(log.Texts(LogLevel::Error), Lines{"SendMessage RecieveDamage has no receiver!"});
    ASSERT_TRUE(rock);
    EXPECT_FALSE(rock->Children()[0]->ActiveSelf());
}

TEST_F(RangedTest, ATargetWhoseBodyWasSwitchedOffIsForgottenAtTheNextThrow) {
    struct Case {
        bool parented;
        bool bodyOn;
        bool targetOn;
        bool remains;
    };
    const Case cases[] = {
        {true, true, true, true},
        {true, false, true, false},  // the robot body off: the player changed into the car
        {true, true, false, false},
        {false, true, false, true},  // no parent: it stays whatever its flag
    };
    for (const Case& c : cases) {
        ShootingBehaviour& m = Thrower();
        SceneObject& player = S().CreateObject("Player");
        SceneObject& robot = Target("Robot", {0, 1, 30});
        if (c.parented) robot.SetParent(&player);
        SceneObject& aim = S().CreateObject("Aim", &robot);
        m.View->Target = &robot;
        m.View->LookAt = &aim;
        // In the last case the robot has no parent, so this flag cannot reach it.
        player.SetActive(c.bodyOn);
        robot.SetActive(c.targetOn);
        // The state and both switches are set to the opposite of what forgetting the target
        // produces. A kept target leaves Attack with both off; a forgotten one gives Chase with
        // both on.
        m.AttackState = State::Attack;
        m.Tracker->SetEnabled(false);
        m.View->SetEnabled(false);
        m.InstantiateBullet();
        EXPECT_EQ(static_cast<bool>(m.View->Target), c.remains);
        EXPECT_EQ(static_cast<bool>(m.View->LookAt), c.remains);
        EXPECT_EQ(m.AttackState, c.remains ? State::Attack : State::Chase);
        EXPECT_EQ(m.View->IsEnabled(), !c.remains);
        EXPECT_EQ(m.Tracker->IsEnabled(), !c.remains);
        // The next case builds its objects under the same names, so this set is removed and a step
        // is run first.
        S().Destroy(m.Object());
        S().Destroy(player);
        S().Destroy(robot);
        Steps(1);
    }
}

TEST_F(RangedTest, TheRangedMonsterIsAMonster) {
    ShootingBehaviour& m = Thrower();
    m.Object().SendMessage("RecieveDamage", 30.0f);
    // 100 less 30: the damage message reaches the handler that the ranged monster shares with its
    // base type.
    EXPECT_EQ(m.Health, 70);
    EXPECT_TRUE(m.Type().IsA(Registry::TypeOf<BaseBehaviour>()));
    EXPECT_NE(m.Type().FindField("Health"), nullptr);
    EXPECT_NE(m.Type().FindOperation("InstantiateBullet", typeid(void)), nullptr);
}

}  // namespace
}  // namespace enemies_test
