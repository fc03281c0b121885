/*
 * Drives app::UiFocus against a small scene built in code and checks which button holds the focus
 * and which listeners ran. Buttons made by the fixture append their name to a shared list when
 * pressed, so a test can tell choosing a button from pressing it. No window or key events are
 * involved: the tests call the focus directly.
 */
#include <gtest/gtest.h>

#include "app/window/InputMapping.h"
#include "engine/core/Engine.h"
#include "engine/ui/Widgets.h"

using namespace engine;

namespace {

// The keyboard's way through the UI: Tab among what a click could press, Return presses.
class UiFocusTest : public ::testing::Test {
protected:
    SceneObject& MakeButton(const std::string& name, Vec2 at) {
        SceneObject& o = scene.CreateObject(name, &canvas);
        o.AddComponent<Image>();
        auto& rect = o.AddComponent<LayoutRect>();
        rect.anchoredPosition = at;
        auto& button = o.AddComponent<Button>();
        // The name is captured by copy because the listener runs after this call has returned.
        button.AddListener([this, name] { pressed.push_back(name); });
        return o;
    }
    // Declaration order matters: scene is bound from engine, and canvas's initialiser creates its
    // object in scene.
    Engine engine;
    Scene& scene = engine.ActiveScene();
    SceneObject& canvas = [this]() -> SceneObject& {
        SceneObject& c = scene.CreateObject("Canvas");
        c.AddComponent<Canvas>();
        return c;
    }();
    std::vector<std::string> pressed;
    app::UiFocus focus;
};

TEST_F(UiFocusTest, ReturnFirstChoosesTheCentreThenPresses) {
    MakeButton("Corner", {-500, 300});
    MakeButton("Middle", {0, 20});
    // Nothing is focused yet, so this press only picks "Middle", 20 units from the centre against
    // about 583 for "Corner".
    EXPECT_FALSE(focus.Press(scene));
    ASSERT_NE(focus.Current(scene), nullptr);
    EXPECT_EQ(focus.Current(scene)->Name(), "Middle");
    EXPECT_TRUE(pressed.empty());
    EXPECT_TRUE(focus.Press(scene));
    EXPECT_EQ(pressed, std::vector<std::string>{"Middle"});
}

TEST_F(UiFocusTest, TabSkipsCoveredAndUnpressableButtonsAndWraps) {
    MakeButton("A", {-300, 0});
    MakeButton("Covered", {0, 0});
    SceneObject& cover = scene.CreateObject("Cover", &canvas);
    cover.AddComponent<Image>();  // drawn later, on top of "Covered", catches the touch
    cover.AddComponent<LayoutRect>();
    MakeButton("Off", {300, 0}).GetComponent<Button>()->interactable = false;
    MakeButton("B", {0, 250});
    std::vector<std::string> order;
    // Only A and B can be reached, so the third step has to wrap.
    for (int i = 0; i < 3; ++i) {
        focus.Move(scene, 1);
        order.push_back(focus.Current(scene)->Name());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "A"}));
    // Stepping back from A, the first, wraps to B.
    focus.Move(scene, -1);
    EXPECT_EQ(focus.Current(scene)->Name(), "B");
    // A focus whose button went away is forgotten.
    scene.Find("Canvas/B")->SetActive(false);
    focus.Refresh(scene);
    EXPECT_EQ(focus.Current(scene), nullptr);
}

}  // namespace
