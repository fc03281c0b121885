/*
 * Checks how scene objects are found, linked and placed in the world. The Lookups tests search
 * small scenes by tag, name, path and component type, and cover parenting, layers and turning. The
 * WorldPlacement tests start from the same six-object Tree, change something in it and compare
 * world values with the walked ones from WalkedTransform.h. Reads before a change matter there,
 * because a stale value can only show up if it was cached first. Results known in numbers go
 * through ExpectNear, which allows for rounding, while SameBits demands exact equality.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "Recorder.h"
#include "WalkedTransform.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"

using namespace engine;
using enginetest::ExpectWalked;
using enginetest::SameBits;

namespace {

class Marker : public Component {};
class SpecialMarker : public Marker {};
// Runs during static initialisation, before a test body adds a component. The && evaluates left to
// right, so Marker is registered before SpecialMarker names it as its base.
const bool kRegistered = Registry::Component<Marker>("Marker") &&
                         Registry::Component<SpecialMarker>("SpecialMarker").Base<Marker>();

class Lookups : public enginetest::EngineTest {};

// Compares by the distance between the points, so the error of all three axes together must stay
// within 1e-4. The actual point is printed because a failure otherwise shows only that distance.
void ExpectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(Distance(a, b), 0.0f, 1e-4f) << a.x << "," << a.y << "," << a.z;
}

TEST_F(Lookups, TagLookupsSkipInactiveObjectsAndKeepSceneOrder) {
    auto& first = scene().CreateObject("first");
    auto& second = scene().CreateObject("second");
    auto& third = scene().CreateObject("third");
    for (SceneObject* o : {&first, &second, &third}) o->SetTag("Player");
    EXPECT_EQ(scene().FindWithTag("Player"), &first);
    first.SetActive(false);
    EXPECT_EQ(scene().FindWithTag("Player"), &second);
    EXPECT_EQ(scene().FindAllWithTag("Player"), (std::vector<SceneObject*>{&second, &third}));
    second.SetTag("Other");
    EXPECT_EQ(scene().FindAllWithTag("Player"), (std::vector<SceneObject*>{&third}));
    // Reactivated last, yet found first again: switching an object off and on doesn't cost it its
    // place in the scene order.
    first.SetActive(true);
    EXPECT_EQ(scene().FindWithTag("Player"), &first);  // order is creation order, not tag order
    EXPECT_EQ(scene().FindWithTag("Nobody"), nullptr);
}

TEST_F(Lookups, ByNamePathAndChildren) {
    auto& canvas = scene().CreateObject("Canvas");
    auto& panel = scene().CreateObject("Panel", &canvas);
    auto& button = scene().CreateObject("Close", &panel);
    EXPECT_EQ(scene().Find("Close"), &button);
    EXPECT_EQ(scene().Find("Canvas/Panel/Close"), &button);
    EXPECT_EQ(canvas.FindChild("Panel/Close"), &button);
    EXPECT_EQ(canvas.FindChild("Close"), nullptr);  // not a direct child
    EXPECT_EQ(button.Path(), "Canvas/Panel/Close");
    // Only the panel is switched off. The button's own flag is untouched, but an inactive parent
    // is enough to hide it from Find.
    panel.SetActive(false);
    EXPECT_EQ(scene().Find("Close"), nullptr);
    EXPECT_EQ(scene().FindIncludingInactive("Close"), &button);
    EXPECT_EQ(canvas.Child(5), nullptr);
    // The one error comes from Child(5), an index past the canvas's single child. The searches
    // above that found nothing returned null without logging, or the count would be higher.
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
}

TEST_F(Lookups, ComponentsByTypeIncludeDerivedTypesInSceneOrder) {
    auto& a = scene().CreateObject("a");
    auto& b = scene().CreateObject("b");
    // The derived component sits on the object created first, so the expected list checks scene
    // order and the match on a base type at once.
    SpecialMarker& special = a.AddComponent<SpecialMarker>();
    Marker& plain = b.AddComponent<Marker>();
    EXPECT_EQ(scene().FindComponents<Marker>(), (std::vector<Marker*>{&special, &plain}));
    EXPECT_EQ(scene().FindComponent<SpecialMarker>(), &special);
    a.SetActive(false);
    EXPECT_EQ(scene().FindComponent<Marker>(), &plain);
    EXPECT_EQ(scene().FindComponents<Marker>(true).size(), 2u);
}

TEST_F(Lookups, ComponentsInChildrenAndParents) {
    auto& root = scene().CreateObject("root");
    auto& mid = scene().CreateObject("mid", &root);
    auto& leaf = scene().CreateObject("leaf", &mid);
    Marker& m = leaf.AddComponent<Marker>();
    Marker& top = root.AddComponent<Marker>();
    // Both searches begin at the object itself: root finds its own marker before the one on leaf,
    // and leaf finds its own before the one on root. Mid has none, so it gets the leaf's going
    // down and the root's going up.
    EXPECT_EQ(root.GetComponentInChildren<Marker>(), &top);
    EXPECT_EQ(mid.GetComponentInChildren<Marker>(), &m);
    EXPECT_EQ(leaf.GetComponentInParent<Marker>(), &m);
    EXPECT_EQ(mid.GetComponentInParent<Marker>(), &top);
    // Switching off mid takes leaf out of the search as well, leaving only the root's own marker.
    // Passing true counts both again.
    mid.SetActive(false);
    EXPECT_EQ(root.GetComponentsInChildren<Marker>().size(), 1u);
    EXPECT_EQ(root.GetComponentsInChildren<Marker>(true).size(), 2u);
}

TEST_F(Lookups, ReparentingKeepsWorldPlacementOrLocalPlacement) {
    auto& parent = scene().CreateObject("parent");
    parent.SetPosition({10, 0, 0});
    parent.SetRotation(Euler(0, 90, 0));
    parent.SetLocalScale({2, 2, 2});
    auto& child = scene().CreateObject("child");
    child.SetPosition({0, 1, 5});

    // Keeping the world placement means new local values. The offset from the parent is (-10, 1,
    // 5); undoing the 90 degree turn gives (-5, 1, -10) and halving for the scale gives a local
    // position of (-2.5, 0.5, -5). The local scale becomes 0.5 so that the world scale stays 1.
    child.SetParent(&parent, true);
    ExpectNear(child.Position(), {0, 1, 5});
    ExpectNear(child.LossyScale(), {1, 1, 1});
    ExpectNear(child.Forward(), Axis::Forward);

    // Leaving the parent in place returns the child to an unturned state with scale 1, so the next
    // parenting, which keeps local values, starts from known ones.
    child.SetParent(nullptr, true);
    child.SetLocalPosition({1, 0, 0});
    child.SetParent(&parent, false);
    ExpectNear(child.LocalPosition(), {1, 0, 0});
    // Local +x under a parent turned 90 degrees about y and scaled by 2 lands at -z, 2 away.
    ExpectNear(child.Position(), {10, 0, -2});
    ExpectNear(parent.InverseTransformPoint(child.Position()), {1, 0, 0});
}

TEST_F(Lookups, ParentingUnderOwnChildIsRefused) {
    auto& a = scene().CreateObject("a");
    auto& b = scene().CreateObject("b", &a);
    // Accepting this would close a loop, a under b under a, and a walk up the parents would never
    // end. The call leaves a at the root and logs one error.
    a.SetParent(&b);
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
}

TEST_F(Lookups, LayerOutsideRangeIsAConfigurationError) {
    auto& a = scene().CreateObject("a");
    a.SetLayer(8);
    // 32 is the first value past the upper limit. The refused call must leave the earlier 8 in
    // place, not clamp to 31 or reset to 0.
    a.SetLayer(32);
    EXPECT_EQ(a.Layer(), 8);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"object \"a\": layer 32 is outside 0..31"});
}

TEST_F(Lookups, LookAtTurnsForwardTowardTheTarget) {
    auto& a = scene().CreateObject("a");
    a.SetPosition({1, 0, 1});
    // The target is 5 units straight behind, an offset of (0, 0, -5), so forward makes a half turn
    // and has length 1 whatever the distance.
    a.LookAt({1, 0, -4});
    ExpectNear(a.Forward(), {0, 0, -1});
}

// World placement is cached per object; these catch a value left stale by a change above it.
// grandparent > parent > child > grandchild, and other > aside.
struct Tree {
    // Creates the objects in the scene given, which owns them; the struct holds references only
    // and destroys nothing. Members are initialised in the order they are declared, so each parent
    // must be declared before the object created under it.
    explicit Tree(Scene& scene)
        : grandparent(scene.CreateObject("grandparent")),
          parent(scene.CreateObject("parent", &grandparent)),
          child(scene.CreateObject("child", &parent)),
          grandchild(scene.CreateObject("grandchild", &child)),
          other(scene.CreateObject("other")),
          aside(scene.CreateObject("aside", &other)) {
        grandparent.SetLocalPosition({3, 1, -2});
        grandparent.SetLocalRotation(Euler(0, 30, 0));
        parent.SetLocalPosition({0, 2, 1});
        parent.SetLocalRotation(Euler(15, 0, 5));
        // An uneven scale above a turned child skews the world matrix. Such a matrix can't be
        // rebuilt from a position, a rotation and a scale, so the walk has to multiply whole
        // matrices to match it.
        parent.SetLocalScale({1, 2, 1});
        child.SetLocalPosition({1, 0, 0});
        child.SetLocalRotation(Euler(0, -45, 10));
        grandchild.SetLocalPosition({0, 0, 2});
        grandchild.SetLocalScale({0.5f, 0.5f, 0.5f});
        other.SetLocalPosition({-6, 0, 4});
        other.SetLocalRotation(Euler(0, 120, 0));
        other.SetLocalScale({3, 3, 3});
        aside.SetLocalPosition({0, 1, 0});
    }
    std::vector<SceneObject*> All() {
        return {&grandparent, &parent, &child, &grandchild, &other, &aside};
    }
    void ExpectAllWalked() {
        for (SceneObject* o : All()) ExpectWalked(*o);
    }

    // Keep grandparent, parent, child and grandchild in this order, and other before aside: the
    // constructor passes the address of one as the parent of the next.
    SceneObject& grandparent;
    SceneObject& parent;
    SceneObject& child;
    SceneObject& grandchild;
    SceneObject& other;
    SceneObject& aside;
};

class WorldPlacement : public enginetest::EngineTest {};

// Pairs each of the 6 kinds of read with each of the 12 changes, 72 runs in all. A read of a
// single value may leave the others uncached, so a change has to mark everything below it as stale
// whichever mix it finds.
TEST_F(WorldPlacement, EveryChangeAboveReachesTheGrandchildWhateverWasReadBefore) {
    struct Step {
        const char* what;
        std::function<void(Tree&)> change;
    };
    const Step steps[] = {
        {"grandparent moves",
         [](Tree& t) {
             t.grandparent.SetLocalPosition({-4, 0.5f, 7});
         }},
        {"grandparent turns", [](Tree& t) { t.grandparent.SetLocalRotation(Euler(20, 70, -10)); }},
        {"grandparent scales",
         [](Tree& t) {
             t.grandparent.SetLocalScale({2, 0.5f, 3});
         }},
        {"grandparent moves twice",
         [](Tree& t) {
             // Two changes with no read between them: the second meets values that are already
             // stale and must still leave the final placement right.
             t.grandparent.Translate({1, 0, 0});
             t.grandparent.Rotate({0, 10, 0});
         }},
        {"parent placed in the world",
         [](Tree& t) {
             t.parent.SetPositionAndRotation({1, 2, 3}, Euler(0, 0, 90));
         }},
        {"child kept in place under another", [](Tree& t) { t.child.SetParent(&t.aside, true); }},
        {"child keeps its local under another",
         [](Tree& t) { t.child.SetParent(&t.aside, false); }},
        {"child to the root, kept in place", [](Tree& t) { t.child.SetParent(nullptr, true); }},
        {"child to the root, local kept", [](Tree& t) { t.child.SetParent(nullptr, false); }},
        {"grandchild turns to a point",
         [](Tree& t) {
             t.grandchild.LookAt({0, 10, 0});
         }},
        {"grandparent under another, kept in place",
         [](Tree& t) { t.grandparent.SetParent(&t.aside, true); }},
        {"grandparent under another, then that moves",
         [](Tree& t) {
             // The chain is now other > aside > grandparent and on down to grandchild, so the
             // scaling must travel over a link made just before it. The negative factor also
             // mirrors everything below.
             t.grandparent.SetParent(&t.aside, false);
             t.other.SetLocalScale({1, -1, 2});
         }},
    };
    // What was cached before the change: each read alone, or everything.
    const std::pair<const char*, std::function<void(const SceneObject&)>> reads[] = {
        {"position", [](const SceneObject& o) { o.Position(); }},
        {"rotation", [](const SceneObject& o) { o.Rotation(); }},
        {"scale", [](const SceneObject& o) { o.LossyScale(); }},
        {"matrix", [](const SceneObject& o) { o.LocalToWorld(); }},
        {"inverse", [](const SceneObject& o) { o.InverseTransformPoint({}); }},
        {"everything", [](const SceneObject& o) { ExpectWalked(o); }},
    };
    for (const auto& [readName, read] : reads)
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.what) + ", " + readName + " read before");
            // Each run gets a fresh tree in the same scene. Those of earlier runs stay there under
            // the same names, so objects are reached through the struct and not by a name search.
            Tree tree(scene());
            read(tree.grandchild);
            step.change(tree);
            tree.ExpectAllWalked();
            // Reading again, now from the cache, gives the same values and counts no move.
            const std::uint64_t version = tree.grandchild.TransformVersion();
            // Both epochs are static and so shared by all objects: equal values mean that the
            // reads counted no move anywhere, not just for the grandchild.
            const std::uint64_t epoch = SceneObject::TransformEpoch();
            const std::uint64_t watched = SceneObject::WatchedTransformEpoch();
            tree.ExpectAllWalked();
            EXPECT_EQ(tree.grandchild.TransformVersion(), version);
            EXPECT_EQ(SceneObject::TransformEpoch(), epoch);
            EXPECT_EQ(SceneObject::WatchedTransformEpoch(), watched);
        }
}

TEST_F(WorldPlacement, KnownPlacementFollowsTheGrandparent) {
    Tree t(scene());
    t.grandparent.SetLocalRotation(Quat(1, 0, 0, 0));
    t.parent.SetLocalRotation(Quat(1, 0, 0, 0));
    t.parent.SetLocalScale({1, 1, 1});
    t.child.SetLocalRotation(Quat(1, 0, 0, 0));
    // With the turns gone and the parent's scale at 1, the local positions simply add up: (3, 1,
    // -2) + (0, 2, 1) + (1, 0, 0) + (0, 0, 2) = (4, 3, 1).
    ExpectNear(t.grandchild.Position(), {4, 3, 1});
    t.grandparent.SetLocalPosition({0, 0, 0});
    ExpectNear(t.grandchild.Position(), {1, 2, 3});
    t.grandparent.SetLocalScale({2, 2, 2});
    ExpectNear(t.grandchild.Position(), {2, 4, 6});
    // The grandchild's own 0.5 times the grandparent's 2.
    ExpectNear(t.grandchild.LossyScale(), {1, 1, 1});
    t.grandparent.SetLocalRotation(Euler(0, 90, 0));
    // +z turned 90 degrees about y is +x.
    ExpectNear(t.grandchild.Position(), {6, 4, -2});
    ExpectNear(t.grandchild.Forward(), Axis::Right);
    ExpectNear(t.grandchild.InverseTransformPoint({6, 4, -2}), {0, 0, 0});
    // The same point seen from the child is the grandchild's local position. The doubled scale is
    // divided out, so 2 comes back and not 4.
    ExpectNear(t.child.InverseTransformPoint({6, 4, -2}), {0, 0, 2});
}

TEST_F(WorldPlacement, ParentDestroyedAfterTheChildLeftIt) {
    Tree t(scene());
    t.ExpectAllWalked();
    t.child.SetParent(&t.aside, true);
    // A copy by value, taken before the old parent goes, so the later comparison doesn't depend on
    // what the object holds by then.
    const Vec3 kept = t.child.Position();
    scene().Destroy(t.parent);
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(t.grandparent.Children().empty());
    ExpectWalked(t.child);
    ExpectWalked(t.grandchild);
    ExpectNear(t.child.Position(), kept);
    // The child now hangs below aside, so moving other must reach the grandchild by the new chain,
    // with the old parent gone.
    t.other.SetLocalPosition({0, 0, 0});
    ExpectWalked(t.grandchild);
}

TEST_F(WorldPlacement, CopyOfAPlacedHierarchyHoldsItsOwnPlacement) {
    Tree t(scene());
    t.ExpectAllWalked();  // the original's values are cached
    SceneObject* copy = scene().Instantiate(t.parent, &t.aside);
    ASSERT_NE(copy, nullptr);
    SceneObject* copiedGrandchild = copy->FindChild("child/grandchild");
    ASSERT_NE(copiedGrandchild, nullptr);
    // Local values are copied exactly, but the world position must differ. A copy that took over
    // the original's cached world values would pass the first check and fail the ones that follow.
    EXPECT_TRUE(SameBits(copiedGrandchild->LocalPosition(), t.grandchild.LocalPosition()));
    ExpectWalked(*copy);
    ExpectWalked(*copiedGrandchild);
    EXPECT_FALSE(SameBits(copiedGrandchild->Position(), t.grandchild.Position()))
        << "the copy sits under another parent";
    // Moves the copy, which sits under aside, while the original chain stays where it was. Both
    // are checked, so neither may share placement with the other.
    t.other.SetLocalRotation(Euler(0, -30, 0));
    ExpectWalked(*copiedGrandchild);
    t.ExpectAllWalked();
}

// Random changes and reads in any order, against the walk: what a scripted list can miss
// (a value read alone, several changes between reads, parents swapped around).
TEST_F(WorldPlacement, AnyMixOfChangesAndReadsMatchesTheWalk) {
    // The seed fixes the draws, so the seed and step in the trace point to a failing run. Both
    // loops stop at the first failure, since a wrong value would otherwise be reported over and
    // over.
    for (unsigned seed = 1; seed <= 10 && !HasFailure(); ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](unsigned n) { return random() % n; };
        // Steps of a thousandth of the range with both ends included: number(-5, 5) gives -2.5 for
        // a pick of 250 and 5 for 1000.
        auto number = [&](float low, float high) {
            return low + (high - low) * static_cast<float>(pick(1001)) / 1000.0f;
        };
        auto point = [&] { return Vec3(number(-5, 5), number(-5, 5), number(-5, 5)); };
        auto angles = [&] { return Vec3(number(-180, 180), number(-180, 180), number(-180, 180)); };
        auto scale = [&] {
            // The size stays between 0.5 and 2 and about one in four is mirrored. Zero never
            // occurs, because the matrix could not be inverted then.
            auto one = [&] { return number(0.5f, 2) * (pick(4) == 0 ? -1.0f : 1.0f); };
            return Vec3(one(), one(), one());
        };
        Tree tree(scene());
        std::vector<SceneObject*> objects = tree.All();
        objects.push_back(&scene().CreateObject("loose"));
        objects.push_back(&scene().CreateObject("leaf", &tree.grandchild));
        for (int i = 0; i < 3000 && !HasFailure(); ++i) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(i));
            SceneObject& o = *objects[pick(objects.size())];
            const Vec3 p = point();
            // 0 to 6 change something, 7 to 11 read one value alone, and 12 checks everything. The
            // single reads leave objects partly cached for the changes that follow.
            switch (pick(13)) {
                case 0:
                    o.SetLocalPosition(p);
                    break;
                case 1:
                    o.SetLocalRotation(Euler(angles()));
                    break;
                case 2:
                    o.SetLocalScale(scale());
                    break;
                case 3:
                    o.SetPosition(p);
                    break;
                case 4:
                    o.SetRotation(Euler(angles()));
                    break;
                case 5:
                    o.Translate(p);
                    break;
                case 6: {
                    SceneObject* to = objects[pick(objects.size())];
                    // Picking o itself or an object below it would be refused with an error, so o
                    // goes to the root instead.
                    if (to == &o || to->IsChildOf(o)) to = nullptr;
                    o.SetParent(to, pick(2) == 0);
                    break;
                }
                case 7:
                    EXPECT_TRUE(SameBits(o.Position(), enginetest::WalkedPosition(o)));
                    break;
                case 8:
                    EXPECT_TRUE(SameBits(o.Rotation(), enginetest::WalkedRotation(o)));
                    break;
                case 9:
                    EXPECT_TRUE(SameBits(o.LossyScale(), enginetest::WalkedScale(o)));
                    break;
                case 10:
                    EXPECT_TRUE(SameBits(o.LocalToWorld(), enginetest::WalkedMatrix(o)));
                    break;
                case 11:
                    // The 1 in Vec4(p, 1) makes the translation count for p. The expected point
                    // comes from inverting the walked matrix, and it must match to the bit.
                    EXPECT_TRUE(
                        SameBits(o.InverseTransformPoint(p),
                                 Vec3(glm::inverse(enginetest::WalkedMatrix(o)) * Vec4(p, 1))));
                    break;
                default:
                    ExpectWalked(o, p);
                    break;
            }
        }
        // Catches values that went stale in the last steps and weren't read again.
        for (SceneObject* o : objects) ExpectWalked(*o);
    }
}

}  // namespace
