/*
 * Places colliders on the player's layer around a cone at the origin and reads back what its
 * searches leave in Target, LookAt and visibleTargets. An enabled cone searches by itself as
 * frames are stepped, while some tests switch it off and call the search by hand to fix the
 * moment. Results persist between searches, so tests that need a clean answer build a new cone or
 * clear Target first. Moving, removing or deactivating a target is followed by a step before the
 * effect is read.
 */
#include "tests/game/enemies/EnemyFixture.h"

namespace enemies_test {
namespace {

class FieldOfViewTest : public EnemyTest {
protected:
    /// A cone at the origin facing +z, on an object of its own.
    FieldOfView& Cone(float angle, float radius = 20) {
        SceneObject& o = S().CreateObject("Eye");
        auto& view = o.AddComponent<FieldOfView>();
        view.viewAngle = angle;
        view.viewRadius = radius;
        view.targetMask = LayerMask::Of(kPlayerLayer);
        // The wall in the obstacle test sets no layer, so it blocks sight only because new objects
        // start on layer 0.
        view.obstacleMask = LayerMask::Of(0);
        return view;
    }
};

TEST_F(FieldOfViewTest, SeesOnlyStrictlyInsideHalfTheAngle) {
    struct Case {
        float angle;
        Vec3 at;
        bool seen;
    };
    // Half of 180 is 90: a target square to the side lies exactly on the edge.
    const Case cases[] = {
        {180, {5, 0, 0}, false},  {180, {5, 0, 0.05f}, true}, {180, {-5, 0, 0.05f}, true},
        {180, {0, 0, -5}, false}, {90, {0, 0, 5}, true},      {90, {5, 0, 1}, false},
        {0, {0, 0, 5}, false},    {60, {0, 0, 25}, false},  // outside the sphere
    };
    // The close cases in numbers: at 180 degrees, (5, 0, 0.05) lies about 89.4 degrees off the
    // axis and is seen; at 90, (5, 0, 1) lies about 78.7 off against a limit of 45. A zero angle
    // rejects even a target dead ahead, because 0 is not less than 0.
    for (const Case& c : cases) {
        FieldOfView& view = Cone(c.angle);
        SceneObject& target = Target("Player", c.at);
        Steps(1);
        view.SetEnabled(false);
        view.FindVisibleTarget();
        EXPECT_EQ(view.Target.Get() == &target, c.seen)
            << "angle " << c.angle << " at " << c.at.x << "," << c.at.y << "," << c.at.z;
        // A search that finds nothing leaves Target as it was, so a cone shared between rows would
        // carry one row's hit into the next.
        S().Destroy(view.Object());
        S().Destroy(target);
        Steps(1);
    }
}

TEST_F(FieldOfViewTest, TheLastQualifyingColliderWinsAndATargetIsNeverForgotten) {
    FieldOfView& view = Cone(90);
    SceneObject& nearOne = Target("Near", {0, 0, 2});
    SceneObject& farOne = Target("Far", {1, 0, 15});
    // Created last, yet at 180 degrees from the axis it fails the cone test, so it cannot displace
    // Far.
    Target("Behind", {0, 0, -3});
    Steps(2);
    // Query order is scene order: the far one comes last, whatever the distance.
    EXPECT_EQ(view.Target.Get(), &farOne);
    S().Destroy(farOne);
    Steps(2);
    EXPECT_EQ(view.Target.Get(), &nearOne);
    nearOne.SetPosition({0, 0, -8});  // walks out of the cone
    Steps(2);
    EXPECT_EQ(view.Target.Get(), &nearOne);
    nearOne.SetActive(false);
    Steps(2);
    EXPECT_EQ(view.Target.Get(), &nearOne);
}

TEST_F(FieldOfViewTest, TheAimPointIsTheLastLookAtChildAndOutlivesATargetWithoutOne) {
    FieldOfView& view = Cone(90);
    SceneObject& robot = Target("Robot", {0, 0, 4});
    SceneObject& first = S().CreateObject("Aim1", &robot);
    first.SetTag("LookAt");
    S().CreateObject("Gun", &robot);
    SceneObject& second = S().CreateObject("Aim2", &robot);
    second.SetTag("LookAt");
    Steps(2);
    EXPECT_EQ(view.Target.Get(), &robot);
    EXPECT_EQ(view.LookAt.Get(), &second);
    SceneObject& crate = Target("Crate", {0, 0, 6});
    S().Destroy(robot);
    Steps(2);
    EXPECT_EQ(view.Target.Get(), &crate);
    EXPECT_FALSE(view.LookAt);  // the old aim point went with its robot
    (void)first;
}

TEST_F(FieldOfViewTest, KeepsAnAimPointWhenTheNewTargetHasNone) {
    FieldOfView& view = Cone(90);
    SceneObject& robot = Target("Robot", {0, 0, 4});
    SceneObject& aim = S().CreateObject("Aim", nullptr);
    aim.SetTag("LookAt");
    aim.SetParent(&robot);
    Steps(2);
    ASSERT_EQ(view.LookAt.Get(), &aim);
    // The robot leaves the cone but still exists, so the aim reference stays valid: Target and
    // LookAt then belong to different objects.
    robot.SetPosition({0, 0, -4});
    SceneObject& crate = Target("Crate", {0, 0, 6});
    Steps(2);
    EXPECT_EQ(view.Target.Get(), &crate);
    EXPECT_EQ(view.LookAt.Get(), &aim);
}

TEST_F(FieldOfViewTest, AWallBlocksTheListButNotTheSingleTarget) {
    FieldOfView& view = Cone(90);
    SceneObject& hidden = Target("Hidden", {0, 0, 8});
    // About 26.6 degrees off the axis; its sight line passes x = 2 at the wall's depth, clear of
    // the wall's edge at x = 1.
    SceneObject& open = Target("Open", {4, 0, 8});
    SceneObject& wall = S().CreateObject("Wall");
    wall.SetPosition({0, 0, 4});
    wall.AddComponent<BoxCollider>().size = {2, 2, 0.5f};
    Steps(2);
    EXPECT_EQ(view.Target.Get(), &open);
    view.SetEnabled(false);
    view.Target = nullptr;
    view.FindVisibleTarget();
    open.SetActive(false);
    Steps(1);
    view.FindVisibleTarget();
    EXPECT_EQ(view.Target.Get(), &hidden);  // no obstacle test in this mode
    open.SetActive(true);
    Steps(1);
    view.GiveSingleTarget = false;
    view.Target = nullptr;
    view.FindVisibleTargets();
    ASSERT_EQ(view.visibleTargets.size(), 1u);
    EXPECT_EQ(view.visibleTargets[0].Get(), &open);
    EXPECT_FALSE(view.Target);  // list mode leaves the single result alone
}

TEST_F(FieldOfViewTest, SearchesEveryHundredthOfASecondWhileEnabledStartingAfterTheFirstPause) {
    SceneObject& eye = S().CreateObject("Eye");
    eye.SetActive(false);
    auto& view = eye.AddComponent<FieldOfView>();
    view.viewAngle = 90;
    view.viewRadius = 20;
    view.targetMask = LayerMask::Of(kPlayerLayer);
    SceneObject& target = Target("Player", {0, 0, 4});
    Steps(1);
    eye.SetActive(true);
    EXPECT_FALSE(view.Target);  // not at once
    // One 0.02 s frame is longer than the 0.01 s pause, so a single step is enough for a search.
    Steps(1);
    EXPECT_EQ(view.Target.Get(), &target);
    view.SetEnabled(false);
    view.Target = nullptr;
    Steps(3);
    EXPECT_FALSE(view.Target);  // off: no searches
    view.SetEnabled(true);
    Steps(1);
    EXPECT_EQ(view.Target.Get(), &target);
}

TEST_F(FieldOfViewTest, DirectionFromACompassAngle) {
    FieldOfView& view = Cone(90);
    const Vec3 global = view.DirFromAngle(90, true);
    EXPECT_NEAR(global.x, 1, 1e-6);
    EXPECT_NEAR(global.z, 0, 1e-6);
    // The object's yaw adds to a local angle: 90 + 90 = 180, whose sine and cosine give (0, 0,
    // -1).
    view.Object().SetRotation(Euler(0, 90, 0));
    const Vec3 local = view.DirFromAngle(90, false);
    EXPECT_NEAR(local.x, 0, 1e-5);
    EXPECT_NEAR(local.y, 0, 1e-6);
    EXPECT_NEAR(local.z, -1, 1e-5);
}

}  // namespace
}  // namespace enemies_test
