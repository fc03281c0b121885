/*
 * Steps whole scenes frame by frame and checks where a route marker and spawned cars end up, how
 * many laps and cars are counted, and what was logged. Some scenes are put together in the test,
 * others come from the example scene of the content folder. NavFixture supplies the engine, the
 * hand-driven clock and the captured log. A scene has to be made active before objects are looked
 * up or stepped, since both go through the engine's active scene.
 */
#include <algorithm>

#include "engine/core/Renderable.h"
#include "engine/data/Content.h"
#include "engine/data/SceneManager.h"
#include "engine/navigation/TrafficSpawner.h"
#include "engine/navigation/WaypointFollower.h"
#include "tests/engine/navigation/NavFixture.h"

namespace navigation_test {
namespace {

class RouteAndTrafficTest : public NavFixture {
protected:
    // The example scene of the content folder, made active.
    void LoadExample() {
        // Kept in a void function because ASSERT_TRUE returns without a value when it fails.
        auto scene = SceneManager::ReadSceneFile(Content::PathOf("scenes/NavigationExample.json"));
        ASSERT_TRUE(scene) << scene.Error();
        engine.SetActiveScene(std::move(scene.Value()));
        engine.ActiveScene().ReleaseActivation();
    }
    // Needs LoadExample first: the looked-up object and its component are dereferenced without a
    // null check.
    WaypointFollower& Follower() {
        return *S().Find("Patroller")->GetComponent<WaypointFollower>();
    }
    TrafficSpawner& Spawner() { return *S().Find("VornSpawner")->GetComponent<TrafficSpawner>(); }
};

TEST_F(RouteAndTrafficTest, TheMarkerRunsAheadAlongTheRouteWhileOnAndWaitsWhileOff) {
    engine.NewScene("Route");
    SceneObject& walker = S().CreateObject("Walker");
    SceneObject& marker = S().CreateObject("Marker");
    auto& follower = walker.AddComponent<WaypointFollower>();
    // The points make a square of 10 m sides. The length of 40 expected below therefore includes
    // the closing side from the last point back to the first.
    for (const Vec3 p : {Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 0, 10), Vec3(0, 0, 10)}) {
        SceneObject& point = S().CreateObject("Point");
        point.SetPosition(p);
        // The route holds the objects themselves in the order added; all four share one name, so a
        // lookup by name could not tell them apart.
        follower.route.emplace_back(&point);
    }
    follower.target = Ref<SceneObject>(&marker);
    follower.lookAhead = 3;
    Steps(1);
    EXPECT_FLOAT_EQ(follower.RouteLength(), 40);
    EXPECT_NEAR(Distance(marker.Position(), {3, 0, 0}), 0, 0.2f);
    Steps(5);  // the walker stands still: so does the marker
    EXPECT_NEAR(Distance(marker.Position(), {3, 0, 0}), 0, 0.2f);

    // The walker goes round the route by hand; the marker keeps ahead and loops.
    const Vec3 corners[] = {{10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 0, 0}};
    // The walker starts on the last entry of corners, so every lap of the inner loop is a full
    // round that ends where it began.
    Vec3 at(0);
    for (int lap = 0; lap < 2; ++lap)
        for (const Vec3& corner : corners)
            while (Distance(at, corner) > 0.01f) {
                at = MoveTowards(at, corner, 0.2f);
                walker.SetPosition(at);
                Steps(1);
                // The lead is measured in a straight line, not along the route. A marker 3 m ahead
                // along the route would be only 2.12 m away with the walker 1.5 m before a corner
                // and the marker 1.5 m past it, and would fail the lower bound.
                ASSERT_GE(Flat(marker.Position(), at), 2.9f);
                ASSERT_LE(Flat(marker.Position(), at), 3.3f);
            }
    EXPECT_EQ(follower.Laps(), 2);
    EXPECT_NEAR(Distance(marker.Position(), {3, 0, 0}), 0, 0.3f);

