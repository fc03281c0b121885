/*
 * Checks how keyboard focus, a game controller and web addresses are translated for the game. The
 * focus tests build a small canvas and drive UiFocus directly, with each button noting its name in
 * pressed. The controller test feeds raw SDL values to the mapper, steps the engine and then reads
 * the touch controls and the input snapshot. The last test is a plain table of addresses.
 */
#include <gtest/gtest.h>

#include "app/window/GameWindow.h"
#include "app/window/InputMapping.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/input/KeyboardMapping.h"
#include "engine/input/TouchInput.h"
#include "engine/ui/Widgets.h"

using namespace engine;

namespace {

// The keyboard's way through the UI: Tab among what a click could press, Return presses.
class UiFocusTest : public ::testing::Test {
protected:
    // The listener captures the name by value, because the parameter is gone by the time the
    // button is pressed.
    SceneObject& MakeButton(const std::string& name, Vec2 at) {
        SceneObject& o = scene.CreateObject(name, &canvas);
        o.AddComponent<Image>();
        auto& rect = o.AddComponent<LayoutRect>();
        rect.anchoredPosition = at;
        auto& button = o.AddComponent<Button>();
        button.AddListener([this, name] { pressed.push_back(name); });
        return o;
    }
    // The order of these members matters: scene refers into engine, and the canvas initialiser
    // already uses scene.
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
    // The first press only picks a focus and returns false, so Return can't trigger a button the
    // player hasn't seen highlighted.
    EXPECT_FALSE(focus.Press(scene));
    ASSERT_NE(focus.Current(scene), nullptr);
    // "Middle" is 20 units from the centre and "Corner" about 583, so the nearer one wins although
    // it was made later.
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
    // Only A and B can take the focus, so the third move wraps back to A. "Covered" is hidden by
    // the image above it and "Off" is not interactable.
    for (int i = 0; i < 3; ++i) {
        focus.Move(scene, 1);
        order.push_back(focus.Current(scene)->Name());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "A"}));
    // Stepping back from A, the first in the order, wraps to B, the last.
    focus.Move(scene, -1);
    EXPECT_EQ(focus.Current(scene)->Name(), "B");
    // A focus whose button went away is forgotten.
    scene.Find("Canvas/B")->SetActive(false);
    focus.Refresh(scene);
    EXPECT_EQ(focus.Current(scene), nullptr);
}

}  // namespace

namespace {

// The game controller feeds the input snapshot: its own state, and the touch controls it
// stands in for, only where it moved them.
TEST(ControllerMapper, DrivesTheTouchControlsItMovesUntilReleased) {
    Engine engine;
    const auto frame = [&] { engine.Step(1.0f / 60.0f); };
    KeyboardMapper keys;
    keys.OnKey("D", true);  // the keyboard steers right meanwhile
    app::ControllerMapper pad;
    // SDL reports up as negative on a stick's vertical axis, while the game's axis is positive
    // upwards, so this should read as 1.
    pad.OnAxis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
    pad.OnAxis(SDL_CONTROLLER_AXIS_RIGHTX, 1000);  // inside the dead zone
    // 30000 of 32767 is about 0.92, hence the check for more than 0.9 below.
    pad.OnAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
    pad.OnButton(SDL_CONTROLLER_BUTTON_A, true);
    frame();
    // The vertical axis comes from the pad and the horizontal one from the D key: a stick axis at
    // rest must not overwrite the keyboard's value with zero.
    EXPECT_FLOAT_EQ(TouchInput::GetAxis("Joystick Move Y"), 1.0f);
    EXPECT_FLOAT_EQ(TouchInput::GetAxis("Joystick Move X"), 1.0f) << "the keyboard's, kept";
    EXPECT_FLOAT_EQ(TouchInput::GetAxis("Mouse X"), 0.0f);
    EXPECT_TRUE(TouchInput::GetButton("Fire"));
    EXPECT_TRUE(TouchInput::GetButton("Jump"));
    const ControllerInput& c = Input::Frame().controller;
    EXPECT_FLOAT_EQ(c.leftStick.y, 1.0f);
    EXPECT_GT(c.rightTrigger, 0.9f);
    // The snapshot holds one bit per SDL button number, so the whole mask is compared to show that
    // no other button is set.
    EXPECT_EQ(c.buttons, 1u << SDL_CONTROLLER_BUTTON_A);
    pad.ReleaseAll();
    frame();
    EXPECT_FLOAT_EQ(TouchInput::GetAxis("Joystick Move Y"), 0.0f);
    // Releasing the pad clears only what the pad drove; D is still held.
    EXPECT_FLOAT_EQ(TouchInput::GetAxis("Joystick Move X"), 1.0f);
    EXPECT_FALSE(TouchInput::GetButton("Fire"));
    EXPECT_FALSE(TouchInput::GetButton("Jump"));
    EXPECT_EQ(Input::Frame().controller, ControllerInput{});
}

}  // namespace

// The scheme matches in either case and must be http or https. A scheme with nothing after it, a
// line break inside the address and an empty text are all refused.
TEST(OpensOnDesktop, OnlyCleanWebAddressesReachTheDesktopsOpener) {
    const struct {
        const char* url;
        bool opens;
    } cases[] = {{"https://play.google.com/store/apps/details?id=com.orvan.robotruck", true},
                 {"HTTP://example.com/privacy", true},
                 {"file:///etc/passwd", false},
                 {"market://details?id=x", false},
                 {"javascript:alert(1)", false},
                 {"https://", false},
                 {"https://example.com/\nrm", false},
                 {"", false}};
    for (const auto& c : cases) EXPECT_EQ(app::OpensOnDesktop(c.url), c.opens) << c.url;
}
