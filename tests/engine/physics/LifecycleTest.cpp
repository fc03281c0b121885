/*
 * Checks that the physics world keeps pace with the scene: objects switched on or off, copied,
 * destroyed, resized or left behind by a scene switch. The evidence is either a query such as
 * Raycast and OverlapSphere or the world's counts of bodies and collision objects. Several checks
 * depend on timing, since some changes must show in queries at once and others only after a step,
 * so the position of each Steps() call matters. The remaining tests cover mesh input, registered
 * field names and loading physics components from scene JSON.
 */
#include "PhysicsFixture.h"

#include "engine/core/Registry.h"
#include "engine/data/SceneSerializer.h"

namespace physics_test {

TEST_F(PhysicsTest, DeactivatedObjectIsOutOfEveryQuery) {
    SceneObject& target = Ball("Target", {0, 0, 5}, 0.5f);
    target.GetComponent<Rigidbody>()->useGravity = false;
    SceneObject& child = GetScene().CreateObject("Child", &target);
    child.AddComponent<BoxCollider>();
    child.SetLocalPosition({0, 3, 0});
    Box("Zone", {0, 0, 10}, {1, 1, 1}, true);
    auto anything = [&] {
        return Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20).has_value() ||
               Physics::SphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, 20).has_value() ||
               !Physics::OverlapSphere({0, 0, 5}, 6).empty();
    };
    // The three hits are the target's sphere, its child's box at y 3, and the zone at z 10, whose
    // centre is 5 away from a query of radius 6. Triggers count in overlaps.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 5}, 6).size(), 3u);
    // Deactivating the parent must take the child's box out too. The overlap is what catches it,
    // as the rays run along the z axis and pass well below y 3.
    target.SetActive(false);
    GetScene().Find("Zone")->SetActive(false);
    EXPECT_FALSE(anything());
    // Asked again after stepping, so that a step cannot bring deactivated objects back into the
    // world.
    Steps(3);
    EXPECT_FALSE(anything());
    target.SetActive(true);
    // Zone is still off, which leaves the target's sphere and the child's box.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 5}, 6).size(), 2u);
    // A disabled collider is out too.
    target.GetComponent<SphereCollider>()->SetEnabled(false);
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 5}, 6).size(), 1u);
}

TEST_F(PhysicsTest, BodiesAndCollidersComeAndGoWithTheirObjects) {
    SceneObject& original = Ball("Template", {0, 2, 0});
    original.GetComponent<SphereCollider>()->radius = 0.75f;
    original.SetActive(false);
    Ground();
    Steps(1);
    EXPECT_EQ(World().CollisionObjectCount(), 1u);  // the ground only
    std::vector<SceneObject*> copies;
    for (int i = 0; i < 3; ++i) {
        SceneObject* copy =
            GetScene().Instantiate(original, Vec3(i * 3.0f, 2, 0), Quat(1, 0, 0, 0));
        // The template is inactive, so each copy is switched on here before it can join the world.
        // Copies stand 3 apart with radius 0.75 and never touch.
        copy->SetActive(true);
        copies.push_back(copy);
    }
    Steps(100);
    EXPECT_EQ(World().BodyCount(), 3u);
    // Three bodies plus the ground plane. A Rigidbody object counts in both totals, static
    // geometry only in this one.
    EXPECT_EQ(World().CollisionObjectCount(), 4u);
    for (SceneObject* c : copies) EXPECT_NEAR(c->Position().y, 0.75f, 0.02f);  // copied radius
    GetScene().Destroy(*copies[1]);
    Steps(1);
    EXPECT_EQ(World().BodyCount(), 2u);
    EXPECT_EQ(World().CollisionObjectCount(), 3u);
    // The query reaches down to y -0.2 and so crosses the plane, while the destroyed copy that
    // stood at x 3 must no longer add a hit.
    EXPECT_EQ(Physics::OverlapSphere({3, 0.3f, 0}, 0.5f).size(), 1u);  // only the ground
    copies[0]->SetActive(false);
    // No step comes before this check: deactivation removes the object from the world at once.
    EXPECT_EQ(World().CollisionObjectCount(), 2u);
    copies[0]->SetActive(true);
    Steps(1);
    EXPECT_EQ(World().CollisionObjectCount(), 3u);
    GetScene().Destroy(*copies[2]->GetComponent<Rigidbody>());
    Steps(2);  // gone at the end of the first frame, static geometry from the next step
    // Its collider stays as static geometry.
    EXPECT_EQ(World().BodyCount(), 1u);
    // Ground, the first copy, and the third copy's sphere, now without a body.
    EXPECT_EQ(World().CollisionObjectCount(), 3u);
    EXPECT_FALSE(copies[2]->GetComponent<SphereCollider>()->AttachedRigidbody());
}