    follower.SetEnabled(false);
    // An enabled follower would draw the marker towards (10, 0, 8), 3 m ahead of this place.
    walker.SetPosition({10, 0, 5});
    Steps(3);
    EXPECT_NEAR(Distance(marker.Position(), {3, 0, 0}), 0, 0.3f);
}

TEST_F(RouteAndTrafficTest, AFollowerWithoutARouteIsOneErrorLine) {
    engine.NewScene("Route");
    S().CreateObject("Walker").AddComponent<WaypointFollower>();
    Steps(3);
    // The whole list is compared, so an error repeated on the second or third step fails too.
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"WaypointFollower on \"Walker\": the route has no points"});
}

TEST_F(RouteAndTrafficTest, TheExamplePatrollerWalksItsRouteRoundTheBlocks) {
    LoadExample();
    WaypointFollower& follower = Follower();
    const NavMeshAgent& agent = *S().Find("Patroller")->GetComponent<NavMeshAgent>();
    // One lap is 96 m at 3.5 m/s: about 28 s.
    float nearest[4] = {100, 100, 100, 100};
    const Vec3 corners[] = {{-12, 0, -12}, {12, 0, -12}, {12, 0, 12}, {-12, 0, 12}};
    // The limit is 2000 frames of 1/50 s, or 40 s, which leaves about 12 s to spare; normally the
    // lap count ends the loop.
    for (int i = 0; i < 40 * 50 && follower.Laps() < 1; ++i) {
        Steps(1);
        for (int c = 0; c < 4; ++c)
            nearest[c] = std::min(nearest[c], Flat(agent.Object().Position(), corners[c]));
    }
    EXPECT_GE(follower.Laps(), 1);
    for (float d : nearest) EXPECT_LT(d, 4.5f);  // it passed by every corner of the route
}

TEST_F(RouteAndTrafficTest, TrafficStaysNearItsSpawnerWhenTheSpawnerMoves) {
    LoadExample();
    TrafficSpawner& spawner = Spawner();
    // 1/60 s is shorter than the 1/50 s physics step.
    engine.Step(1.0f / 60);  // a first frame without a physics step
    Steps(100);
    std::vector<SceneObject*> cars = spawner.Cars();
    ASSERT_EQ(cars.size(), 4u);
    const Vec3 start = cars[0]->Position();
    Steps(100);
    EXPECT_GT(Distance(cars[0]->Position(), start), 1);  // they drive
    for (SceneObject* car : cars) {
        EXPECT_LE(Flat(car->Position(), {0, 0, 0}), 30);
        EXPECT_NE(car->GetComponent<Renderable>(), nullptr);
    }

    // The spawner goes to the far corner: cars left behind are taken back and come in near it.
    const Vec3 moved(24, 0, 24);
    // The new place is about 33.9 m from the origin, so a car that stayed there would break the 30
    // m limit below.
    spawner.Object().SetPosition(moved);
    Steps(300);
    // Fetched again, as the cars in use may have changed since the first list was taken.
    cars = spawner.Cars();
    EXPECT_EQ(cars.size(), 4u);
    EXPECT_GT(spawner.DespawnCount(), 0);
    for (SceneObject* car : cars) EXPECT_LE(Flat(car->Position(), moved), 30);
    EXPECT_LE(spawner.MadeCount(), 8u);  // taken-back cars are used again
    EXPECT_EQ(log.Texts(LogLevel::Warning), std::vector<std::string>{});
}

TEST_F(RouteAndTrafficTest, TrafficWithoutAMeshIsOneWarning) {
    engine.NewScene("Empty");
    S().CreateObject("Spawner").AddComponent<TrafficSpawner>();
    // Several steps, so that a warning given on each of them would show up as a longer list.
    Steps(5);
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              std::vector<std::string>{
                  "TrafficSpawner on \"Spawner\": the scene has no navigation mesh; no traffic"});
}

}  // namespace
}  // namespace navigation_test
