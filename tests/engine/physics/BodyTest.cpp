/*
 * Steps bodies by hand and compares their motion with numbers worked out beforehand, for gravity,
 * forces, placement, kinematic movement, constraints and drag. Most tests create a body, set its
 * fields, push or place it, step, and then read position or velocity. Fields written directly do
 * not reach the simulation by themselves at once, so several tests call SyncTransforms before
 * pushing a body that has not been stepped yet. The last test uses engines of its own instead of
 * the fixture's.
 */
#include "PhysicsFixture.h"

namespace physics_test {

TEST_F(PhysicsTest, BallFallsOntoGroundAndRests) {
    Ground();
    SceneObject& ball = Ball("Ball", {0, 5, 0});
    Steps(50);
    EXPECT_LT(ball.Position().y, 4.0f);  // falling under gravity
    Steps(200);
    // The ball has radius 0.5, so at rest on ground of height 0 its centre lies at 0.5.
    EXPECT_NEAR(ball.Position().y, 0.5f, 0.02f);
    auto* rb = ball.GetComponent<Rigidbody>();
    EXPECT_NEAR(Length(rb->Velocity()), 0.0f, 0.05f);
    EXPECT_EQ(World().StepCount(), 250u);
}

TEST_F(PhysicsTest, GravityIsStandardAndFallMatchesIt) {
    EXPECT_EQ(World().Gravity(), Vec3(0, -9.81f, 0));
    SceneObject& ball = Ball("Ball", {0, 100, 0});
    Steps(10);
    // Ten steps of 0.02 s make 0.2 s, so the speed is 9.81 × 0.2 = 1.962 downwards.
    EXPECT_NEAR(ball.GetComponent<Rigidbody>()->Velocity().y, -9.81f * 0.2f, 1e-3f);
}

// One push along +x on a body at rest, with the speed along x it must produce.
struct ForceCase {
    ForceMode mode;
    float mass;
    float amount;
    float expectedSpeed;  // after exactly one step
};

TEST_F(PhysicsTest, ForceModesGiveThePromisedSpeedChange) {
    // At 0.02 s a step, Force gives 10 × 0.02 / 2 = 0.1 and Acceleration, which leaves mass out,
    // gives 0.2. Impulse gives 10 / 2 = 5 without the step time, and VelocityChange gives 10
    // whatever the mass.
    const ForceCase cases[] = {
        {ForceMode::Force, 2, 10, 10 * kStep / 2},     {ForceMode::Acceleration, 2, 10, 10 * kStep},
        {ForceMode::Impulse, 2, 10, 10.0f / 2},        {ForceMode::VelocityChange, 2, 10, 10},
        {ForceMode::Force, 0.5f, 3, 3 * kStep / 0.5f}, {ForceMode::Impulse, 4, 2, 2.0f / 4},
    };
    for (const ForceCase& c : cases) {
        SceneObject& o = Ball("Body", {0, 10, 0});
        auto* rb = o.GetComponent<Rigidbody>();
        rb->useGravity = false;
        rb->mass = c.mass;
        rb->angularDrag = 0;
        // Passes the new mass and gravity flag on before the push, as no step has run since they
        // were written.
        World().SyncTransforms();
        rb->AddForce(Vec3(c.amount, 0, 0), c.mode);
        engine.Step(kStep);
        EXPECT_NEAR(rb->Velocity().x, c.expectedSpeed, 1e-4f) << static_cast<int>(c.mode);
        // A force lasts one step only.
        engine.Step(kStep);
        EXPECT_NEAR(rb->Velocity().x, c.expectedSpeed, 1e-4f);
        GetScene().Destroy(o);
        // Destroyed objects go at the end of a frame, so a frame of zero length clears this body
        // before the next case puts another at the same spot.
        engine.Step(0);
    }
}

TEST_F(PhysicsTest, RelativeForceAndMassScaledImpulsesUseTheLocalFrame) {
    SceneObject& o = Ball("Body", {0, 10, 0});
    o.SetRotation(Euler(0, 0, 90));  // local up points along world -x
    auto* rb = o.GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->mass = 2;
    World().SyncTransforms();
    rb->AddMassScaledRelativeImpulse({0, 1, 0}, 3);
    ExpectNear(rb->Velocity(), {-3, 0, 0});  // mass × 3 / mass
    rb->AddMassScaledRelativeTorqueImpulse({0, 0, 1}, 3);
    const Vec3 w = rb->AngularVelocity();
    // The spin's size depends on the body's inertia, so the test asks just for a clear spin and
    // then for its axis.
    EXPECT_GT(Length(w), 0.1f);
    EXPECT_NEAR(Normalized(w).z, 1.0f, 1e-3f);  // local z is still world z
}

TEST_F(PhysicsTest, ExplosionForceFallsOffWithDistance) {
    struct Case {
        Vec3 at;
        float expectedSpeed;
    };
    // Impulse 10 on mass 2, radius 4: speed 5 × (1 − d / 4).
    const Case cases[] = {{{1, 0, 0}, 5 * 0.75f}, {{2, 0, 0}, 5 * 0.5f}, {{5, 0, 0}, 0}};
    // The third case lies at distance 5, beyond the radius of 4, where the formula would give
    // -1.25; the push must stop at zero and not turn into a pull.
    for (const Case& c : cases) {
        SceneObject& o = Ball("Body", c.at + Vec3(0, 20, 0));
        auto* rb = o.GetComponent<Rigidbody>();
        rb->useGravity = false;
        rb->mass = 2;
        World().SyncTransforms();
        rb->AddExplosionForce(10, {0, 20, 0}, 4, 0, ForceMode::Impulse);
        // Read without a step in between: an impulse changes the velocity at once.
        EXPECT_NEAR(rb->Velocity().x, c.expectedSpeed, 1e-4f);
        EXPECT_NEAR(rb->Velocity().y, 0, 1e-4f);
        GetScene().Destroy(o);
        engine.Step(0);
    }
    // The upwards modifier lowers the blast point, so the push gains an upward part.
    SceneObject& o = Ball("Body", {1, 20, 0});
    auto* rb = o.GetComponent<Rigidbody>();
    rb->useGravity = false;
    World().SyncTransforms();
    rb->AddExplosionForce(10, {0, 20, 0}, 4, 1, ForceMode::VelocityChange);
    EXPECT_GT(rb->Velocity().y, 0.1f);
}

TEST_F(PhysicsTest, ScriptPlacementMovesTheBody) {
    SceneObject& ball = Ball("Ball", {0, 10, 0});
    auto* rb = ball.GetComponent<Rigidbody>();
    rb->useGravity = false;
    Steps(1);
    ball.SetPosition({5, 1, 2});
    Steps(1);
    ExpectNear(rb->Position(), {5, 1, 2});
    ExpectNear(ball.Position(), {5, 1, 2});
    // A query right after a placement sees the new place.
    ball.SetPosition({-5, 1, 0});
    // No step runs after the placement, so the query itself has to take it in. From height 5 down
    // to the ball's top at 1 + 0.5 the distance is 3.5.
    auto hit = Physics::Raycast({-5, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->Object().Name(), "Ball");
    EXPECT_NEAR(hit->distance, 3.5f, 1e-3f);
}

TEST_F(PhysicsTest, KinematicBodyIsCarriedByItsTransformAndPushes) {
    Ground();
    SceneObject& pusher = Box("Pusher", {-3, 0.5f, 0}, {1, 1, 1});
    auto& rb = pusher.AddComponent<Rigidbody>();
    rb.isKinematic = true;
    SceneObject& ball = Ball("Ball", {0, 0.5f, 0});
    Steps(20);
    ExpectNear(ball.Position(), {0, 0.5f, 0}, 0.02f);
    for (int i = 0; i < 100; ++i) {
        // One small move per step gives the body a speed to push with: 0.05 in 0.02 s is 2.5 m/s.
        // A hundred moves cover 5, from x = -3 to 2.
        pusher.Translate({0.05f, 0, 0});
        Steps(1);
    }
    ExpectNear(rb.Position(), {2, 0.5f, 0});
    ExpectNear(pusher.Position(), {2, 0.5f, 0});  // the step does not move it back
    EXPECT_GT(ball.Position().x, 2.4f);  // pushed along ahead of it
    // MovePosition carries it during the next step and the object follows.
    rb.MovePosition({2, 0.5f, 5});
    Steps(1);
    ExpectNear(pusher.Position(), {2, 0.5f, 5});
}

TEST_F(PhysicsTest, ConstraintsFreezeAxes) {
    SceneObject& o = Ball("Body", {0, 10, 0});
    auto* rb = o.GetComponent<Rigidbody>();
    rb->SetConstraints(RigidbodyConstraints::FreezePositionY |
                       RigidbodyConstraints::FreezeRotation);
    // The push is equal in x and y, so the frozen axis alone explains why x moves and y stays; y
    // must also hold against gravity, which is left on.
    rb->AddForce({100, 100, 0}, ForceMode::Impulse);
    rb->AddTorque({5, 5, 5}, ForceMode::Impulse);
    Steps(10);
    EXPECT_NEAR(o.Position().y, 10, 1e-4f);
    EXPECT_GT(o.Position().x, 1);
    EXPECT_NEAR(Angle(o.Rotation(), Quat(1, 0, 0, 0)), 0, 1e-3f);
}

TEST_F(PhysicsTest, ConstantForceCancelsGravityUntilSwitchedOff) {
    SceneObject& o = Ball("Body", {0, 10, 0});
    auto* rb = o.GetComponent<Rigidbody>();
    rb->mass = 3;
    auto& cf = o.AddComponent<ConstantForce>();
    // The weight of mass 3 is 3 × 9.81 = 29.43, so an equal upward force leaves nothing to move
    // the body. Once it is switched off, one second of fall drops the body about 4.9, well below
    // 8.
    cf.force = {0, 9.81f * 3, 0};
    Steps(50);
    EXPECT_NEAR(o.Position().y, 10, 1e-3f);
    cf.SetEnabled(false);
    Steps(50);
    EXPECT_LT(o.Position().y, 8);
}

TEST_F(PhysicsTest, DragSlowsAndKinematicIgnoresForces) {
    SceneObject& o = Ball("Body", {0, 10, 0});
    auto* rb = o.GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->drag = 1;
    rb->SetVelocity({10, 0, 0});
    Steps(1);
    // Drag divides the speed by 1 + drag × step: 10 / 1.02 = 9.804. The tolerance is tight enough
    // to tell this from 10 × (1 - 0.02) = 9.8.
    EXPECT_NEAR(rb->Velocity().x, 10 / (1 + kStep), 1e-3f);
    rb->SetKinematic(true);
    rb->AddForce({0, 1000, 0}, ForceMode::Impulse);
    const Vec3 before = o.Position();
    // The body still had a speed of about 9.8 when it became kinematic; that speed must not carry
    // it on either, or five steps would move it by almost 1.
    Steps(5);
    ExpectNear(o.Position(), before);
}

TEST_F(PhysicsTest, NonPositiveMassIsAConfigurationError) {
    SceneObject& o = Ball("Body", {0, 10, 0});
    // The setter reports the bad mass at once; no step runs before the log is checked.
    o.GetComponent<Rigidbody>()->SetMass(0);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "Rigidbody on \"Body\": mass 0.000000 is not positive"));
    Steps(5);
    EXPECT_LT(o.Position().y, 10);  // still simulated
}

TEST(PhysicsDeterminism, SameSceneStepsTheSameWay) {
    auto run = [](std::vector<Vec3>& out) {
        Engine e;
        Scene& s = e.ActiveScene();
        s.CreateObject("Ground").AddComponent<PlaneCollider>();
        for (int i = 0; i < 30; ++i) {
            SceneObject& o = s.CreateObject("Ball" + std::to_string(i));
            // Neighbours in the column start 1.1 apart in height with a diameter of 1, so none
            // overlap at first; the sideways offsets make the column topple into many contacts,
            // where a difference in order would show.
            o.SetPosition({(i % 3) * 0.3f, 1.0f + i * 1.1f, (i % 5) * 0.2f});
            o.AddComponent<SphereCollider>().radius = 0.5f;
            o.AddComponent<Rigidbody>();
        }
        e.StepSeconds(3);
        for (SceneObject* o : s.Objects()) out.push_back(o->Position());
    };
    std::vector<Vec3> a, b;
    run(a);
    run(b);
    ASSERT_EQ(a.size(), b.size());
    // Compared exactly, without a tolerance: both runs must agree to the last bit.
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << i;
}

}  // namespace physics_test