TEST_F(PhysicsTest, CapsuleResizedAtRunTime) {
    Ground();
    SceneObject& body = GetScene().CreateObject("Robot");
    auto& capsule = body.AddComponent<CapsuleCollider>();
    capsule.radius = 0.3f;
    capsule.height = 2;
    capsule.center = {0, 1, 0};
    auto& rb = body.AddComponent<Rigidbody>();
    // Without this the upright capsule could tip over and the height checks below would mean
    // nothing.
    rb.FreezeRotation(true);
    Steps(30);
    EXPECT_NEAR(body.Position().y, 0, 0.02f);
    // The capsule spans y 0 to 2, so a ray at 1.8 passes through its upper cap. At height 1 it
    // spans 0 to 1, where 1.8 misses and 0.8 hits.
    auto headHit = [&] { return Physics::Raycast({-2, 1.8f, 0}, {1, 0, 0}, 4).has_value(); };
    EXPECT_TRUE(headHit());
    // Crouch: half the height and half the centre; the feet stay on the ground.
    capsule.SetHeight(1);
    capsule.SetCenter({0, 0.5f, 0});
    EXPECT_FALSE(headHit());
    EXPECT_TRUE(Physics::Raycast({-2, 0.8f, 0}, {1, 0, 0}, 4).has_value());
    Steps(30);
    EXPECT_NEAR(body.Position().y, 0, 0.02f);
    // Fields set directly apply at the next step.
    capsule.height = 2;
    capsule.center = {0, 1, 0};
    Steps(1);
    EXPECT_TRUE(headHit());
    EXPECT_NEAR(body.Position().y, 0, 0.05f);
}

TEST_F(PhysicsTest, MeshColliderIsStaticGround) {
    SceneObject& floor = GetScene().CreateObject("Floor");
    // Two triangles form a 10 by 10 square at y 0. With this index order, cross(second - first,
    // third - first) points down for each, which matters if the order is edited.
    floor.AddComponent<MeshCollider>().SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}},
                                               {0, 2, 1, 0, 3, 2});
    SceneObject& ball = Ball("Ball", {0, 2, 0});
    Steps(100);
    EXPECT_NEAR(ball.Position().y, 0.5f, 0.03f);
    // At x 1, z 1 the ray passes about 1.41 from the ball's axis, beyond its 0.5 radius, so the
    // floor is the first thing hit.
    auto hit = Physics::Raycast({1, 5, 1}, {0, -1, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->Object().Name(), "Floor");
    // Bad indices are a configuration error and leave no geometry.
    SceneObject& bad = GetScene().CreateObject("Bad");
    // There is one vertex, so indices 1 and 2 point past the end.
    bad.AddComponent<MeshCollider>().SetMesh({{0, 0, 0}}, {0, 1, 2});
    Steps(1);
    EXPECT_TRUE(log.Contains(LogLevel::Error,
                             "MeshCollider on \"Bad\": triangle indices are not triples of vertex "
                             "indices"));
}

TEST_F(PhysicsTest, EveryTypeIsRegisteredWithItsFields) {
    struct Case {
        const char* type;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"Rigidbody", {"mass", "drag", "angularDrag", "useGravity", "isKinematic", "constraints"}},
        {"BoxCollider", {"isTrigger", "center", "size"}},
        {"SphereCollider", {"isTrigger", "center", "radius"}},
        {"CapsuleCollider", {"isTrigger", "center", "radius", "height", "direction"}},
        {"MeshCollider", {"isTrigger", "vertices", "triangles"}},
        {"PlaneCollider", {"isTrigger"}},
        {"ConstantForce", {"force", "relativeForce", "torque", "relativeTorque"}},
    };
    for (const Case& c : cases) {
        const TypeInfo* info = Registry::Find(c.type);
        ASSERT_NE(info, nullptr) << c.type;
        EXPECT_TRUE(info->IsCreatable());
        std::vector<std::string> names;
        for (const ComponentField* f : info->Fields()) names.push_back(f->name);
        // Names and their order must both match, so adding, removing or reordering a registered
        // field means updating the table above.
        EXPECT_EQ(names, c.fields) << c.type;
    }
}

TEST_F(PhysicsTest, SceneFileCarriesPhysicsComponents) {
    const Json objects = Json::parse(R"([
        {"id": 1, "name": "Crate", "components": [
            {"type": "BoxCollider", "fields": {"size": [2, 1, 2], "isTrigger": true}},
            {"type": "Rigidbody", "fields": {"mass": 4, "constraints": "FreezeRotation"}}
        ]}
    ])");
    auto read =
        engine::SceneSerializer::ReadObjects(GetScene(), objects, "test.json", nullptr, true);
    ASSERT_TRUE(read.Ok()) << read.Error();
    SceneObject* crate = GetScene().Find("Crate");
    ASSERT_NE(crate, nullptr);
    // The JSON array becomes a Vec3, and the constraint is given by its enumerator name, not a
    // number.
    EXPECT_EQ(crate->GetComponent<BoxCollider>()->size, Vec3(2, 1, 2));
    EXPECT_TRUE(crate->GetComponent<BoxCollider>()->isTrigger);
    EXPECT_EQ(crate->GetComponent<Rigidbody>()->mass, 4);
    EXPECT_EQ(crate->GetComponent<Rigidbody>()->constraints, RigidbodyConstraints::FreezeRotation);
}

TEST_F(PhysicsTest, SceneSwitchLeavesNoBulletObjectsBehind) {
    Ground();
    for (int i = 0; i < 5; ++i) Ball("B" + std::to_string(i), {i * 2.0f, 1, 0});
    Steps(10);
    engine.NewScene("Next");
    // World() looks the world up through the active scene, so this asks the new scene. A
    // PhysicsWorld reference saved before the switch would not.
    EXPECT_EQ(World().CollisionObjectCount(), 0u);
    Ball("Fresh", {0, 1, 0});
    Steps(1);
    EXPECT_EQ(World().CollisionObjectCount(), 1u);
}

}  // namespace physics_test
