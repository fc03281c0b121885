/*
 * Exercises the run recorder from both of its inputs and on a failed write. Live input is
 * bracketed by BeforeInput and AfterInput calls, and the differences become timed steps; scenario
 * steps instead arrive one by one through the player's applied callback. In both cases Write puts
 * seed, frame time, frame count and steps into a JSON file, which is read back either as raw JSON
 * or through the scenario player. The shared fixture gives each test its own input context,
 * temporary directory and log capture.
 */
#include <gtest/gtest.h>

#include "app/RunRecorder.h"
#include "app/ScenarioPlayer.h"
#include "app/window/InputMapping.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/data/DataFiles.h"
#include "engine/input/TouchInput.h"
#include "tests/engine/core/TempDir.h"

using engine::Input;
using engine::Json;

namespace {

class RecorderTest : public ::testing::Test {
protected:
    // The recording as the replay reads it.
    Json Written(const app::RunRecorder& r) {
        // The values 7, 0.05 and 120 come back as "seed", "frameTime" and "frames". The checks are
        // EXPECT because gtest's ASSERT macros return without a value, which does not compile in a
        // function returning Json.
        std::string error;
        EXPECT_TRUE(r.Write(7, 0.05, 120, error)) << error;
        auto text = engine::ReadTextFile(r.Path());
        EXPECT_TRUE(text) << text.Error();
        return Json::parse(text.Value());
    }
    engine::Context mInput;  // idle input, whatever other tests left
    testing_support::TempDir mDir;
    engine::CaptureSink mLog;
    // Must stay declared after mLog: members are built in order and destroyed in reverse, so the
    // sink exists for as long as it is attached.
    engine::ScopedLogSink mAttach{mLog};
};

TEST_F(RecorderTest, WindowInputBecomesTheStepsThatSetTheSameState) {
    app::RunRecorder r(mDir.PathOf("run.json"));
    Input::SetAxis("Joystick Move X", 0.5f);  // before the recording: not a change
    r.BeforeInput();
    Input::SetAxis("Joystick Move X", 0.5f);
    Input::SetAxis("Joystick Move Y", -1);
    Input::SetButtonHeld("Jump", true);
    Input::SetKeyHeld("Escape", true);
    r.AfterInput(1.25);
    r.BeforeInput();
    Input::SetButtonHeld("Jump", false);
    Input::SetButtonHeld("Jump", true);  // down and up again in one frame: held as before
    Input::SetKeyHeld("Escape", false);
    Input::SetKeyHeld("Escape", true);
    r.AfterInput(1.5);
    r.BeforeInput();
    Input::SetButtonHeld("Jump", false);
    Input::SetAxis("Joystick Move Y", 0);
    Input::SetKeyHeld("Escape", false);
    r.AfterInput(2.0);
    Input::Sample();  // what went down before it is taken
    r.BeforeInput();
    // Held state is the same before and after this frame, yet steps are expected, so comparing
    // held state alone would miss them. The button tap becomes one "press"; the key tap becomes a
    // down and an up step, both at 2.5.
    Input::SetButtonHeld("Fire", true);  // taps shorter than a frame
    Input::SetButtonHeld("Fire", false);
    Input::SetKeyHeld("C", true);
    Input::SetKeyHeld("C", false);
    r.AfterInput(2.5);

    const Json run = Written(r);
    EXPECT_EQ(run["seed"], 7);
    EXPECT_EQ(run["frameTime"], 0.05);
    EXPECT_EQ(run["frames"], 120);
    // Array comparison is order-sensitive: within a frame, axes come first, then buttons, then
    // keys, whatever the call order. At 2.0 Jump was released before the axis moved, yet the axis
    // step leads. Nothing appears for 1.5.
    const Json expected = Json::parse(R"([
        {"at": 1.25, "step": "axis", "name": "Joystick Move Y", "value": -1.0},
        {"at": 1.25, "step": "hold", "button": "Jump"},
        {"at": 1.25, "step": "key", "key": "Escape"},
        {"at": 2.0, "step": "axis", "name": "Joystick Move Y", "value": 0.0},
        {"at": 2.0, "step": "release", "button": "Jump"},
        {"at": 2.0, "step": "key", "key": "Escape", "held": false},
        {"at": 2.5, "step": "press", "button": "Fire"},
        {"at": 2.5, "step": "key", "key": "C"},
        {"at": 2.5, "step": "key", "key": "C", "held": false}])");
    EXPECT_EQ(run["steps"], expected) << run["steps"].dump(1);
}

TEST_F(RecorderTest, AScenarioRecordedReadsBackAsTheSameSteps) {
    app::ScenarioHooks hooks;
    hooks.setAxis = [](const std::string&, float) {};
    hooks.pressButton = [](const std::string&) {};
    hooks.holdButton = [](const std::string&, bool) {};
    hooks.clickButton = [](const std::string&) { return engine::ClickResult::Pressed; };
    hooks.axes = {"Mouse X"};
    hooks.buttons = {"Fire"};
    // Two pairs share a time, so the index-by-index comparison below also checks that ties keep
    // their order.
    const std::string text = R"([
        {"at": 0.5, "step": "click", "path": "Canvas/Play"},
        {"at": 0.5, "step": "axis", "name": "Mouse X", "value": 0.3},
        {"at": 1.0, "step": "press", "button": "Fire"},
        {"at": 1.0, "step": "key", "key": "C", "held": false}])";
    auto played = app::ScenarioPlayer::Parse(text, "in.json", hooks);
    ASSERT_TRUE(played) << played.Error();
    app::RunRecorder r(mDir.PathOf("run.json"));
    // The callback holds r by reference and has to be set before ApplyDue, since it is the only
    // way steps reach this recorder.
    played.Value().OnApplied([&r](const app::ScenarioStep& s) { r.Applied(s); });
    engine::Engine engine;
    // 2.0 lies past the last step at 1.0, so this one call covers all four.
    ASSERT_TRUE(played.Value().ApplyDue(2.0));
    std::string error;
    ASSERT_TRUE(r.Write(1, 1.0 / 60, 3, error)) << error;

    auto again = app::ScenarioPlayer::Load(r.Path(), hooks);
    ASSERT_TRUE(again) << again.Error();
    EXPECT_EQ(again.Value().Seed(), 1u);
    EXPECT_EQ(again.Value().Frames(), 3);
    ASSERT_TRUE(again.Value().FrameTime());
    // Compared as floats, so a difference beyond float precision in the stored 1.0 / 60 does not
    // fail the test.
    EXPECT_EQ(static_cast<float>(*again.Value().FrameTime()), 1.0f / 60);
    const auto& a = played.Value().Steps();
    const auto& b = again.Value().Steps();
    // Fatal on mismatch, because the loop indexes b by the size of a.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].at, b[i].at);
        EXPECT_EQ(a[i].kind, b[i].kind);
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].value, b[i].value);
        EXPECT_EQ(a[i].held, b[i].held);
    }
}

TEST_F(RecorderTest, AFileThatCannotBeWrittenSaysWhy) {
    app::RunRecorder r(mDir.PathOf("missing/folder/run.json"));
    std::string error;
    EXPECT_FALSE(r.Write(1, 0.02, 1, error));
    // rfind with position 0 can match only at the start, so this is a prefix test; the reason
    // after the last colon is left open.
    EXPECT_EQ(error.rfind("record: cannot write " + r.Path() + ": ", 0), 0u) << error;
}

}  // namespace
