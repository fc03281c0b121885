/*
 * Checks what rays, sphere casts and sphere overlaps find in a scene: which colliders, in what
 * order, with what contact data. Each test places objects with known extents through the fixture,
 * then queries through the static Physics functions and compares object names or numbers worked
 * out from the geometry. Many queries run straight after an object is created or moved, with no
 * step between, so they depend on the query itself bringing the physics world up to date. The
 * later tests change parents, layers and active state between queries and check that the answers
 * follow.
 */
#include "PhysicsFixture.h"

#include <algorithm>

namespace physics_test {

namespace {
// Order and repeats are kept, so an object with two matching colliders appears twice. The order
// checks below rely on this.
std::vector<std::string> Names(const std::vector<Ref<Collider>>& list) {
    std::vector<std::string> out;
    for (const Ref<Collider>& c : list) out.push_back(c->Object().Name());
    return out;
}
}  // namespace

TEST_F(PhysicsTest, EveryQueryHonoursLayerMasks) {
    SceneObject& three = Box("Three", {0, 0, 5}, {1, 1, 1});
    three.SetLayer(3);
    SceneObject& five = Box("Five", {0, 0, 10}, {1, 1, 1});
    five.SetLayer(5);
    struct Case {
        LayerMask mask;
        std::string nearest;  // empty: nothing
        std::vector<std::string> overlap;
    };
    // The boxes span z 4.5 to 5.5 and 9.5 to 10.5, and the overlap sphere reaches from 4.5 to
    // 10.5, so with a full mask it touches both while a cast stops at Three. Masking out layer 3
    // must let the casts pass through Three to Five, not end there with nothing.
    const Case cases[] = {
        {kAllLayers, "Three", {"Three", "Five"}},
        {Physics::LayerBit(3), "Three", {"Three"}},
        {Physics::LayerBit(5), "Five", {"Five"}},
        {Physics::LayerBit(3) | Physics::LayerBit(5), "Three", {"Three", "Five"}},
        {Physics::LayerBit(0), "", {}},
        {LayerMask(), "", {}},
        {LayerMask::Named({"Player", "Enemy"}), "", {}},
        {LayerMask::Named({"Water", "UI"}), "Five", {"Five"}},
    };
    for (const Case& c : cases) {
        // No step has run since the boxes were made, so the first query also has to pick up the
        // new objects and their layers.
        auto ray = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, c.mask);
        auto sphere = Physics::SphereCast({0, 0, 0}, 0.2f, {0, 0, 1}, 100, c.mask);
        const auto overlap = Physics::OverlapSphere({0, 0, 7.5f}, 3, c.mask);
        if (c.nearest.empty()) {
            EXPECT_FALSE(ray) << c.mask;
            EXPECT_FALSE(sphere) << c.mask;
        } else {
            // These must be asserts: the lines below dereference the hits, which is only valid
            // when there is one.
            ASSERT_TRUE(ray) << c.mask;
            ASSERT_TRUE(sphere) << c.mask;
            EXPECT_EQ(ray->collider->Object().Name(), c.nearest);
            EXPECT_EQ(sphere->collider->Object().Name(), c.nearest);
        }
        EXPECT_EQ(Names(overlap), c.overlap) << c.mask;
    }
}

TEST_F(PhysicsTest, RaycastReportsPointNormalDistanceAndBody) {
    SceneObject& target = Box("Target", {0, 0, 5}, {2, 2, 2});
    auto& rb = target.AddComponent<Rigidbody>();
    rb.isKinematic = true;
    // The direction has length 2 but the expected distance is 4, the gap to the near face at z = 5
    // - 1. Distances are thus in world units and do not scale with the length of the direction.
    auto hit = Physics::Raycast({0, 0.5f, 0}, {0, 0, 2}, 10);
    ASSERT_TRUE(hit);
    ExpectNear(hit->point, {0, 0.5f, 4});
    ExpectNear(hit->normal, {0, 0, -1});
    EXPECT_NEAR(hit->distance, 4, 1e-3f);
    EXPECT_EQ(hit->rigidbody.Get(), &rb);
    EXPECT_EQ(hit->collider.Get(), target.GetComponent<BoxCollider>());
    // The face is 4 away, so a limit of 3.9 ends just in front of it.
    EXPECT_FALSE(Physics::Raycast({0, 0.5f, 0}, {0, 0, 1}, 3.9f));  // too short
    EXPECT_FALSE(Physics::Raycast({0, 0.5f, 0}, {0, 0, 0}, 10));  // no direction
}

