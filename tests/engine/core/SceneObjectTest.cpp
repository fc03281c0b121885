#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Registry.h"

using namespace engine;

namespace {

class Marker : public Component {};
class SpecialMarker : public Marker {};
const bool kRegistered = Registry::Component<Marker>("Marker") &&
                         Registry::Component<SpecialMarker>("SpecialMarker").Base<Marker>();

class Lookups : public enginetest::EngineTest {};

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
    panel.SetActive(false);
    EXPECT_EQ(scene().Find("Close"), nullptr);
    EXPECT_EQ(scene().FindIncludingInactive("Close"), &button);
    EXPECT_EQ(canvas.Child(5), nullptr);
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
}

TEST_F(Lookups, ComponentsByTypeIncludeDerivedTypesInSceneOrder) {
    auto& a = scene().CreateObject("a");
    auto& b = scene().CreateObject("b");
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
    EXPECT_EQ(root.GetComponentInChildren<Marker>(), &top);
    EXPECT_EQ(mid.GetComponentInChildren<Marker>(), &m);
    EXPECT_EQ(leaf.GetComponentInParent<Marker>(), &m);
    EXPECT_EQ(mid.GetComponentInParent<Marker>(), &top);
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

    child.SetParent(&parent, true);
    ExpectNear(child.Position(), {0, 1, 5});
    ExpectNear(child.LossyScale(), {1, 1, 1});
    ExpectNear(child.Forward(), Axis::Forward);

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
    a.SetParent(&b);
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
}

TEST_F(Lookups, LayerOutsideRangeIsAConfigurationError) {
    auto& a = scene().CreateObject("a");
    a.SetLayer(8);
    a.SetLayer(32);
    EXPECT_EQ(a.Layer(), 8);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"object \"a\": layer 32 is outside 0..31"});
}

TEST_F(Lookups, LookAtTurnsForwardTowardTheTarget) {
    auto& a = scene().CreateObject("a");
    a.SetPosition({1, 0, 1});
    a.LookAt({1, 0, -4});
    ExpectNear(a.Forward(), {0, 0, -1});
}

}  // namespace
