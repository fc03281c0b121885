/*
 * Checks where the on-screen guide to an objective goes: a marker over a target in view, or an
 * arrow held at the screen's edge when it is not. The fixture stands a camera in a scene, and its
 * tests name points relative to that camera, so the expected places follow from the screen size
 * alone. The minimap is checked against the same camera. The later tests need no scene and pass
 * plain sizes, boxes and spots to the layout functions. Window y grows downwards, so a negative
 * angle points up.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/minimap/ObjectiveMarker.h"

using namespace engine;

namespace {

constexpr float kPi = 3.14159265f;
const Vec2 kScreen{1280, 720};
constexpr float kMargin = 48;

// A camera at eye height looking along +z, turned a little so that no axis lines up by luck.
class ObjectiveMarkerTest : public ::testing::Test {
protected:
    // LookAt takes a point, not a direction, so the heading is added to the eye's own position;
    // (0.3, 0, 1) is about 17 degrees off +z. The aspect matches kScreen, the size the checks
    // measure against.
    void SetUp() override {
        SceneObject& eye = engine.ActiveScene().CreateObject("Eye");
        eye.SetPosition(Vec3(5, 2, -3));
        eye.LookAt(Vec3(5, 2, -3) + Vec3(0.3f, 0, 1));
        camera = &eye.AddComponent<Camera>();
        camera->aspect = kScreen.x / kScreen.y;
    }
    // A world point so far ahead, to the right and above the camera, in its own axes.
    Vec3 Seen(float ahead, float right, float up) const {
        const SceneObject& o = camera->Object();
        return o.Position() + o.Forward() * ahead + o.Right() * right + o.Up() * up;
    }
    Engine engine;
    Camera* camera = nullptr;
};

TEST_F(ObjectiveMarkerTest, PlacesTheMarkerOnScreenOrTheArrowAtTheEdgeTowardsIt) {
    // LowerHalf is the loose answer for targets behind the camera: the arrow must sit below the
    // middle and point downwards, even for one behind and above, but no particular edge is asked
    // for.
    enum Edge { None, Right, Left, Top, Bottom, LowerHalf };
    const struct {
        const char* what;
        float ahead, right, up;
        bool inView;
        Edge edge;
    } cases[] = {
        {"straight ahead", 30, 0, 0, true, None},
        {"ahead, a little right", 30, 5, 0, true, None},
        {"far to the right", 10, 100, 0, false, Right},
        {"far to the left", 10, -100, 0, false, Left},
        {"high above", 10, 0, 100, false, Top},
        {"far below", 10, 0, -100, false, Bottom},
        {"right behind", -30, 0, 0, false, LowerHalf},
        {"behind, to the left", -30, -10, 0, false, LowerHalf},
        {"behind and above", -30, 0, 20, false, LowerHalf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ObjectiveGuidePlacement g =
            ObjectiveMarker::Place(*camera, kScreen, Seen(c.ahead, c.right, c.up), kMargin);
        EXPECT_EQ(g.inView, c.inView);
        // Marker or arrow, it is never closer to an edge than the margin.
        EXPECT_GE(g.at.x, kMargin - 0.01f);
        EXPECT_LE(g.at.x, kScreen.x - kMargin + 0.01f);
        EXPECT_GE(g.at.y, kMargin - 0.01f);
        EXPECT_LE(g.at.y, kScreen.y - kMargin + 0.01f);
        const float onRight = std::abs(g.at.x - (kScreen.x - kMargin));
        switch (c.edge) {
            case None:
                if (c.right == 0) {
                    EXPECT_NEAR(g.at.x, kScreen.x / 2, 0.5f);
                    EXPECT_NEAR(g.at.y, kScreen.y / 2, 0.5f);
                } else {
                    EXPECT_GT(g.at.x, kScreen.x / 2);
                }
                break;
            case Right:
                EXPECT_LT(onRight, 0.5f);
                EXPECT_NEAR(g.angle, 0, 0.2f);
                break;
            case Left:
                EXPECT_NEAR(g.at.x, kMargin, 0.5f);
                // Pointing left is the angle where pi and -pi meet, so the sign is dropped before
                // comparing.
                EXPECT_NEAR(std::abs(g.angle), kPi, 0.2f);
                break;
            case Top:
                EXPECT_NEAR(g.at.y, kMargin, 0.5f);
                EXPECT_NEAR(g.angle, -kPi / 2, 0.2f);
                break;
            case Bottom:
            case LowerHalf:
                EXPECT_GT(g.at.y, kScreen.y / 2);
                EXPECT_GT(g.angle, 0);
                EXPECT_LT(g.angle, kPi);
                if (c.edge == Bottom) {
                    EXPECT_NEAR(g.at.y, kScreen.y - kMargin, 0.5f);
                }
                if (c.right < 0) {
                    EXPECT_LT(g.at.x, kScreen.x / 2);
                }
                break;
        }
    }
}

TEST_F(ObjectiveMarkerTest, APointOnScreenButInTheMarginGetsTheArrow) {
    // Find the screen point of something ahead and slide it out until it is in the margin.
    float right = 0;
    ObjectiveGuidePlacement g;
    // The step must move the point by less than the 48-pixel margin band; a larger one could carry
    // it from in view to off the screen, and the zero-margin check below would fail. The limit of
    // 100 ends the loop if the point stays in view.
    do {
        right += 0.25f;
        g = ObjectiveMarker::Place(*camera, kScreen, Seen(20, right, 0), kMargin);
    } while (g.inView && right < 100);
    ASSERT_FALSE(g.inView);
    const ObjectiveGuidePlacement wide =
        ObjectiveMarker::Place(*camera, kScreen, Seen(20, right, 0), 0);
    EXPECT_TRUE(wide.inView) << "the same point with no margin is on screen";
    EXPECT_NEAR(g.at.x, kScreen.x - kMargin, 0.5f);
}

TEST_F(ObjectiveMarkerTest, TheMinimapAgreesWithTheViewAndHoldsFarPointsOnItsEdge) {
    const SceneObject& eye = camera->Object();
    const MinimapFrame map = MinimapFrame::For(kScreen, 1, eye.Position(), eye.Forward());
    const Vec2 right = map.ToWindow(Seen(0, 30, 0));
    const Vec2 ahead = map.ToWindow(Seen(30, 0, 0));
    // 30 units make 0.15 of the square's side, so the side spans 200 units and its edge lies 100
    // from the centre; the 400 used below is far past it.
    EXPECT_NEAR(right.x - map.center.x, map.side * 0.15f, 0.5f);
    EXPECT_NEAR(right.y, map.center.y, 0.5f);
    EXPECT_NEAR(map.center.y - ahead.y, map.side * 0.15f, 0.5f);
    // Starts as true so that the false below can only come from the call.
    bool onEdge = true;
    map.ToWindow(Seen(30, 0, 0), true, &onEdge);
    EXPECT_FALSE(onEdge);
    const Vec2 far = map.ToWindow(Seen(400, 400, 0), true, &onEdge);
    EXPECT_TRUE(onEdge);
    EXPECT_NEAR(far.x, map.center.x + map.side / 2, 0.5f);
    EXPECT_NEAR(far.y, map.center.y - map.side / 2, 0.5f);
    // Unheld, the same point is off the square.
    EXPECT_GT(map.ToWindow(Seen(400, 400, 0)).x, map.center.x + map.side);
}

TEST_F(ObjectiveMarkerTest, TheTargetIsNoneOnceDeactivatedOrDestroyed) {
    SceneObject& point = engine.ActiveScene().CreateObject("Point");
    ObjectiveMarker::SetTarget(&point);
    EXPECT_EQ(ObjectiveMarker::Target(), &point);
    point.SetActive(false);
    EXPECT_EQ(ObjectiveMarker::Target(), nullptr);
    // Made active again before it is destroyed, so that the null that follows is due to the
    // destruction and not to the inactive state.
    point.SetActive(true);
    engine.ActiveScene().Destroy(point);
    engine.Step(1.0f / 60);
    EXPECT_EQ(ObjectiveMarker::Target(), nullptr);
    ObjectiveMarker::SetTarget(nullptr);
    EXPECT_EQ(ObjectiveMarker::Target(), nullptr);
}

// On a phone longer than 16:9 the minimap keeps out of the cut-out's side margin, as controls do.
TEST(MinimapFrameTest, SitsInsideTheSafeAreasRightEdge) {
    // The last row is the second at twice the scale: 48 and 16 are multiplied by uiScale, so 1600
    // - 64 = 1536 becomes 3200 - 128 = 3072.
    const struct {
        Vec2 window;
        float uiScale;
        float right;  // the square's right edge, window pixels
    } cases[] = {
        {{1280, 720}, 1, 1280 - 16},
        {{1600, 720}, 1, 1600 - 48 - 16},
        {{3200, 1440}, 2, 3200 - 2 * (48 + 16)},
    };
    for (const auto& c : cases) {
        const MinimapFrame map = MinimapFrame::For(c.window, c.uiScale, Vec3(0), Vec3(0, 0, 1));
        EXPECT_FLOAT_EQ(map.center.x + map.side * 0.5f, c.right) << c.window.x;
    }
}

// The distance label under the clock was unreadable: it moves to the first spot the panels leave.
TEST(ObjectiveGuideLabel, TakesTheFirstSpotOnScreenAndClearOfThePanels) {
    const Vec2 size(60, 24);
    const Vec2 spots[] = {{640, 150}, {640, 220}, {760, 190}};
    const ScreenBox clock{{560, 130}, {720, 175}};
    const ScreenBox lowerPanel{{600, 200}, {680, 240}};
    // The label is centred on its spot: at (640, 150) it covers 610 to 670 by 138 to 162, inside
    // the clock. At (640, 220) it meets the lower panel, and at (760, 190) its left side, 730, is
    // past both. The touching box begins at 670 and ends at 138, so only a real overlap counts.
    const struct {
        const char* what;
        std::vector<ScreenBox> covered;
        Vec2 expected;
    } cases[] = {
        {"nothing over it", {}, spots[0]},
        {"the clock over the first spot", {clock}, spots[1]},
        {"the clock and a panel", {clock, lowerPanel}, spots[2]},
        {"every spot covered: the first", {clock, lowerPanel, {{680, 160}, {800, 200}}}, spots[0]},
        // Boxes that only touch do not hide the label.
        {"touching edges", {{{670, 100}, {800, 138}}}, spots[0]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec2 at = ObjectiveMarker::ClearSpot(spots, size, kScreen, c.covered);
        EXPECT_EQ(at, c.expected);
    }
    // Off the screen's edge counts as hidden too.
    const Vec2 nearTop[] = {{640, 8}, {640, 60}};
    // Centred at y 8 and 24 high, the label would start at -4.
    EXPECT_EQ(ObjectiveMarker::ClearSpot(nearTop, size, kScreen, {}), nearTop[1]);
}

// An edge arrow under the FIRE button or the steering buttons slides along its edge to the
// nearest clear spot.
TEST(ObjectiveGuideArrow, SlidesAlongItsEdgeFromUnderTheControls) {
    const Vec2 size(76, 76);
    const ScreenBox fire{{1130, 300}, {1280, 360}};
    const ScreenBox steer{{0, 420}, {360, 560}};
    // The arrow slides in steps of a third of its size, 76 / 3 = 25.33. Under FIRE, three steps up
    // (254) would be as clear as three down (406), so on a tie the larger coordinate is taken; the
    // bottom-edge row has the same tie between 98.67 and 301.33. On the left, two steps up give
    // 379.33, whose lower side, 417.33, just clears the buttons at 420.
    const struct {
        const char* what;
        Vec2 at;
        std::vector<ScreenBox> covered;
        Vec2 expected;
    } cases[] = {
        {"clear where placed", {1232, 200}, {fire}, {1232, 200}},
        // 330 under FIRE: down to 330 + 3 * 76 / 3 = 406 clears its bottom (360 + 38 = 398).
        {"right edge, under FIRE", {1232, 330}, {fire}, {1232, 406}},
        {"left edge, under the steering buttons", {48, 430}, {steer}, {48, 430 - 2 * 76.0f / 3}},
        {"bottom edge, slides sideways",
         {200, 672},
         {{{150, 600}, {260, 720}}},
         {200 + 4 * 76.0f / 3, 672}},
        {"nowhere clear: unmoved", {1232, 330}, {{{0, 0}, {1280, 720}}}, {1232, 330}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectiveGuidePlacement guide;
        // Only the position is set, so the edge to slide along has to follow from it: x of 48 or
        // 1232 is a side, y of 672 the bottom.
        guide.at = c.at;
        const Vec2 at = ObjectiveMarker::ClearOfControls(guide, kScreen, kMargin, size, c.covered);
        EXPECT_NEAR(at.x, c.expected.x, 0.01f);
        EXPECT_NEAR(at.y, c.expected.y, 0.01f);
    }
}

}  // namespace
