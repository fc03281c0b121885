/*
 * Checks the static list of map markers against enabling, hiding, destroying and changes of scene
 * or context. A marker is listed while its object is active, it is enabled and its hidden flag is
 * clear, and the tests read the list straight after such changes, without a step. For destruction
 * a frame is run first. The list goes with the current context, so a test has an engine before it
 * adds markers.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/minimap/MinimapMarker.h"

using namespace engine;

namespace {

bool Listed(const MinimapMarker* m) {
    const auto& v = MinimapMarker::Visible();
    return std::find(v.begin(), v.end(), m) != v.end();
}

class MinimapMarkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        truck = &engine.ActiveScene().CreateObject("Truck").AddComponent<MinimapMarker>();
        truck->icon = "Minimap/Truck.png";
        truck->colour = Color::Red();
        person = &engine.ActiveScene().CreateObject("Person").AddComponent<MinimapMarker>();
    }
    Engine engine;
    MinimapMarker* truck = nullptr;
    MinimapMarker* person = nullptr;
};

TEST_F(MinimapMarkerTest, ListsEnabledMarkersInOrder) {
    // The list follows the order of creation in the fixture: truck, then person.
    EXPECT_EQ(MinimapMarker::Visible(), (std::vector<MinimapMarker*>{truck, person}));
    EXPECT_TRUE(truck->IsShown());
}

TEST_F(MinimapMarkerTest, HiddenMarkerLeavesTheMapUntilShown) {
    truck->Hide();
    EXPECT_TRUE(truck->hidden);
    EXPECT_FALSE(truck->IsShown());
    EXPECT_EQ(MinimapMarker::Visible(), std::vector<MinimapMarker*>{person});
    truck->Hide();  // twice is still hidden once
    truck->Object().SetActive(false);
    truck->Object().SetActive(true);  // activation does not undo a hide
    EXPECT_FALSE(Listed(truck));
    truck->Show();
    EXPECT_TRUE(Listed(truck));
}

TEST_F(MinimapMarkerTest, HideByOperationName) {
    person->Object().SendMessage("Hide");
    EXPECT_FALSE(Listed(person));
}

TEST_F(MinimapMarkerTest, InactiveDisabledAndDestroyedMarkersAreNotListed) {
    truck->Object().SetActive(false);
    EXPECT_FALSE(Listed(truck));
    // Disabling the component drops it from the list though its object stays active.
    person->SetEnabled(false);
    EXPECT_FALSE(Listed(person));
    person->SetEnabled(true);
    EXPECT_TRUE(Listed(person));
    engine.ActiveScene().Destroy(person->Object());
    engine.Step(1.0f / 60);
    // The truck is still inactive, so with the person gone nothing remains.
    EXPECT_TRUE(MinimapMarker::Visible().empty());
}

TEST_F(MinimapMarkerTest, MarkerStartingHiddenIsNotListed) {
    SceneObject& o = engine.ActiveScene().CreateObject("Point");
    // Inactive first, so that hidden is set before the marker is activated.
    o.SetActive(false);
    MinimapMarker& m = o.AddComponent<MinimapMarker>();
    m.hidden = true;
    o.SetActive(true);
    EXPECT_FALSE(Listed(&m));
}

TEST(MinimapMarkerScene, ListEmptiesWithTheScene) {
    {
        Engine engine;
        engine.ActiveScene().CreateObject("A").AddComponent<MinimapMarker>();
        engine.NewScene("Next");
        EXPECT_TRUE(MinimapMarker::Visible().empty());
    }
    // The list can still be asked for after the engine is gone, and reads as empty.
    EXPECT_TRUE(MinimapMarker::Visible().empty());
}

TEST(MinimapMarkerScene, EachEngineKeepsItsOwnMarkers) {
    Engine engine;
    engine.ActiveScene().CreateObject("A").AddComponent<MinimapMarker>();
    ASSERT_EQ(MinimapMarker::Visible().size(), 1u);
    {
        // While it lives this context is the current one, with an empty list; its end brings the
        // engine's back.
        Context fresh;
        EXPECT_TRUE(MinimapMarker::Visible().empty());
    }
    EXPECT_EQ(MinimapMarker::Visible().size(), 1u);
}

}  // namespace
