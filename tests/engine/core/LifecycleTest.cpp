/*
 * Follows objects and components from creation to destruction: when callbacks run, what a Ref
 * gives once its target is gone, how copies are made from templates, and how activity passes down
 * the hierarchy. Destroy only queues its target, and the engine step that follows does the work.
 * Plain references to a destroyed object dangle after that step, so the tests take a Ref
 * beforehand and ask that instead. Life writes its callbacks to the shared event list, which
 * TakeEvents hands over and empties.
 */
#include <gtest/gtest.h>

#include <optional>

#include "Recorder.h"
#include "engine/core/Registry.h"

using namespace engine;
using enginetest::Events;

namespace {

// The references are there for the copying test, one to an object and one to a component, as both
// kinds have to be remapped.
class Life : public Component {
public:
    std::string label = "l";
    Ref<SceneObject> other;
    Ref<Life> otherLife;
    void OnCreate() override { Events().push_back(label + ".create"); }
    void OnDisable() override { Events().push_back(label + ".disable"); }
    void OnDestroy() override { Events().push_back(label + ".destroy"); }
};
const bool kRegistered = Registry::Component<Life>("Life")
                             .Field("label", &Life::label)
                             .Field("other", &Life::other)
                             .Field("otherLife", &Life::otherLife);

// Moves an object elsewhere in the hierarchy as it goes.
class Mover : public Component {
public:
    Ref<SceneObject> moved, to;
    void OnDestroy() override {
        // An object already gone gives null here and is skipped.
        if (SceneObject* o = moved.Get()) o->SetParent(to.Get(), true);
    }
};

class Lifecycle : public enginetest::EngineTest {};

// A callback of a dying object may move one of its children under a survivor (the child still
// goes, and the survivor lets go of it) or a survivor under itself (the survivor stays, at the
// root, where it was in the world).
TEST_F(Lifecycle, ObjectsMovedAcrossADyingSubtreeByItsCallbacksEndUpWhereTheyBelong) {
    auto& survivor = scene().CreateObject("survivor");
    auto& dying = scene().CreateObject("dying");
    auto& child = scene().CreateObject("child", &dying);
    auto& outsider = scene().CreateObject("outsider");
    outsider.SetPosition({1, 2, 3});
    dying.SetPosition({5, 0, 0});
    // This mover sits on the dying object and sends its child to the survivor; the one below sits
    // on the child and pulls the outsider under the dying object. Both act from OnDestroy, so the
    // hierarchy changes while the subtree is being taken down.
    Mover& out = dying.AddComponent<Mover>();
    out.moved = child;
    out.to = survivor;
    Mover& in = child.AddComponent<Mover>();
    in.moved = outsider;
    in.to = dying;
    Ref<SceneObject> childRef(child);
    scene().Destroy(dying);
    engine.Step(0.01f);
    // The child was queued together with its parent, so being moved under the survivor no longer
    // rescues it.
    EXPECT_FALSE(childRef);
    EXPECT_TRUE(survivor.Children().empty());
    // The outsider was never queued. It has to be the same object as before, at the root and at
    // its old world position, although it was briefly given a dying parent.
    ASSERT_EQ(scene().Find("outsider"), &outsider);
    EXPECT_EQ(outsider.Parent(), nullptr);
    EXPECT_EQ(outsider.Position(), Vec3(1, 2, 3));
    survivor.SetPosition({0, 1, 0});  // walks its children
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(Lifecycle, DestructionWaitsForTheEndOfTheFrameAndTakesTheChildren) {
    auto& parent = scene().CreateObject("parent");
    auto& child = scene().CreateObject("child", &parent);
    // The label is set after the component has come alive, so its creation was written as
    // "l.create"; TakeEvents below drops that line.
    parent.AddComponent<Life>().label = "parent";
    Life& childLife = child.AddComponent<Life>();
    childLife.label = "child";
    Ref<SceneObject> parentRef(parent), childRef(child);
    Ref<Life> lifeRef(childLife);
    TakeEvents();

    scene().Destroy(parent);
    EXPECT_TRUE(parentRef);  // still there until the frame ends
    // Children are marked at once with the parent, but no callback has run yet, as the empty event
    // list shows.
    EXPECT_TRUE(child.IsDestroyQueued());
    EXPECT_TRUE(TakeEvents().empty());
    engine.Step(0.01f);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(lifeRef);
    EXPECT_EQ(lifeRef.Get(), nullptr);
    // Destruction goes in two rounds, parent before child in each: first everything is disabled,
    // then everything is destroyed. An OnDisable can therefore still reach the other objects of
    // the subtree.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"parent.disable", "child.disable",
                                                      "parent.destroy", "child.destroy"}));
    EXPECT_EQ(scene().Find("child"), nullptr);
    EXPECT_EQ(scene().FindComponent<Life>(), nullptr);
}

// A handle must not match a later object even if that object takes over the freed place. Without
// this, old would quietly come to mean "b".
TEST_F(Lifecycle, RefsNeverResolveToAReusedSlot) {
    Ref<SceneObject> old(scene().CreateObject("a"));
    scene().Destroy(*old);
    engine.Step(0.01f);
    auto& fresh = scene().CreateObject("b");
    EXPECT_FALSE(old);
    EXPECT_NE(old.GetHandle(), fresh.GetHandle());
}

