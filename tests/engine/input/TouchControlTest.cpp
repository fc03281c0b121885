#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/TouchControl.h"
#include "engine/input/TouchInput.h"
#include "engine/ui/LayoutRect.h"

using namespace engine;

namespace {

class TouchControlTest : public ::testing::Test {
protected:
    // Input set during a frame is read from the next frame's sampling on.
    void Frame() { engine.Step(1.0f / 60.0f); }
    TouchControl& Make(TouchControlKind kind) {
        auto& c = engine.ActiveScene().CreateObject("Control").AddComponent<TouchControl>();
        c.kind = kind;
        return c;
    }
    Engine engine;
    const ScreenRect rect{{0, 0}, {200, 200}};
};

TEST_F(TouchControlTest, StickFollowsTheTouchUpToItsRimAndCentresOnRelease) {
    TouchControl& stick = Make(TouchControlKind::Stick);
    stick.Press({150, 100}, rect);
    Frame();
    EXPECT_FLOAT_EQ(TouchInput::GetAxis("Joystick Move X"), 0.5f);
    EXPECT_FLOAT_EQ(TouchInput::GetAxis("Joystick Move Y"), 0.0f);
    stick.Drag({100, 1000});  // far outside: held at the rim
    Frame();
    EXPECT_FLOAT_EQ(TouchInput::GetAxis("Joystick Move Y"), 1.0f);
    EXPECT_FLOAT_EQ(stick.Knob().y, 1.0f);
    stick.Release();
    Frame();
    EXPECT_FLOAT_EQ(TouchInput::GetAxis("Joystick Move Y"), 0.0f);
    EXPECT_FALSE(stick.Held());
}

TEST_F(TouchControlTest, PadReadsMovementPerFrameAndZeroWhenTheTouchRests) {
    TouchControl& pad = Make(TouchControlKind::Pad);
    pad.axisX = "Mouse X";
    pad.axisY = "Mouse Y";
    pad.sensitivity = 0.1f;
    pad.Press({50, 50}, rect);
    pad.Settle();
    pad.Drag({55, 48});
    Frame();
    EXPECT_FLOAT_EQ(TouchInput::GetAxis("Mouse X"), 0.5f);
    EXPECT_FLOAT_EQ(TouchInput::GetAxis("Mouse Y"), -0.2f);
    pad.Settle();  // moved this frame: kept
    pad.Settle();  // not moved since: back to rest
    Frame();
    EXPECT_FLOAT_EQ(TouchInput::GetAxis("Mouse X"), 0.0f);
}

// A finger moving at one speed reads the same at any frame rate: the per-frame movement is
// taken as that of a 60 Hz frame.
TEST_F(TouchControlTest, PadReadsTheSameForOneFingerSpeedAtAnyFrameRate) {
    for (const float fps : {30.0f, 60.0f, 120.0f}) {
        SCOPED_TRACE(fps);
        TouchControl& pad = Make(TouchControlKind::Pad);
        pad.axisX = "Mouse X";
        pad.sensitivity = 0.1f;
        pad.Press({50, 50}, rect);
        engine.Step(1 / fps);
        // 300 pixels a second.
        pad.Drag({50 + 300 / fps, 50});
        engine.Step(1 / fps);
        EXPECT_NEAR(TouchInput::GetAxis("Mouse X"), 0.5f, 1e-4);
        pad.Release();
        engine.Step(1 / fps);
    }
}

TEST_F(TouchControlTest, ButtonIsHeldWhileTouchedAndLetGoWhenDisabled) {
    TouchControl& fire = Make(TouchControlKind::Button);
    fire.Press({10, 10}, rect);
    Frame();
    EXPECT_TRUE(TouchInput::GetButton("Fire"));
    EXPECT_TRUE(TouchInput::GetButtonDown("Fire"));
    fire.SetEnabled(false);
    Frame();
    EXPECT_FALSE(TouchInput::GetButton("Fire"));
    EXPECT_TRUE(TouchInput::GetButtonUp("Fire"));
}

}  // namespace
