/*
 * Checks the two stages of input: the writers change what is requested, and Sample turns that into
 * the snapshot that Frame returns. The snapshot also compares with the sampling before it, which
 * gives the one-frame down and up marks beside held. Most tests call Sample by hand inside a
 * Context of their own, so they start idle and leave nothing behind; the last one lets an engine's
 * step do the sampling.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// Everything the writers give is seen from the next sampling on, and kept until changed.
TEST(Input, WritesAreTheNextFramesSnapshot) {
    Context fresh;
    Input::SetAxis("Steer", -0.5f);
    Input::SetButtonHeld("Fire", true);
    EXPECT_TRUE(Input::SetKeyHeld("Left Shift", true));
    Input::SetPointer({10, 20}, true);
    Input::SetTouch(-1, {10, 20});
    Input::SetTouch(7, {300, 40});
    ControllerInput pad;
    pad.connected = true;
    pad.leftStick = {0, 1};
    pad.buttons = 1u << 3;
    Input::SetController(pad);
    // Taken once and read after each later Sample, so Frame has to keep returning the same object,
    // updated in place.
    const InputSnapshot& frame = Input::Frame();
    // The writes above do not show before the next sampling.
    EXPECT_TRUE(frame.axes.empty());
    EXPECT_TRUE(frame.touches.empty());
    EXPECT_FALSE(frame.controller.connected);

    Input::Sample();
    EXPECT_EQ(frame.axes.at("Steer"), -0.5f);
    EXPECT_TRUE(frame.buttons.at("Fire").down);
    EXPECT_TRUE(frame.keys.at("Left Shift").held);
    EXPECT_EQ(frame.pointer, Vec2(10, 20));
    EXPECT_TRUE(frame.pointerHeld);
    EXPECT_EQ(frame.touches, (std::vector<TouchPoint>{{-1, {10, 20}}, {7, {300, 40}}}));
    EXPECT_EQ(frame.controller, pad);

    // Writing to an id that is already down moves that touch: 7 goes to (310, 45) and no second
    // entry appears.
    Input::SetTouch(7, {310, 45});
    Input::EndTouch(-1);
    Input::Sample();
    // Steer and Fire were not written again, so they keep their values, but down lasts for the
    // first sampling alone.
    EXPECT_EQ(frame.axes.at("Steer"), -0.5f);
    EXPECT_TRUE(frame.buttons.at("Fire").held);
    EXPECT_FALSE(frame.buttons.at("Fire").down);
    EXPECT_EQ(frame.touches, (std::vector<TouchPoint>{{7, {310, 45}}}));

    Input::EndTouches();
    Input::ReleaseKeys();
    Input::Sample();
    EXPECT_TRUE(frame.touches.empty());
    // A released key keeps its entry for this frame, marked up; at() would throw if it were gone.
    EXPECT_TRUE(frame.keys.at("Left Shift").up);
}

TEST(Input, AKeyTappedBetweenFramesIsHeldForOneAndUnknownKeysAreRefused) {
    Context fresh;
    // Both writes fall between two samplings. If the last one simply won, the tap would be lost;
    // instead it gives a frame held and down, then a frame up, then idle.
    Input::SetKeyHeld("Escape", true);
    Input::SetKeyHeld("Escape", false);
    EXPECT_FALSE(Input::SetKeyHeld("Keypad Hexadecimal", true));
    // A refused key leaves no entry behind in the requested state either.
    EXPECT_EQ(Input::Requested().keys.count("Keypad Hexadecimal"), 0u);
    Input::Sample();
    const HoldFrame& escape = Input::Frame().keys.at("Escape");
    EXPECT_TRUE(escape.held && escape.down);
    Input::Sample();
    EXPECT_TRUE(!escape.held && escape.up);
    Input::Sample();
    EXPECT_FALSE(escape.held || escape.up || escape.down);
}

TEST(Input, AnAxisThatIsNotANumberIsRefused) {
    Context fresh;
    CaptureSink log;
    ScopedLogSink attach(log);
    Input::SetAxis("Mouse X", 0.25f);
    // Infinity is turned away with one error line, and the axis keeps the 0.25 written before it.
    Input::SetAxis("Mouse X", std::numeric_limits<float>::infinity());
    Input::Sample();
    EXPECT_EQ(Input::Frame().axes.at("Mouse X"), 0.25f);
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
}

TEST(Input, EachEngineAndEachContextStartsIdle) {
    {
        Engine first;
        Input::SetButtonHeld("Jump", true);
        Input::SetKeyHeld("C", true);
        Input::SetTouch(1, {5, 5});
        // The step samples the input itself, so the writes above reach the frame without a call to
        // Sample.
        first.Step(1.0f / 60);
        ASSERT_TRUE(Input::Frame().keys.at("C").held);
        {
            Context inner;  // nests: fresh inside, the engine's again after
            EXPECT_TRUE(Input::Frame().keys.empty());
            EXPECT_TRUE(Input::Requested().buttons.empty());
        }
        EXPECT_TRUE(Input::Frame().keys.at("C").held);
    }
    Engine second;
    // One step gives a request left over from the first engine the chance to reach this one's
    // frame.
    second.Step(1.0f / 60);
    EXPECT_TRUE(Input::Frame().keys.empty());
    EXPECT_TRUE(Input::Frame().buttons.empty());
    EXPECT_TRUE(Input::Frame().touches.empty());
}

}  // namespace
