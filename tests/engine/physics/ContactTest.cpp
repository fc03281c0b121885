/*
 * Builds small scenes, steps the engine and compares the callback lines gathered by Recorder
 * components with the exact sequence expected. Callbacks are delivered while the engine steps, so
 * the logs are read only after Steps() returns. The earlier tests cover who is told about a
 * contact, in what order and with what data. Later ones decide which pairs may meet at all,
 * through a layer matrix filled by number, by name or from a content directory's layers.json, and
 * the last lets one callback switch off the other participant.
 */
#include <tuple>

#include "PhysicsFixture.h"
#include "engine/core/Layers.h"
#include "engine/data/Content.h"
#include "tests/engine/core/TempDir.h"

namespace physics_test {

using Lines = std::vector<std::string>;

// At 5 units/s, 80 steps of 0.02 s cover 8 units, from x -3 to about 5, so both the enter and the
// exit fall inside the run. Comparing the whole list also proves that nothing is reported again
// while the ball is still inside.
TEST_F(PhysicsTest, TriggerIsEnteredOnceAndBothSidesAreTold) {
    SceneObject& zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto& zoneLog = zone.AddComponent<Recorder>();
    SceneObject& ball = Ball("Ball", {-3, 0, 0}, 0.25f);
    auto& ballLog = ball.AddComponent<Recorder>();
    auto* rb = ball.GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->SetVelocity({5, 0, 0});
    Steps(80);  // through the zone and out on the far side
    EXPECT_EQ(zoneLog.lines, (Lines{"trigger enter Ball", "trigger exit Ball"}));
    EXPECT_EQ(ballLog.lines, (Lines{"trigger enter Zone", "trigger exit Zone"}));
    EXPECT_GT(ball.Position().x, 1.0f);  // a trigger does not stop it
}

// Neither box has a Rigidbody, so this pair stays silent although the two fully overlap at the
// origin.
TEST_F(PhysicsTest, StaticTriggerIgnoresStaticGeometry) {
    auto& zoneLog = Box("Zone", {0, 0, 0}, {2, 2, 2}, true).AddComponent<Recorder>();
    Box("Wall", {0, 0, 0}, {1, 1, 1});
    Steps(5);
    EXPECT_TRUE(zoneLog.lines.empty());
}

// The surfaces start 3 units apart and close at 8 units/s, so the balls meet after about 0.375 s,
// near step 19 of 40. The remaining steps leave time for the bounce and the exit lines.
TEST_F(PhysicsTest, CollisionsAreDeliveredToBothObjects) {
    SceneObject& a = Ball("A", {-2, 10, 0});
    SceneObject& b = Ball("B", {2, 10, 0});
    auto& logA = a.AddComponent<Recorder>();
    auto& logB = b.AddComponent<Recorder>();
    for (SceneObject* o : {&a, &b}) o->GetComponent<Rigidbody>()->useGravity = false;
    a.GetComponent<Rigidbody>()->SetVelocity({4, 0, 0});
    b.GetComponent<Rigidbody>()->SetVelocity({-4, 0, 0});
    Steps(40);
    ASSERT_FALSE(logA.lines.empty());
    EXPECT_EQ(logA.lines.front(), "collision enter B");
    EXPECT_EQ(logB.lines.front(), "collision enter A");
    // Each side gets its own view of the contact: the body and collider fields name the other
    // object, while thisCollider inside a contact names the receiver's own.
    const Collision& seenByA = logA.entered.front();
    EXPECT_EQ(seenByA.rigidbody.Get(), b.GetComponent<Rigidbody>());
    EXPECT_EQ(seenByA.collider.Get(), b.GetComponent<SphereCollider>());
    ASSERT_FALSE(seenByA.contacts.empty());
    EXPECT_NEAR(seenByA.contacts[0].normal.x, -1, 1e-3f);  // pushes A back toward -x
    EXPECT_NEAR(seenByA.contacts[0].point.x, 0, 0.1f);
    EXPECT_EQ(seenByA.contacts[0].thisCollider.Get(), a.GetComponent<SphereCollider>());
    // Relative velocity is the other's velocity minus the receiver's, taken from before the
    // bounce: for A, -4 - 4 = -8, and for B, 4 - (-4) = 8.
    ExpectNear(seenByA.relativeVelocity, {-8, 0, 0}, 1e-3f);
    ExpectNear(logB.entered.front().relativeVelocity, {8, 0, 0}, 1e-3f);
    EXPECT_NEAR(logB.entered.front().contacts[0].normal.x, 1, 1e-3f);
    // They bounce apart and say so.
    EXPECT_EQ(logA.lines.back(), "collision exit B");
    EXPECT_EQ(logB.lines.back(), "collision exit A");
}

TEST_F(PhysicsTest, LandingOnStaticGroundTellsTheGroundToo) {
    SceneObject& ground = Ground();
    auto& groundLog = ground.AddComponent<Recorder>();
    SceneObject& ball = Ball("Ball", {0, 2, 0});
    auto& ballLog = ball.AddComponent<Recorder>();
    Steps(150);
    EXPECT_EQ(ballLog.lines, (Lines{"collision enter Ground"}));  // resting: no flicker
    EXPECT_EQ(groundLog.lines, (Lines{"collision enter Ball"}));
    // The ground carries a collider but no Rigidbody, so the reference is empty and callbacks must
    // test it before use.
    EXPECT_FALSE(ballLog.entered[0].rigidbody);
    // The ball's underside falls 1.5 units. With gravity at 9.81 that gives sqrt(2 * 9.81 * 1.5),
    // about 5.4, inside the accepted 4 to 6.5. The sign is positive because the value is the
    // ground's motion as seen from the ball.
    EXPECT_LT(ballLog.entered[0].relativeVelocity.y, 0.0f + 6.5f);
    EXPECT_GT(ballLog.entered[0].relativeVelocity.y, 4.0f);  // the ground rises toward it
}

TEST_F(PhysicsTest, CallbacksFollowSceneOrder) {
    // Three balls land on the ground in the same step; the ground hears them in scene order,
    // whatever order they were created in space.
    SceneObject& ground = Ground();
    auto& groundLog = ground.AddComponent<Recorder>();
    // Sorting by name or by x would both give A, B, C, so only creation order can produce the
    // expected C, A, B.
    Ball("C", {4, 1, 0});
    Ball("A", {-4, 1, 0});
    Ball("B", {0, 1, 0});
    Steps(40);
    EXPECT_EQ(groundLog.lines,
              (Lines{"collision enter C", "collision enter A", "collision enter B"}));
}

TEST_F(PhysicsTest, ChildColliderReportsToItsObjectAndToTheBody) {
    Ground();
    SceneObject& root = GetScene().CreateObject("Root");
    root.SetPosition({0, 3, 0});
    root.AddComponent<Rigidbody>();
    auto& rootLog = root.AddComponent<Recorder>();
    SceneObject& foot = GetScene().CreateObject("Foot", &root);
    foot.SetLocalPosition({0, -1, 0});
    auto& sphere = foot.AddComponent<SphereCollider>();
    auto& footLog = foot.AddComponent<Recorder>();
    EXPECT_EQ(sphere.AttachedRigidbody().Get(), root.GetComponent<Rigidbody>());
    Steps(100);
    // The foot hangs 1 below the root and its sphere's centre rests 0.5 above the plane, which
    // puts the root at 1.5.
    EXPECT_NEAR(root.Position().y, 1.5f, 0.03f);  // rests on the foot sphere
    EXPECT_EQ(rootLog.lines, (Lines{"collision enter Ground"}));
    EXPECT_EQ(footLog.lines, (Lines{"collision enter Ground"}));
}

TEST_F(PhysicsTest, LayerMatrixKeepsLayersApart) {
    // The pair is set as (3, 8) and read as (8, 3): one call must cover both orders. Layer 3
    // against itself stays on.
    Physics::SetLayerCollision(3, 8, false);
    EXPECT_FALSE(Physics::LayerCollision(8, 3));
    EXPECT_TRUE(Physics::LayerCollision(3, 3));
    Ground(8);
    SceneObject& ghost = Ball("Ghost", {0, 2, 0});
    ghost.SetLayer(3);
    SceneObject& solid = Ball("Solid", {3, 2, 0});
    solid.SetLayer(4);
    Steps(60);
    EXPECT_LT(ghost.Position().y, 0);
    EXPECT_NEAR(solid.Position().y, 0.5f, 0.02f);
    // Changed back at run time, the ground catches the next one.
    Physics::SetLayerCollision(3, 8, true);
    // A new ball is used because Ghost is already below the plane by now.
    SceneObject& late = Ball("Late", {6, 2, 0});
    late.SetLayer(3);
    Steps(60);
    EXPECT_NEAR(late.Position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, TheContentsLayerFileKeepsItsPairsApart) {
    testing_support::TempDir dir;
    dir.Write("layers.json", R"({"layers": {"0": "Default", "3": "Shots", "7": "Boxes"},
                                 "ignoreCollisions": [["Shots", "Boxes"]]})");
    // The pairs in the file apply as soon as the directory is set, with no step in between, and
    // names are resolved through the file's own layer table.
    Content::SetDirectory(dir.Path());
    EXPECT_FALSE(Physics::LayerCollision(3, 7));
    EXPECT_FALSE(Physics::LayerCollision(7, 3));
    EXPECT_TRUE(Physics::LayerCollision(3, 3));
    EXPECT_TRUE(Physics::LayerCollision(3, 0));

    // A shot on the kept-apart layer flies through the trigger; one on another layer enters.
    SceneObject& zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    zone.SetLayer(7);
    auto& zoneLog = zone.AddComponent<Recorder>();
    // Both tuples deduce const char* for the name, so they share one type and can sit in one list.
    // The z offset of 0.7 exceeds the two radii together, 0.5, so the balls never touch, yet both
    // cross the zone.
    for (const auto& [name, layer, z] :
         {std::tuple{"Shot", 3, 0.0f}, std::tuple{"Stone", 0, 0.7f}}) {
        SceneObject& ball = Ball(name, {-3, 0, z}, 0.25f);
        ball.SetLayer(layer);
        auto* rb = ball.GetComponent<Rigidbody>();
        rb->useGravity = false;
        rb->SetVelocity({5, 0, 0});
    }
    Steps(80);
    EXPECT_EQ(zoneLog.lines, (Lines{"trigger enter Stone", "trigger exit Stone"}));

    // A reset goes back to the file's pairs; other content brings its own.
    Physics::SetLayerCollision(3, 7, true);
    Physics::ResetLayerCollisions();
    EXPECT_FALSE(Physics::LayerCollision(3, 7));
    Content::SetDirectory("");
    EXPECT_TRUE(Physics::LayerCollision(3, 7));
    EXPECT_FALSE(Physics::LayerCollision(Layers::NameToLayer("PlayerBullet"),
                                         Layers::NameToLayer("EnemyHitBox")));
}

TEST_F(PhysicsTest, LayerOutsideRangeIsAnError) {
    Physics::SetLayerCollision(32, 1, false);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "layer collision 32, 1: layers are 0..31"));
    // The rejected call must leave the matrix as it was, including the row of layer 1 up to the
    // last valid layer, 31.
    EXPECT_TRUE(Physics::LayerCollision(1, 31));
    EXPECT_EQ(Physics::LayerCollisionMask(-1), LayerMask());
}