TEST_F(Lifecycle, TimedDestructionFollowsGameTime) {
    Ref<SceneObject> o(scene().CreateObject("o"));
    scene().Destroy(*o, 0.5f);
    // The checks lie 0.1 s on either side of the 0.5 s delay: alive at 0.4 s, gone at 0.6 s.
    engine.StepSeconds(0.4);
    EXPECT_TRUE(o);
    engine.StepSeconds(0.2);
    EXPECT_FALSE(o);
}

TEST_F(Lifecycle, DestroyingOneComponentKeepsTheObject) {
    auto& o = scene().CreateObject("o");
    Life& l = o.AddComponent<Life>();
    Ref<Life> r(l);
    scene().Destroy(l);
    engine.Step(0.01f);
    // From here on l dangles; only the Ref may be asked about the component.
    EXPECT_FALSE(r);
    EXPECT_TRUE(o.Components().empty());
    EXPECT_EQ(scene().Find("o"), &o);
}

TEST_F(Lifecycle, SceneTeardownDestroysEverything) {
    Ref<Life> r(scene().CreateObject("o").AddComponent<Life>());
    TakeEvents();
    // Replacing the scene tears the old one down within the call, with no step needed, and still
    // disables before it destroys.
    engine.NewScene("next");
    EXPECT_FALSE(r);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"l.disable", "l.destroy"}));
}

TEST_F(Lifecycle, ComponentsOnAnInactiveObjectAreNotCreatedUntilItIsActive) {
    auto& o = scene().CreateObject("o");
    // Has to come before AddComponent: on an active object the component would be created on the
    // spot and would then also be owed a destroy line.
    o.SetActive(false);
    o.AddComponent<Life>();
    scene().Destroy(o);
    engine.Step(0.01f);
    EXPECT_TRUE(TakeEvents().empty());  // never created, so never destroyed either
}

TEST_F(Lifecycle, TemplateCopiesRemapReferencesInsideTheCopy) {
    // Held in an optional so that it can be released in the middle of the test, once labels and
    // references are filled in.
    std::optional<Scene::ActivationGuard> hold(scene());
    auto& outside = scene().CreateObject("outside");
    auto& root = scene().CreateObject("enemy");
    auto& gun = scene().CreateObject("gun", &root);
    root.SetTag("Enemy");
    root.SetLayer(9);
    gun.SetLocalPosition({1, 2, 3});
    Life& rootLife = root.AddComponent<Life>();
    rootLife.label = "root";
    rootLife.other = Ref<SceneObject>(gun);
    Life& gunLife = gun.AddComponent<Life>();
    gunLife.label = "gun";
    gunLife.other = Ref<SceneObject>(outside);
    gunLife.otherLife = Ref<Life>(rootLife);
    // Brings the originals to life, which writes the first "root.create" and "gun.create" of the
    // final list. The copies write the second pair, under their copied labels and not the default
    // "l", so the fields were filled before OnCreate ran.
    hold.reset();

    SceneObject* copy = scene().Instantiate(root, Vec3(10, 0, 0), Euler(0, 90, 0));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->Children().size(), 1u);
    SceneObject& copyGun = *copy->Children()[0];
    Life* copyRootLife = copy->GetComponent<Life>();
    Life* copyGunLife = copyGun.GetComponent<Life>();
    ASSERT_TRUE(copyRootLife && copyGunLife);
    EXPECT_EQ(copyRootLife->other.Get(), &copyGun);  // inside: remapped
    EXPECT_EQ(copyGunLife->otherLife.Get(), copyRootLife);  // component inside: remapped
    EXPECT_EQ(copyGunLife->other.Get(), &outside);  // outside: kept
    EXPECT_EQ(copy->Tag(), "Enemy");
    EXPECT_EQ(copy->Layer(), 9);
    // The position and rotation passed to Instantiate place the root of the copy only; a child
    // keeps its offset from its parent.
    EXPECT_EQ(copyGun.LocalPosition(), Vec3(1, 2, 3));
    EXPECT_NEAR(Distance(copy->Position(), {10, 0, 0}), 0.0f, 1e-5f);
    EXPECT_NE(copy->FileId(), root.FileId());
    // The copy came alive only once it was complete.
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"root.create", "gun.create", "root.create", "gun.create"}));
}

TEST_F(Lifecycle, CopyOfAnInactiveTemplateStaysInactive) {
    auto& tmpl = scene().CreateObject("bullet");
    tmpl.AddComponent<Life>();
    // The original was alive before it was switched off, yet the copy takes over the inactive flag
    // and has to be switched on by its own call.
    tmpl.SetActive(false);
    SceneObject* copy = scene().Instantiate(tmpl);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->ActiveSelf());
    copy->SetActive(true);
    EXPECT_TRUE(copy->ActiveInHierarchy());
}

TEST_F(Lifecycle, ActivationFollowsTheHierarchy) {
    auto& a = scene().CreateObject("a");
    auto& b = scene().CreateObject("b", &a);
    auto& c = scene().CreateObject("c", &b);
    c.AddComponent<Life>().label = "c";
    TakeEvents();
    a.SetActive(false);
    // Switching off a leaves the flags of b and c alone. An object counts as active only if it and
    // all its ancestors are switched on.
    EXPECT_TRUE(b.ActiveSelf());
    EXPECT_FALSE(c.ActiveInHierarchy());
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"c.disable"});
    b.SetActive(false);
    // a is on again, but c is still held back by b. Moving c directly under a takes b out of its
    // line of ancestors, and c becomes active with no SetActive call of its own.
    a.SetActive(true);
    EXPECT_FALSE(c.ActiveInHierarchy());
    c.SetParent(&a);
    EXPECT_TRUE(c.ActiveInHierarchy());
}

}  // namespace