TEST_F(PhysicsTest, RaycastIgnoresTriggersWhenAsked) {
    // The trigger spans z 2 to 4 and hides the wall, whose near face is at 7, from anything coming
    // along the axis.
    Box("Zone", {0, 0, 3}, {2, 2, 2}, true);
    Box("Wall", {0, 0, 8}, {2, 2, 2});
    auto counting = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20, kAllLayers, QueryTriggers::Collide);
    ASSERT_TRUE(counting);
    EXPECT_EQ(counting->collider->Object().Name(), "Zone");
    auto ignoring = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20, kAllLayers, QueryTriggers::Ignore);
    ASSERT_TRUE(ignoring);
    EXPECT_EQ(ignoring->collider->Object().Name(), "Wall");
    // This sphere spans z 2.5 to 3.5, wholly within the trigger and far from the wall, so nothing
    // may be left once triggers are ignored.
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 3}, 0.5f, kAllLayers, QueryTriggers::Ignore)),
              std::vector<std::string>{});
    auto sphere =
        Physics::SphereCast({0, 0, -2}, 0.3f, {0, 0, 1}, 20, kAllLayers, QueryTriggers::Ignore);
    ASSERT_TRUE(sphere);
    EXPECT_EQ(sphere->collider->Object().Name(), "Wall");
}

TEST_F(PhysicsTest, RaycastAllListsEveryHitNearestFirst) {
    // The far box is created first, so a list in creation order would fail here.
    Box("Far", {0, 0, 9}, {1, 1, 1});
    Box("Near", {0, 0, 3}, {1, 1, 1});
    const auto hits = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 20);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].collider->Object().Name(), "Near");
    EXPECT_EQ(hits[1].collider->Object().Name(), "Far");
}

TEST_F(PhysicsTest, CastsSkipCollidersTheyStartInside) {
    SceneObject& self = GetScene().CreateObject("Self");
    auto& capsule = self.AddComponent<CapsuleCollider>();
    // Raising the centre by 1 puts both start points below, y = 0.6 and y = 1, inside the capsule
    // while the ground stays at y = 0.
    capsule.center = {0, 1, 0};
    Ground();
    // A ground probe from inside the capsule reaches the ground under it.
    auto probe = Physics::SphereCast({0, 0.6f, 0}, 0.25f, {0, -1, 0}, 1);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->collider->Object().Name(), "Ground");
    // The sphere's lowest point starts at 0.6 - 0.25 = 0.35 above the ground, and that is how far
    // it can travel.
    EXPECT_NEAR(probe->distance, 0.35f, 1e-3f);
    auto ray = Physics::Raycast({0, 1, 0}, {0, -1, 0}, 5);
    ASSERT_TRUE(ray);
    EXPECT_EQ(ray->collider->Object().Name(), "Ground");
}

TEST_F(PhysicsTest, SphereCastOntoASlopeReportsTheSlopeNormal) {
    SceneObject& slope = Box("Slope", {0, 0, 0}, {20, 1, 20});
    slope.SetRotation(Euler(0, 0, 30));
    auto hit = Physics::SphereCast({0, 5, 0}, 0.5f, {0, -1, 0}, 10);
    ASSERT_TRUE(hit);
    // The slope's own up axis is the normal of its tilted top face, so the expected value follows
    // the rotation.
    const Vec3 expected = slope.Up();
    ExpectNear(hit->normal, expected, 1e-3f);
    EXPECT_NEAR(Angle(hit->normal, Axis::Up), 30, 0.05f);
    // The sphere rests on the face: its centre is one radius off the plane.
    const Vec3 centre = Vec3(0, 5, 0) + Vec3(0, -1, 0) * hit->distance;
    // The slope's position is the middle of the box: half its thickness of 1 leads to the face,
    // and the sphere's radius adds the other 0.5.
    EXPECT_NEAR(Dot(centre - slope.Position(), expected), 0.5f + 0.5f, 1e-2f);
    // Going up leads away from the slope, so a cast of the same length finds nothing.
    EXPECT_FALSE(Physics::SphereCast({0, 5, 0}, 0.5f, {0, 1, 0}, 10));
}