TEST_F(PhysicsTest, TheLayerMatrixTakesLayerNames) {
    EXPECT_TRUE(Physics::SetLayerCollision("Player", "Detector", false));
    EXPECT_FALSE(Physics::LayerCollision(9, 8));
    EXPECT_EQ(Physics::LayerCollisionMask(9), ~LayerMask::Of(8));
    // One unknown name is enough to refuse the call. It returns false, and the mask checked at the
    // end still lacks only layer 8 from the successful call.
    EXPECT_FALSE(Physics::SetLayerCollision("Player", "Ghosts", false));
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "layer collision \"Player\", \"Ghosts\": no layer named \"Ghosts\""));
    EXPECT_EQ(Physics::LayerCollisionMask(9), ~LayerMask::Of(8));
}

TEST_F(PhysicsTest, CallbackThatSwitchesOffTheOtherSideStopsItsDelivery) {
    class Killer : public Component {
    public:
        void OnTriggerEnter(Collider& other) override { other.Object().SetActive(false); }
    };
    // The zone is created before the ball, so its callback runs first and deactivates the ball
    // before the ball's own enter is delivered. The ball's log stays empty, which rules out a late
    // exit line as well.
    SceneObject& zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    zone.AddComponent<Killer>();
    SceneObject& ball = Ball("Ball", {0, 0, 0}, 0.25f);
    ball.GetComponent<Rigidbody>()->useGravity = false;
    auto& ballLog = ball.AddComponent<Recorder>();
    Steps(3);
    EXPECT_FALSE(ball.ActiveInHierarchy());
    EXPECT_TRUE(ballLog.lines.empty());
}

}  // namespace physics_test
