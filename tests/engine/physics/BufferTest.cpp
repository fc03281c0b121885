// Overlaps into a caller's buffer, and worlds that meet physics late.
#include "PhysicsFixture.h"

namespace physics_test {

namespace {
std::vector<std::string> Names(const std::vector<Ref<Collider>>& list) {
    std::vector<std::string> out;
    for (const Ref<Collider>& r : list) out.push_back(r ? r->Object().Name() : "(gone)");
    return out;
}
}  // namespace

// A ray into a caller's buffer finds what the returning form finds, nearest first, and leaves
// nothing of the last call behind (a miss empties it).
TEST_F(PhysicsTest, RaycastAllIntoABufferMatchesTheReturnedList) {
    for (int i = 0; i < 5; ++i) Box("Box" + std::to_string(i), {0, 0, 10.0f - 2 * i}, {1, 1, 1});
    Steps(0);
    PhysicsWorld* world = PhysicsWorld::Of(GetScene());
    ASSERT_NE(world, nullptr);
    const auto names = [](const std::vector<RaycastHit>& hits) {
        std::vector<std::string> out;
        for (const RaycastHit& h : hits) out.push_back(h.collider->Object().Name());
        return out;
    };
    std::vector<RaycastHit> buffer(3);
    EXPECT_EQ(world->RaycastAll({0, 0, -5}, {0, 0, 1}, buffer), 5u);
    EXPECT_EQ(names(buffer), (std::vector<std::string>{"Box4", "Box3", "Box2", "Box1", "Box0"}));
    EXPECT_EQ(names(buffer), names(world->RaycastAll({0, 0, -5}, {0, 0, 1})));
    EXPECT_EQ(world->RaycastAll({0, 0, -5}, {0, 0, 1}, buffer, 7.0f), 1u);
    EXPECT_EQ(names(buffer), std::vector<std::string>{"Box4"});
    EXPECT_EQ(world->RaycastAll({5, 0, -5}, {0, 0, 1}, buffer), 0u);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(world->RaycastAll({0, 0, -5}, {0, 0, 0}, buffer), 0u);
}

TEST_F(PhysicsTest, OverlapIntoABufferListsEachColliderOnceInSceneOrder) {
    // More hits than a short list, created in an order unrelated to their places; one object
    // has three colliders on its body, one a mesh whose triangles all reach into the sphere.
    std::vector<std::string> expected;
    for (int i = 0; i < 30; ++i) {
        const int k = (i * 11) % 30;
        SceneObject& o =
            Ball("B" + std::to_string(i), {std::cos(k * 0.21f) * 2, std::sin(k * 0.21f) * 2, 0},
                 0.3f, i % 3 == 0);
        expected.push_back(o.Name());
        if (i == 7) {
            o.AddComponent<BoxCollider>().size = {0.2f, 0.2f, 0.2f};
            o.AddComponent<CapsuleCollider>().radius = 0.1f;
            if (!o.GetComponent<Rigidbody>()) o.AddComponent<Rigidbody>();
            expected.insert(expected.end(), 2, o.Name());
        }
    }
    SceneObject& mesh = GetScene().CreateObject("Mesh");
    auto& mc = mesh.AddComponent<MeshCollider>();
    for (int i = 0; i < 8; ++i) {
        const float x = -0.4f + i * 0.1f;
        mc.vertices.insert(mc.vertices.end(), {{x, 0, -0.1f}, {x + 0.1f, 0, -0.1f}, {x, 0, 0.1f}});
        mc.triangles.insert(mc.triangles.end(), {i * 3, i * 3 + 1, i * 3 + 2});
    }
    expected.push_back("Mesh");
    Steps(0);

    std::vector<Ref<Collider>> buffer(5);  // stale entries are cleared first
    const std::size_t n = Physics::OverlapSphere({0, 0, 0}, 3, buffer);
    EXPECT_EQ(n, buffer.size());
    EXPECT_EQ(Names(buffer), expected);
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 3)), expected);
    const SceneObject& seven = *GetScene().Find("B7");
    const auto at = static_cast<std::ptrdiff_t>(std::find(expected.begin(), expected.end(), "B7") -
                                                expected.begin());
    EXPECT_EQ(buffer[static_cast<std::size_t>(at)].Get(), seven.GetComponent<SphereCollider>());
    EXPECT_EQ(buffer[static_cast<std::size_t>(at) + 1].Get(), seven.GetComponent<BoxCollider>());
    EXPECT_EQ(buffer[static_cast<std::size_t>(at) + 2].Get(),
              seven.GetComponent<CapsuleCollider>());

    // With the first switched off, the other two keep their order on the object.
    GetScene().Find("B7")->GetComponent<SphereCollider>()->SetEnabled(false);
    Physics::OverlapSphere({0, 0, 0}, 3, buffer);
    std::vector<std::string> without = expected;
    without.erase(without.begin() + at);
    EXPECT_EQ(Names(buffer), without);
    EXPECT_EQ(buffer[static_cast<std::size_t>(at)].Get(), seven.GetComponent<BoxCollider>());

    // Switched on again (as a hit box is on every attack), it takes its place back: ahead of its
    // object's other colliders and of every later object.
    seven.GetComponent<SphereCollider>()->SetEnabled(true);
    Physics::OverlapSphere({0, 0, 0}, 3, buffer);
    EXPECT_EQ(Names(buffer), expected);
    EXPECT_EQ(buffer[static_cast<std::size_t>(at)].Get(), seven.GetComponent<SphereCollider>());

    EXPECT_EQ(Physics::OverlapSphere({50, 50, 50}, 1, buffer), 0u);
    EXPECT_TRUE(buffer.empty());
}

TEST_F(PhysicsTest, SceneWithoutPhysicsStepsAndTakesBodiesLater) {
    Steps(3);
    EXPECT_EQ(World().StepCount(), 3u);
    EXPECT_EQ(World().CollisionObjectCount(), 0u);
    World().SetGravity({0, -5, 0});
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}));

    Ground();
    SceneObject& ball = Ball("Ball", {0, 3, 0});
    Steps(1);
    EXPECT_EQ(World().CollisionObjectCount(), 2u);
    // The gravity set before the simulation existed holds: v = 5 m/s² × t after the step.
    EXPECT_NEAR(ball.GetComponent<Rigidbody>()->Velocity().y, -5 * kStep, 1e-4f);
    Steps(150);
    EXPECT_NEAR(ball.Position().y, 0.5f, 0.05f);
}

}  // namespace physics_test