TEST_F(PhysicsTest, OverlapOrderFollowsSceneOrderAndIsStable) {
    // Created in an order unrelated to their places; several colliders on one object.
    const Vec3 places[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0.5f, 0.5f, 0}};
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) {
        // Even numbers get a body and odd ones do not, so bodies and separate colliders alternate.
        // An implementation that lists one kind before the other would break the expected order.
        SceneObject& o = Ball("O" + std::to_string(i), places[i], 0.3f, i % 2 == 0);
        expected.push_back(o.Name());
        if (i == 2) {
            // The second collider on O2 has to follow the first directly, in the order they were
            // added, so O2 is expected twice in a row.
            o.AddComponent<BoxCollider>().size = {0.2f, 0.2f, 0.2f};
            expected.push_back(o.Name());
        }
    }
    // Zero steps run nothing: the order must already be right for objects the simulation has never
    // advanced.
    Steps(0);
    const auto first = Names(Physics::OverlapSphere({0, 0, 0}, 2));
    EXPECT_EQ(first, expected);
    const auto colliders = Physics::OverlapSphere({0, 0, 0}, 2);
    // Names alone cannot tell O2's two colliders apart, so their identity is checked at the two
    // places where O2 appears.
    EXPECT_EQ(colliders[2].Get(), GetScene().Find("O2")->GetComponent<SphereCollider>());
    EXPECT_EQ(colliders[3].Get(), GetScene().Find("O2")->GetComponent<BoxCollider>());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 2)), first);
    // Only what reaches into the sphere.
    EXPECT_EQ(Names(Physics::OverlapSphere({1.5f, 0, 0}, 0.3f)), std::vector<std::string>{"O0"});
}

TEST_F(PhysicsTest, OverlapOrderIsTheSameInAnotherRun) {
    // Builds the same scene from nothing each time, so only state carried over or an unstable
    // order, such as one based on addresses, could make the two lists differ.
    auto run = [this](std::vector<std::string>& out) {
        Scene& s = engine.NewScene("Run");
        for (int i = 0; i < 12; ++i) {
            // As 7 and 12 share no factor, i * 7 % 12 gives each number once but shuffled: 0, 7,
            // 2, 9 and so on. Sorting by name would therefore not match creation order.
            SceneObject& o = s.CreateObject("N" + std::to_string((i * 7) % 12));
            o.SetPosition({std::sin(i * 1.3f), std::cos(i * 0.7f), 0});
            o.AddComponent<SphereCollider>().radius = 0.2f;
            // Every third object gets a body, so both kinds are mixed; without gravity the bodies
            // do not fall while the frames run.
            if (i % 3 == 0) o.AddComponent<Rigidbody>().useGravity = false;
        }
        engine.StepFrames(3);
        out = Names(Physics::OverlapSphere({0, 0, 0}, 1.5f));
    };
    std::vector<std::string> a, b;
    run(a);
    run(b);
    // Two empty lists would also be equal, so the comparison below proves something only if the
    // query found objects.
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

}  // namespace physics_test

namespace physics_test {

// A query brings the world up to date when a collider's object, a body's object or a parent of
// one moved; a leaf nobody watches (a shot) moving leaves the world as it was.
TEST_F(PhysicsTest, QueriesSeeWhatMovedAndIgnoreUnwatchedLeaves) {
    SceneObject& shot = GetScene().CreateObject("Shot");
    SceneObject& rig = GetScene().CreateObject("Rig");
    // The rig is still at the origin when the crate joins it, so the crate's place in the world
    // stays the same.
    Box("Crate", {0, 0, 0}, {1, 1, 1}).SetParent(&rig);
    Ball("Ball", {10, 0, 0}, 0.5f, false);
    Steps(1);
    ASSERT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 0.2f)), std::vector<std::string>{"Crate"});

    // Taken after the step, so that creating and parenting the objects does not count as a move
    // below.
    const std::uint64_t epoch = SceneObject::WatchedTransformEpoch();
    shot.SetPosition({3, 0, 0});
    EXPECT_EQ(SceneObject::WatchedTransformEpoch(), epoch);
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 0.2f)), std::vector<std::string>{"Crate"});

    // The crate rides on a parent without a collider of its own.
    rig.SetPosition({0, 0, 5});
    EXPECT_NE(SceneObject::WatchedTransformEpoch(), epoch);
    // No step lies between the move and this query. The old place must be empty and the new one
    // filled, which catches a collider left behind as well as one not moved.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 0.2f).empty());
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 5}, 0.2f)), std::vector<std::string>{"Crate"});

    GetScene().Find("Ball")->SetPosition({20, 0, 0});
    EXPECT_EQ(Names(Physics::OverlapSphere({20, 0, 0}, 0.2f)), std::vector<std::string>{"Ball"});
    EXPECT_TRUE(Physics::OverlapSphere({10, 0, 0}, 0.2f).empty());
}

