/*
 * Checks where a layout rectangle lands inside its parent and which object or button a touch
 * reaches when canvases overlap. The rectangle cases run as a table and need no engine. The touch
 * tests build canvases in the engine's active scene, step once, then ask UiInput about points on
 * an 800 by 600 screen. HitAt gives the object that takes the touch and ButtonAt the button that
 * would answer it, so comparing them tells a swallowed touch from one that falls through.
 */
#include <gtest/gtest.h>

#include "UiTestProbe.h"
#include "engine/core/Engine.h"
#include "engine/ui/Widgets.h"

using namespace engine;

namespace {

const Vec2 kScreen{800, 600};

TEST(LayoutRect, PlacesRectanglesByAnchorsPivotAndSize) {
    const ScreenRect parent{{0, 0}, {800, 600}};
    struct Case {
        const char* name;
        Vec2 anchorMin, anchorMax, pivot, position, size;
        ScreenRect expected;
    };
    // Anchors pick a part of the parent, the size is added to it, and the pivot says which point
    // of the result sits at the position. For the stretched case the width is 800 - 20 = 780 and
    // the height 600 - 40 = 560, centred, which gives x 10 to 790 and y 20 to 580.
    const Case cases[] = {
        {"centred box",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {{350, 275}, {450, 325}}},
        {"top-right corner, pivot there",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -10},
         {100, 100},
         {{690, 490}, {790, 590}}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -40},
         {{10, 20}, {790, 580}}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 60}, {{0, 5}, {800, 65}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutRect r;
        r.anchorMin = c.anchorMin;
        r.anchorMax = c.anchorMax;
        r.pivot = c.pivot;
        r.anchoredPosition = c.position;
        r.sizeDelta = c.size;
        EXPECT_EQ(r.Place(parent), c.expected);
    }
}

class UiInputTest : public ::testing::Test {
protected:
    Engine engine;
    Scene& scene = engine.ActiveScene();

    // A canvas with a full-screen image and a button of 100x100 at its centre.
    struct Layer {
        Canvas* canvas;
        Image* background;
        Button* button;
        PanelGroup* group;
        int presses = 0;
    };
    Layer MakeLayer(const std::string& name, int sortOrder) {
        Layer layer;
        SceneObject& root = scene.CreateObject(name);
        layer.canvas = &root.AddComponent<Canvas>();
        layer.canvas->sortOrder = sortOrder;
        layer.group = &root.AddComponent<PanelGroup>();
        SceneObject& back = scene.CreateObject("Background", &root);
        LayoutRect& full = back.AddComponent<LayoutRect>();
        full.anchorMin = {0, 0};
        full.anchorMax = {1, 1};
        full.sizeDelta = {0, 0};
        layer.background = &back.AddComponent<Image>();
        SceneObject& b = scene.CreateObject("Button", &root);
        // Keeps the default layout, which has to give the centred 100 by 100 box: the tests touch
        // (400, 300) to meet the button and (10, 10) to miss it.
        b.AddComponent<LayoutRect>();
        b.AddComponent<Image>();
        layer.button = &b.AddComponent<Button>();
        return layer;
    }
};

TEST_F(UiInputTest, HigherSortOrderTakesTheTouchFirst) {
    Layer low = MakeLayer("Low", 0);
    Layer high = MakeLayer("High", 1);
    engine.Step(1.0f / 60);
    const Vec2 centre{400, 300}, corner{10, 10};
    EXPECT_EQ(UiInput::ButtonAt(scene, centre, kScreen), high.button);
    // The high canvas's background swallows touches outside its button.
    EXPECT_EQ(UiInput::HitAt(scene, corner, kScreen), &high.background->Object());
    EXPECT_EQ(UiInput::ButtonAt(scene, corner, kScreen), nullptr);

    // No step follows this change, so the queries must read the sort order afresh. Draw order runs
    // from lowest to highest, and the canvas drawn last gets the touch first.
    high.canvas->sortOrder = -1;
    EXPECT_EQ(UiInput::ButtonAt(scene, centre, kScreen), low.button);
    EXPECT_EQ(Canvas::DrawOrder(scene), (std::vector<Canvas*>{high.canvas, low.canvas}));
}

TEST_F(UiInputTest, AGroupThatTakesNoInputLetsTouchesThrough) {
    Layer low = MakeLayer("Low", 0);
    Layer high = MakeLayer("High", 1);
    int lowPresses = 0;
    low.button->AddListener([&] { ++lowPresses; });
    engine.Step(1.0f / 60);
    // Hiding clears blocksRaycasts along with interactable, so the button below becomes reachable
    // at the same point.
    high.group->Hide();
    EXPECT_EQ(UiInput::ButtonAt(scene, {400, 300}, kScreen), low.button);
    EXPECT_TRUE(UiInput::ClickAt({400, 300}, kScreen));
    EXPECT_EQ(lowPresses, 1);
    // A group that takes input but is not interactable swallows the touch without a press.
    high.group->blocksRaycasts = true;
    EXPECT_EQ(UiInput::HitAt(scene, {400, 300}, kScreen), &high.button->Object());
    EXPECT_EQ(UiInput::ButtonAt(scene, {400, 300}, kScreen), nullptr);
    EXPECT_FALSE(UiInput::ClickAt({400, 300}, kScreen));
    EXPECT_EQ(lowPresses, 1);
}

TEST_F(UiInputTest, ATouchOnAChildImagePressesTheButtonAbove) {
    Layer layer = MakeLayer("Only", 0);
    SceneObject& icon = scene.CreateObject("Icon", &layer.button->Object());
    LayoutRect& small = icon.AddComponent<LayoutRect>();
    // The icon covers only x 390 to 410 and y 290 to 310, inside the button, so the touch meets
    // the icon first and the button is found among its parents.
    small.sizeDelta = {20, 20};
    icon.AddComponent<Image>();
    engine.Step(1.0f / 60);
    EXPECT_EQ(UiInput::HitAt(scene, {400, 300}, kScreen), &icon);
    EXPECT_EQ(UiInput::ButtonAt(scene, {400, 300}, kScreen), layer.button);
    icon.GetComponent<Image>()->raycastTarget = false;
    EXPECT_EQ(UiInput::HitAt(scene, {400, 300}, kScreen), &layer.button->Object());
}

}  // namespace
