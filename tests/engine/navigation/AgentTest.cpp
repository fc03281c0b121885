/*
 * Walks agents over a generated navigation mesh and checks where they go, stop and wait. A test
 * lays out ground and walls, adds an agent and steps once so that the mesh exists and the agent is
 * on it; then it sets a destination and steps until arrival or a limit. Step counts below the
 * limit stand for success. Positions are compared with tolerances, since steering and braking do
 * not end on exact points.
 */
#include <algorithm>

#include "engine/physics/Rigidbody.h"
#include "tests/engine/navigation/NavFixture.h"

namespace navigation_test {
namespace {

class AgentTest : public NavFixture {};

// A wall across the middle of the ground, open at both ends.
constexpr float kWallHalfWidth = 6;

TEST_F(AgentTest, ReachesADestinationAroundAnObstacle) {
    Ground();
    Wall("Wall", {0, 1, 0}, {2 * kWallHalfWidth, 2, 1});
    NavMeshAgent& agent = Agent("Walker", {0, 0, -5});
    Steps(1);
    ASSERT_TRUE(agent.IsOnNavMesh());
    ASSERT_TRUE(agent.SetDestination({0, 0, 5}));
    // The path need not be ready within the call, so either state is accepted until the next
    // steps.
    EXPECT_TRUE(agent.PathPending() || agent.HasPath());
    float widest = 0;
    bool crossedWall = false;
    // The condition also serves as a recorder: it notes the position at each call before it
    // answers, so a short cut through the wall shows even if the walk ends well.
    const int steps = StepUntil(
        [&] {
            const Vec3 p = agent.Object().Position();
            widest = std::max(widest, std::abs(p.x));
            // The wall is 1 thick, so its face is at 0.5. An agent of radius 0.5 sliding along it
            // keeps its centre near 1.0, outside this band of 0.75, while one going through must
            // enter it.
            if (std::abs(p.z) < 0.5f + agent.radius * 0.5f && std::abs(p.x) < kWallHalfWidth)
                crossedWall = true;
            return agent.HasArrived();
        },
        1500);
    EXPECT_LT(steps, 1500);
    EXPECT_FALSE(crossedWall);
    EXPECT_GT(widest, kWallHalfWidth);  // it went round the end of the wall
    EXPECT_LT(Flat(agent.Object().Position(), {0, 0, 5}), 0.2f);
    EXPECT_EQ(agent.PathStatus(), NavPathStatus::Complete);
    EXPECT_NEAR(agent.Object().Position().y, 0, 0.2f);
}

TEST_F(AgentTest, StopsAtItsStoppingDistanceAndStaysThere) {
    Ground();
    NavMeshAgent& agent = Agent("Walker", {-6, 0, 0});
    agent.stoppingDistance = 2;
    Steps(1);
    ASSERT_TRUE(agent.SetDestination({6, 0, 0}));
    ASSERT_LT(StepUntil([&] { return agent.HasArrived(); }, 1000), 1000);
    Steps(50);
    const Vec3 stop = agent.Object().Position();
    EXPECT_NEAR(Flat(stop, {6, 0, 0}), 2.0f, 0.3f);
    // The remaining distance counts to the destination itself, not to the stopping point, so about
    // 2 is left after arrival.
    EXPECT_NEAR(agent.RemainingDistance(), 2.0f, 0.3f);
    Steps(50);
    EXPECT_LT(Flat(agent.Object().Position(), stop), 0.02f);
    EXPECT_LT(Length(agent.Velocity()), 0.05f);
}

TEST_F(AgentTest, HaltsWhileStoppedAndWalksOnWhenResumed) {
    Ground();
    NavMeshAgent& agent = Agent("Walker", {-8, 0, 0});
    Steps(1);
    agent.SetDestination({8, 0, 0});
    Steps(100);
    const float before = agent.Object().Position().x;
    // Shows at least 2 units of progress, so that the halt is tested on an agent that was really
    // moving.
    ASSERT_GT(before, -6);
    agent.isStopped = true;
    Steps(50);  // braking
    const Vec3 halted = agent.Object().Position();
    Steps(50);
    EXPECT_LT(Flat(agent.Object().Position(), halted), 0.01f);
    EXPECT_LT(Length(agent.Velocity()), 0.01f);
    // Stopping is a pause: the destination stays set, and standing still must not be taken for
    // arrival.
    EXPECT_TRUE(agent.HasDestination());
    EXPECT_FALSE(agent.HasArrived());
    agent.isStopped = false;
    ASSERT_LT(StepUntil([&] { return agent.HasArrived(); }, 1000), 1000);
    EXPECT_LT(Flat(agent.Object().Position(), {8, 0, 0}), 0.2f);
}

TEST_F(AgentTest, TwoAgentsWalkingAtEachOtherDoNotPassThrough) {
    Ground();
    NavMeshAgent& a = Agent("A", {-6, 0, 0});
    // The small offset in z breaks the perfect symmetry of a head-on meeting, so the agents have a
    // side to turn to.
    NavMeshAgent& b = Agent("B", {6, 0, 0.05f});
    Steps(1);
    a.SetDestination({6, 0, 0});
    b.SetDestination({-6, 0, 0});
    float closest = 100;
    const int steps = StepUntil(
        [&] {
            // Measured before the arrival test so that no step is left out. The start value of 100
            // is more than the ground between them, so the first look replaces it.
            closest = std::min(closest, Flat(a.Object().Position(), b.Object().Position()));
            return a.HasArrived() && b.HasArrived();
        },
        2000);
    EXPECT_LT(steps, 2000);
    // Their radii are 0.5 each: some squeeze is allowed, overlap is not.
    EXPECT_GT(closest, 0.85f);
}

TEST_F(AgentTest, AnOffMeshDestinationGoesToTheNearestReachablePoint) {
    Ground(8);
    // A closed room of walls inside the ground: its floor is mesh nobody outside can reach.
    Wall("North", {4, 1, 6}, {6, 2, 0.6f});
    Wall("South", {4, 1, 2}, {6, 2, 0.6f});
    Wall("East", {7, 1, 4}, {0.6f, 2, 4.6f});
    Wall("West", {1, 1, 4}, {0.6f, 2, 4.6f});
    NavMeshAgent& agent = Agent("Walker", {-4, 0, -4});
    Steps(1);
    // Far outside the ground.
    ASSERT_TRUE(agent.SetDestination({-40, 0, -4}));
    EXPECT_LT(agent.Destination().x, -7);
    EXPECT_GT(agent.Destination().x, -8.01f);
    ASSERT_LT(StepUntil([&] { return agent.HasArrived(); }, 1000), 1000);
    EXPECT_LT(agent.Object().Position().x, -7);
    // Inside the closed room: it stops at the outside of the wall nearest the wish.
    ASSERT_TRUE(agent.SetDestination({4, 0, 4}));
    ASSERT_LT(StepUntil([&] { return agent.HasArrived(); }, 1500), 1500);
    // The wish lies on mesh but in a separate piece, so the path leads as near as it can and is
    // marked as incomplete, though the agent still counts as arrived.
    EXPECT_EQ(agent.PathStatus(), NavPathStatus::Partial);
    const Vec3 p = agent.Object().Position();
    // These are the inner faces of the four walls: the west wall at x = 1, 0.6 thick, ends at 1.3.
    EXPECT_FALSE(p.x > 1.3f && p.x < 6.7f && p.z > 2.3f && p.z < 5.7f) << p.x << " " << p.z;
    EXPECT_LT(Flat(p, {4, 0, 4}), 4.0f);
}

TEST_F(AgentTest, WithoutAMeshAnAgentWarnsOnceAndStaysPut) {
    SceneObject& floor = S().CreateObject("Floor");
    floor.AddComponent<PlaneCollider>();  // geometry, but no settings: no mesh
    NavMeshAgent& agent = Agent("Walker", {1, 0, 2});
    Steps(1);
    EXPECT_FALSE(agent.SetDestination({5, 0, 5}));
    Steps(20);
    EXPECT_EQ(agent.Object().Position(), Vec3(1, 0, 2));
    EXPECT_FALSE(agent.IsOnNavMesh());
    // Compares the full list, so a second warning from the refused destination or the 20 steps
    // would fail.
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              std::vector<std::string>{
                  "NavMeshAgent on \"Walker\": the scene has no navigation mesh; the agent "
                  "stays put"});
}

TEST_F(AgentTest, HandsItsVelocityToARigidBodyWhenTold) {
    Ground();
    NavMeshAgent& agent = Agent("Walker", {-5, 0.5f, 0});
    // Matches the starting height, so the agent's origin rides half a unit above the mesh rather
    // than on it.
    agent.baseOffset = 0.5f;
    agent.driveRigidbody = true;
    auto& body = agent.Object().AddComponent<Rigidbody>();
    body.useGravity = false;
    Steps(1);
    agent.SetDestination({5, 0, 0});
    Steps(60);
    EXPECT_GT(body.Velocity().x, 1);
    EXPECT_GT(agent.Object().Position().x, -4);
    ASSERT_LT(StepUntil([&] { return agent.HasArrived(); }, 1000), 1000);
    EXPECT_LT(Flat(agent.Object().Position(), {5, 0, 0}), 0.5f);
}

TEST_F(AgentTest, DisablingTakesItOutOfTheCrowdAndKeepsItsDestination) {
    Ground();
    NavMeshAgent& agent = Agent("Walker", {-5, 0, 0});
    Steps(1);
    agent.SetDestination({5, 0, 0});
    Steps(30);
    agent.SetEnabled(false);
    // Checked without a step in between: the crowd must drop the agent as soon as it is disabled.
    EXPECT_EQ(Nav().AgentCount(), 0u);
    const Vec3 held = agent.Object().Position();
    Steps(30);
    EXPECT_EQ(agent.Object().Position(), held);
    // No new SetDestination follows, so the walk can finish only if the old destination was kept.
    agent.SetEnabled(true);
    ASSERT_LT(StepUntil([&] { return agent.HasArrived(); }, 1000), 1000);
    EXPECT_LT(Flat(agent.Object().Position(), {5, 0, 0}), 0.2f);
}

}  // namespace
}  // namespace navigation_test