// A body's compound is rebuilt as parts join in any order, leave and come back (a pooled
// shot): each hit still names its own part.
TEST_F(PhysicsTest, EachPartOfABodyIsHitAsItselfInWhateverOrderThePartsJoined) {
    SceneObject& rig = GetScene().CreateObject("Rig");
    // A kinematic body does not fall, so the parts stay at the heights and places the rays below
    // aim at.
    rig.AddComponent<Rigidbody>().isKinematic = true;
    const char* names[] = {"A", "B", "C"};
    SceneObject* parts[3];
    for (int i = 0; i < 3; ++i) {
        parts[i] = &GetScene().CreateObject(names[i], &rig);
        // The parts sit at x = -3, 0 and 3 in order of name, far enough apart for a ray straight
        // down to meet one at most.
        parts[i]->SetLocalPosition({3.0f * static_cast<float>(i - 1), 0, 0});
    }
    // The colliders join as C, A, B, so the order of the body's shapes differs from the order of
    // the names. A mix-up between a shape and its collider then shows as a wrong name.
    for (int i : {2, 0, 1}) parts[i]->AddComponent<BoxCollider>();
    // A miss, or a hit whose collider is gone, gives "-", so a failed comparison shows a readable
    // value and nothing is dereferenced.
    const auto hitAt = [](float x) {
        const auto hit = Physics::Raycast({x, 5, 0}, {0, -1, 0});
        return hit && hit->collider ? hit->collider->Object().Name() : std::string("-");
    };
    const auto check = [&](const char* when) {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(hitAt(3.0f * static_cast<float>(i - 1)), names[i]) << when;
    };
    Steps(1);
    check("joined C, A, B");
    parts[0]->SetActive(false);
    Steps(1);
    // The part that left must be gone from the body. Only after this is it brought back, which
    // makes the body take a part in again rather than keep the old one.
    EXPECT_EQ(hitAt(-3), "-");
    parts[0]->SetActive(true);
    Steps(1);
    check("A left and came back");
}

}  // namespace physics_test

