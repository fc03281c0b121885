/*
 * Feeds controls through TouchInput calls, a keyboard mapper or a touch control, steps the engine,
 * and checks what a game would then read. Input set between frames is sampled by the next Step, so
 * a check that expects a change steps first. A watcher component records the button state from
 * inside its update call, which shows down, held and up frame by frame. The state is reached
 * through static calls but starts afresh with a new engine, so tests that read it create an Engine
 * first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Keys.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/KeyboardMapping.h"
#include "engine/input/TouchControl.h"
#include "engine/input/TouchInput.h"

using namespace engine;

namespace {

// What a game component sees of one button, frame by frame, from its per-frame call.
class ButtonWatcher : public Component {
public:
    std::string button = "Fire";
    std::vector<std::string> frames;
    void OnUpdate() override {
        // Held, down and up in fixed places: a new press reads HD-, staying down H--, and the
        // first frame after release --U, where held is already false.
        std::string s;
        s += TouchInput::GetButton(button) ? "H" : "-";
        s += TouchInput::GetButtonDown(button) ? "D" : "-";
        s += TouchInput::GetButtonUp(button) ? "U" : "-";
        frames.push_back(s);
    }
};
// Initialising this constant registers the type; its value is not read here.
const bool kWatcher = Registry::Component<ButtonWatcher>("ButtonWatcher");

class TouchInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        watcher = &engine.ActiveScene().CreateObject("Watcher").AddComponent<ButtonWatcher>();
    }
    void Frame() { engine.Step(1.0f / 60); }

    Engine engine;
    // Declared before attach and so destroyed after it: the sink outlives its attachment.
    CaptureSink log;
    ScopedLogSink attach{log};
    ButtonWatcher* watcher = nullptr;
};

TEST_F(TouchInputTest, HoldAndReleaseShowDownAndUpForExactlyOneFrame) {
    // An idle frame first, which is the leading --- in the expected list.
    Frame();
    TouchInput::SetButtonHeld("Fire", true);
    EXPECT_FALSE(TouchInput::GetButton("Fire"));  // seen from the next frame on
    Frame();
    Frame();
    Frame();
    TouchInput::SetButtonHeld("Fire", false);
    Frame();
    Frame();
    EXPECT_EQ(watcher->frames,
              (std::vector<std::string>{"---", "HD-", "H--", "H--", "--U", "---"}));
}

TEST(TouchInput, FeedsTurnIntoFramesAsTheGameSeesThem) {
    struct Case {
        const char* name;
        std::function<void(int frame)> feed;  // called before each frame
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"tap",
         [](int f) {
             if (f == 0) TouchInput::PressButton("Fire");
         },
         {"HD-", "--U", "---"}},
        {"two taps at once stay two",
         [](int f) {
             if (f == 0) {
                 // Two presses in the same gap are queued, and the up frame between them keeps
                 // them apart: four frames of play, then idle.
                 TouchInput::PressButton("Fire");
                 TouchInput::PressButton("Fire");
             }
         },
         {"HD-", "--U", "HD-", "--U", "---"}},
        {"press and release between frames is a tap",
         [](int f) {
             if (f == 0) {
                 // Reading just the latest state at the frame would lose this press, so it must be
                 // remembered until sampled.
                 TouchInput::SetButtonHeld("Fire", true);
                 TouchInput::SetButtonHeld("Fire", false);
             }
         },
         {"HD-", "--U", "---"}},
        {"tap while held adds nothing",
         [](int f) {
             if (f == 0) TouchInput::SetButtonHeld("Fire", true);
             // Frame 1 stays H-- and the release before frame 2 gives a single up.
             if (f == 1) TouchInput::PressButton("Fire");
             if (f == 2) TouchInput::SetButtonHeld("Fire", false);
         },
         {"HD-", "H--", "--U", "---"}},
        {"hold set twice is one press",
         [](int f) {
             if (f <= 1) TouchInput::SetButtonHeld("Fire", true);
         },
         {"HD-", "H--", "H--"}},
    };
    for (const Case& c : cases) {
        Engine engine;  // each case starts from idle input
        auto* watcher = &engine.ActiveScene().CreateObject("Watcher").AddComponent<ButtonWatcher>();
        // The expected list sets how many frames run, so a trailing --- also shows that no press
        // is left over.
        for (std::size_t f = 0; f < c.expected.size(); ++f) {
            c.feed(static_cast<int>(f));
            engine.Step(1.0f / 60);
        }
        EXPECT_EQ(watcher->frames, c.expected) << c.name;
    }
}

TEST_F(TouchInputTest, AxesKeepTheirValueFromTheNextFrame) {
    TouchInput::SetAxis("Joystick Move X", 0.5f);
    TouchInput::SetAxis("Mouse Y", -2.5f);  // a touch pad may run past 1
    EXPECT_EQ(TouchInput::GetAxis("Joystick Move X"), 0.0f);
    Frame();
    EXPECT_EQ(TouchInput::GetAxis("Joystick Move X"), 0.5f);
    EXPECT_EQ(TouchInput::GetAxis("Mouse Y"), -2.5f);
    // No new value is set before this frame: an axis holds its last one, and has to be set to 0 to
    // come to rest.
    Frame();
    EXPECT_EQ(TouchInput::GetAxis("Joystick Move X"), 0.5f);
    TouchInput::SetAxis("Joystick Move X", 0);
    Frame();
    EXPECT_EQ(TouchInput::GetAxis("Joystick Move X"), 0.0f);
}

TEST_F(TouchInputTest, UnknownNamesReadAsIdle) {
    Frame();
    EXPECT_EQ(TouchInput::GetAxis("Nothing"), 0.0f);
    EXPECT_FALSE(TouchInput::GetButton("Nothing"));
    EXPECT_FALSE(TouchInput::GetButtonDown("Nothing"));
    EXPECT_FALSE(TouchInput::GetButtonUp("Nothing"));
    TouchInput::SetAxis("Mouse X", 1);
    Frame();
    EXPECT_EQ(TouchInput::GetAxis("mouse x"), 0.0f);  // names are exact
}

TEST_F(TouchInputTest, NonNumberAxisValueIsRefused) {
    TouchInput::SetAxis("Mouse X", 0.25f);
    // The refused value must leave the earlier 0.25 waiting, not clear it.
    TouchInput::SetAxis("Mouse X", std::numeric_limits<float>::quiet_NaN());
    Frame();
    EXPECT_EQ(TouchInput::GetAxis("Mouse X"), 0.25f);
    // Compares the whole list of errors, so one refusal must log one message.
    EXPECT_EQ(
        log.Texts(LogLevel::Error),
        std::vector<std::string>{"touch axis \"Mouse X\" was given a value that is not a number"});
}

TEST(TouchInputService, NewEngineStartsWithIdleControls) {
    {
        Engine first;
        // Still held when the engine goes at the end of the block.
        TouchInput::SetButtonHeld("Jump", true);
        first.Step(1.0f / 60);
        ASSERT_TRUE(TouchInput::GetButton("Jump"));
    }
    Engine second;
    EXPECT_FALSE(TouchInput::GetButton("Jump"));
    second.Step(1.0f / 60);
    EXPECT_FALSE(TouchInput::GetButton("Jump"));
    // The old hold must not show up as a release either.
    EXPECT_FALSE(TouchInput::GetButtonUp("Jump"));
}

TEST(KeyboardMapping, KeysDriveAxesAndButtons) {
    Engine engine;
    KeyboardMapper keys;
    // The result tells whether the layout takes the key: Q is not bound and gives false.
    EXPECT_TRUE(keys.OnKey("W", true));
    EXPECT_TRUE(keys.OnKey("A", true));
    EXPECT_TRUE(keys.OnKey("Space", true));
    EXPECT_FALSE(keys.OnKey("Q", true));
    engine.Step(1.0f / 60);
    EXPECT_EQ(TouchInput::GetAxis("Joystick Move Y"), 1.0f);
    EXPECT_EQ(TouchInput::GetAxis("Joystick Move X"), -1.0f);
    EXPECT_TRUE(TouchInput::GetButtonDown("Jump"));

    keys.OnKey("D", true);  // both sides cancel
    keys.OnKey("W", true);  // key repeat changes nothing
    engine.Step(1.0f / 60);
    EXPECT_EQ(TouchInput::GetAxis("Joystick Move X"), 0.0f);
    EXPECT_EQ(TouchInput::GetAxis("Joystick Move Y"), 1.0f);
    EXPECT_TRUE(TouchInput::GetButton("Jump"));
    EXPECT_FALSE(TouchInput::GetButtonDown("Jump"));

    // With A gone D acts alone, so the axis goes from -1 + 1 = 0 to 1.
    keys.OnKey("A", false);
    keys.OnKey("Space", false);
    engine.Step(1.0f / 60);
    EXPECT_EQ(TouchInput::GetAxis("Joystick Move X"), 1.0f);
    EXPECT_TRUE(TouchInput::GetButtonUp("Jump"));

    // W and D are still down here, one on each axis.
    keys.ReleaseAll();
    engine.Step(1.0f / 60);
    EXPECT_EQ(TouchInput::GetAxis("Joystick Move X"), 0.0f);
    EXPECT_EQ(TouchInput::GetAxis("Joystick Move Y"), 0.0f);
}

// Checks that the wanted names are present, so extra bindings pass. The table is read without an
// engine.
TEST(KeyboardMapping, DefaultLayoutCoversTheGamesControls) {
    std::vector<std::string> controls;
    for (const KeyBinding& b : DefaultKeyBindings()) {
        controls.emplace_back(b.control);
        EXPECT_TRUE(IsKeyName(b.key)) << "not in the key table: " << b.key;
    }
    for (const char* name : {"Joystick Move X", "Joystick Move Y", "Jump", "Sprint", "Zoom", "Fire",
                             "Mouse X", "Mouse Y", "Handbrake", "Fly Up", "Fly Down"})
        EXPECT_NE(std::find(controls.begin(), controls.end(), name), controls.end()) << name;
}

TEST(KeyboardMapping, CustomTableFeedsItsOwnControls) {
    Engine engine;
    // 0.5 and 0.75 add up to 1.25, which reads as 1. The row without a value drives a button. The
    // table is declared before the mapper and so outlives it.
    const KeyBinding table[] = {{"J", "Throttle", 0.5f}, {"K", "Throttle", 0.75f}, {"B", "Brake"}};
    KeyboardMapper keys(table);
    keys.OnKey("J", true);
    keys.OnKey("K", true);
    keys.OnKey("B", true);
    engine.Step(1.0f / 60);
    EXPECT_EQ(TouchInput::GetAxis("Throttle"), 1.0f);  // limited to the stick range
    EXPECT_TRUE(TouchInput::GetButtonDown("Brake"));
}

}  // namespace

// Covers controls held by direct calls, with no touch position: one drives a button, the other
// puts axisValue on its axis.
TEST(TouchControl, HoldsItsButtonOrAxisUntilReleasedOrSwitchedOff) {
    Engine engine;
    Scene& scene = engine.ActiveScene();
    auto& pedal = scene.CreateObject("Pedal").AddComponent<TouchControl>();
    pedal.button = "Accelerate";
    auto& pad = scene.CreateObject("Pad").AddComponent<TouchControl>();
    pad.axisX = "Steer";
    pad.axisValue = -1;
    engine.Step(1.0f / 60);

    pedal.Hold();
    pad.Hold();
    engine.Step(1.0f / 60);
    EXPECT_TRUE(TouchInput::GetButton("Accelerate"));
    EXPECT_EQ(TouchInput::GetAxis("Steer"), -1.0f);
    pad.Release();
    // A panel hidden with its object lets go of what it held.
    pedal.Object().SetActive(false);
    engine.Step(1.0f / 60);
    EXPECT_FALSE(TouchInput::GetButton("Accelerate"));
    EXPECT_EQ(TouchInput::GetAxis("Steer"), 0.0f);
    // Switched off, it cannot be held.
    pedal.Hold();
    engine.Step(1.0f / 60);
    EXPECT_FALSE(TouchInput::GetButton("Accelerate"));
}
