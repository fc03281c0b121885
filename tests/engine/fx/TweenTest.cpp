/*
 * Checks how an image's fill amount is moved to a target over time, and how such a tween is
 * replaced, cancelled, frozen or dropped with its image. Where a tween starts matters: one started
 * inside a frame does not count that frame, one started between frames counts the next in full. A
 * helper component runs a stored call during the frame's update so that both cases can be tested.
 * The bar starts full, at 1, which the expected halfway values build on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/fx/Tween.h"
#include "engine/ui/Image.h"

using namespace engine;

namespace {

// Runs a call inside the next frame's per-frame calls, where game code starts its tweens.
class FrameCall : public Component {
public:
    std::function<void()> call;
    void OnUpdate() override {
        // The call is moved out and cleared before it runs, so it runs once and may itself store a
        // new call for a later frame.
        if (auto c = std::move(call)) {
            call = nullptr;
            c();
        }
    }
};
const bool kRegistered = Registry::Component<FrameCall>("TweenTestFrameCall");

class TweenTest : public ::testing::Test {
protected:
    // The order of these members matters: the references below are taken from the engine, and the
    // sink is attached after it is built and detached before it is destroyed.
    Engine engine;
    CaptureSink log;
    ScopedLogSink attach{log};
    Scene& scene = engine.ActiveScene();
    Image& bar = scene.CreateObject("Bar").AddComponent<Image>();
    FrameCall& caller = bar.Object().AddComponent<FrameCall>();

    // Starts a tween during a frame of `frame` seconds; that frame does not count towards it.
    void StartInFrame(float target, float seconds, float frame) {
        // Nothing starts here yet; the stored call runs inside the Step that follows.
        caller.call = [=, this] { Tween::FillAmount(bar, target, seconds); };
        engine.Step(frame);
    }

    void TearDown() override { Time::SetScale(1); }
};

TEST_F(TweenTest, ReachesItsClampedTargetExactlyAtItsDuration) {
    struct Case {
        const char* name;
        float from, target, seconds, frame;
        // A duration of 0.15 s is 9 frames at 60 fps. At 30 fps it is 4.5 frames, so the fifth is
        // the one that ends the tween.
        int frames;  // frames until the duration has passed
        float expected;
    };
    const Case cases[] = {
        {"health bar, 60 fps", 1, 0.7f, 0.15f, 1.0f / 60, 9, 0.7f},
        {"monster bar, 20 fps", 1, 0.5f, 0.25f, 0.05f, 5, 0.5f},
        {"below zero", 0.3f, -0.1f, 0.15f, 1.0f / 60, 9, 0},
        {"above one", 0.2f, 1.5f, 0.25f, 1.0f / 60, 15, 1},
        {"30 fps, duration between frames", 1, 0, 0.15f, 1.0f / 30, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar.SetFillAmount(c.from);
        StartInFrame(c.target, c.seconds, c.frame);
        // The frame that started the tween must leave the value where it was.
        EXPECT_EQ(bar.FillAmount(), c.from);
        float last = c.from;
        for (int i = 1; i < c.frames; ++i) {
            engine.Step(c.frame);
            EXPECT_NE(bar.FillAmount(), c.expected) << "frame " << i;
            // Moves monotonically towards the target.
            EXPECT_LT(std::abs(bar.FillAmount() - c.expected), std::abs(last - c.expected));
            last = bar.FillAmount();
        }
        EXPECT_TRUE(Tween::IsRunning(bar));
        engine.Step(c.frame);
        // Compared exactly, not nearly: the last frame has to land on the clamped target even when
        // it runs past the duration.
        EXPECT_EQ(bar.FillAmount(), c.expected);
        EXPECT_FALSE(Tween::IsRunning(bar));
        engine.StepFrames(3, c.frame);
        EXPECT_EQ(bar.FillAmount(), c.expected);
    }
}

TEST_F(TweenTest, HalfwayIsHalfTheChange) {
    StartInFrame(0.5f, 0.2f, 0.05f);
    // Two frames are 0.1 s of 0.2 s, half of the way from 1 to 0.5.
    engine.StepFrames(2, 0.05f);
    EXPECT_NEAR(bar.FillAmount(), 0.75f, 1e-5);
}

TEST_F(TweenTest, FreezesAtTimeScaleZero) {
    StartInFrame(0.4f, 0.15f, 1.0f / 60);
    engine.StepFrames(4, 1.0f / 60);
    const float held = bar.FillAmount();
    EXPECT_GT(held, 0.4f);
    EXPECT_LT(held, 1.0f);
    Time::SetScale(0);
    engine.StepFrames(600, 1.0f / 60);
    EXPECT_EQ(bar.FillAmount(), held);
    EXPECT_TRUE(Tween::IsRunning(bar));
    Time::SetScale(1);
    // Four frames behind it, five to go.
    engine.StepFrames(4, 1.0f / 60);
    EXPECT_NE(bar.FillAmount(), 0.4f);
    engine.Step(1.0f / 60);
    EXPECT_EQ(bar.FillAmount(), 0.4f);
}

TEST_F(TweenTest, ANewTweenReplacesTheRunningOneFromWhereItIs) {
    StartInFrame(0, 0.2f, 0.05f);
    engine.StepFrames(2, 0.05f);  // halfway
    EXPECT_NEAR(bar.FillAmount(), 0.5f, 1e-5);
    StartInFrame(1, 0.1f, 0.05f);
    // The old tween is gone and did not move the bar in this frame. The new one goes from 0.5 to 1
    // in 0.1 s, so one frame gives 0.75.
    EXPECT_EQ(Tween::RunningCount(scene), 1u);
    EXPECT_NEAR(bar.FillAmount(), 0.5f, 1e-5);
    engine.Step(0.05f);
    EXPECT_NEAR(bar.FillAmount(), 0.75f, 1e-5);
    engine.Step(0.05f);
    EXPECT_EQ(bar.FillAmount(), 1);
    EXPECT_EQ(Tween::RunningCount(scene), 0u);
}

TEST_F(TweenTest, BetweenFramesTheNextFrameCounts) {
    Tween::FillAmount(bar, 0, 0.1f);
    // No frame was running at the start, so this one counts: 0.05 s of 0.1 s brings the bar from 1
    // to 0.5.
    engine.Step(0.05f);
    EXPECT_NEAR(bar.FillAmount(), 0.5f, 1e-5);
    engine.Step(0.05f);
    EXPECT_EQ(bar.FillAmount(), 0);
}

TEST_F(TweenTest, ZeroDurationCancelAndDestroyedImages) {
    Tween::FillAmount(bar, 0.25f, 0);
    // A duration of zero sets the value within the call, with no step needed.
    EXPECT_EQ(bar.FillAmount(), 0.25f);
    Tween::FillAmount(bar, 1, 1);
    engine.StepFrames(2, 0.1f);
    Tween::Cancel(bar);
    EXPECT_FALSE(Tween::IsRunning(bar));
    const float kept = bar.FillAmount();
    engine.StepFrames(20, 0.1f);
    EXPECT_EQ(bar.FillAmount(), kept);

    // A NaN target starts no tween and logs an error that names the object.
    Tween::FillAmount(bar, std::nanf(""), 1);
    EXPECT_FALSE(Tween::IsRunning(bar));
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"Tween of \"Bar\": fill target is not a number"});

    Tween::FillAmount(bar, 0, 1);
    // `bar` is gone with its object, so the check below asks the scene for its number of tweens
    // instead.
    scene.Destroy(bar.Object());
    engine.StepFrames(2, 0.1f);
    EXPECT_EQ(Tween::RunningCount(scene), 0u);
}

}  // namespace