namespace physics_test {

// A query on a few layers among many objects tests those layers' objects alone; it must find
// exactly what the whole-world search finds on those layers: solid and trigger, body and
// separate collider, at the edge of the sphere, after moves, a change of layer and a removal.
TEST_F(PhysicsTest, AQueryOnAFewLayersFindsWhatTheWholeWorldSearchFinds) {
    constexpr int kTarget = 8;
    Ground();
    for (int i = 0; i < 60; ++i) {
        // Ten columns 1.7 apart by six rows 1.9 apart, with heights cycling through 0.5, 1.5 and
        // 2.5, cover much of the area the queries below search.
        const Vec3 at(static_cast<float>(i % 10) * 1.7f - 8, 0.5f + static_cast<float>(i % 3),
                      static_cast<float>(i / 10) * 1.9f - 6);
        // Multiples of four are boxes without a body, and multiples of eight are triggers too; of
        // the balls, those with remainder 3 have no body. So Crowd4 is a solid separate collider
        // and Crowd5 a body, which the layer changes below rely on.
        if (i % 4 == 0)
            Box("Crowd" + std::to_string(i), at, {0.8f, 0.8f, 0.8f}, i % 8 == 0);
        else
            Ball("Crowd" + std::to_string(i), at, 0.4f, i % 4 != 3);
    }
    std::vector<SceneObject*> targets;
    auto target = [&](SceneObject& o) -> SceneObject& {
        o.SetLayer(kTarget);
        targets.push_back(&o);
        return o;
    };
    SceneObject& walker = target(GetScene().CreateObject("Walker"));
    walker.SetPosition({1, 1, 1});
    auto& capsule = walker.AddComponent<CapsuleCollider>();
    capsule.radius = 0.4f;
    capsule.height = 1.8f;
    walker.AddComponent<Rigidbody>().isKinematic = true;
    SceneObject& arm = target(Box("Arm", {1.6f, 1.2f, 1}, {0.5f, 0.2f, 0.2f}));
    // The arm has no body of its own and joins the walker's, so one body carries two colliders on
    // the layer.
    arm.SetParent(&walker);
    target(Box("Zone", {-4, 1, 3}, {2, 2, 2}, true));
    target(Ball("Rolling", {3, 2, -4}, 0.5f));
    target(Ball("Post", {6, 1, 6}, 0.3f, false));
    Steps(2);

    const LayerMask few = Physics::LayerBit(kTarget);
    // Compares the search on one layer with a search on all layers filtered by hand. The lists are
    // compared as they are, so the order must agree as well as the members.
    auto check = [&](const std::string& when) {
        int found = 0;
        for (int i = 0; i < 40; ++i) {
            const Vec3 center(std::sin(i * 1.7f) * 7, std::cos(i * 0.9f) * 2 + 1,
                              std::sin(i * 0.6f + 1) * 7);
            // Radii run from 0.5 to 8.5, so some spheres take in little and others much of the
            // scene.
            const float radius = 0.5f + static_cast<float>(i % 9);
            for (QueryTriggers t : {QueryTriggers::Collide, QueryTriggers::Ignore}) {
                std::vector<std::string> expected;
                for (const Ref<Collider>& c : Physics::OverlapSphere(center, radius, kAllLayers, t))
                    if (c->Object().Layer() == kTarget) expected.push_back(c->Object().Name());
                EXPECT_EQ(Names(Physics::OverlapSphere(center, radius, few, t)), expected)
                    << when << ", query " << i;
                // Counts matches over all queries: if no sphere ever reached a target, every
                // comparison would pass on two empty lists.
                found += static_cast<int>(expected.size());
            }
        }
        EXPECT_GT(found, 0) << when;
    };
    check("at rest");

    // The sphere's surface just short of the post's, and just reaching it.
    const Vec3 post = GetScene().Find("Post")->Position();
    // The post has radius 0.3 and its centre is 3 away, so the gap is 2.7, between the two radii
    // tried.
    EXPECT_TRUE(Physics::OverlapSphere(post + Vec3(3, 0, 0), 2.69f, few).empty());
    EXPECT_EQ(Names(Physics::OverlapSphere(post + Vec3(3, 0, 0), 2.71f, few)),
              std::vector<std::string>{"Post"});

    // The arm rides along with its parent, so both colliders on the layer move at once.
    walker.SetPosition({-2, 1, -2});
    Steps(20);  // the rolling ball falls and rolls
    check("after moving");

    // A separate collider, then a body join the layer; a trigger leaves it.
    for (const char* joining : {"Crowd4", "Crowd5"}) {
        GetScene().Find(joining)->SetLayer(kTarget);
        Steps(1);
        check(std::string("after ") + joining + " joined");
        // A tiny sphere at the object's own centre shows that the new member is really found on
        // its layer, which equal lists alone would not prove.
        EXPECT_EQ(Names(Physics::OverlapSphere(GetScene().Find(joining)->Position(), 0.1f, few)),
                  std::vector<std::string>{joining});
    }
    // Leaving the layer is the opposite case: the trigger still exists in the world but must no
    // longer turn up in the layer's search.
    GetScene().Find("Zone")->SetLayer(0);
    Steps(1);
    check("after the zone left");

    GetScene().Destroy(*GetScene().Find("Rolling"));
    Steps(1);
    check("after a removal");

    // A cast on the few layers skips the walker it starts in and meets its arm.
    const auto cast = Physics::SphereCast({-2, 1, -2}, 0.2f, {1, 0, 0}, 20, few);
    ASSERT_TRUE(cast);
    // The arm kept its offset of 0.6 ahead and 0.2 above the walker, so its underside is at y =
    // 1.1. The sphere travels at y = 1 with radius 0.2 and reaches 1.2, enough to touch it.
    EXPECT_EQ(cast->collider->Object().Name(), "Arm");
}

}  // namespace physics_test
