/*
 * Plays short JSON step lists against a small engine and compares what reached the input hooks,
 * the log and the target object with expected texts. Parsing refuses malformed steps and unknown
 * names up front, while paths to objects and buttons are resolved when their step comes due. Some
 * tests drive the player through the headless runner, which applies due steps before a frame and
 * stops at a failing one; others call ApplyDue by hand with chosen times. The fixture's hooks note
 * their calls in one shared list, so a test that plays several scenarios has to clear that list,
 * and the captured log, in between.
 */
#include <gtest/gtest.h>

#include "app/HeadlessRunner.h"
#include "app/ScenarioPlayer.h"
#include "app/demo/DemoTarget.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Keys.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

using namespace engine;
using app::ScenarioHooks;
using app::ScenarioPlayer;

namespace {

// The fixture replaces touch input and the user interface with hooks that write down their calls.
// The hooks capture this, so a player built from them must not be used after the fixture is gone.
class ScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        mHooks.setAxis = [this](const std::string& n, float v) {
            Record("axis " + n + " " + std::to_string(v));
        };
        mHooks.pressButton = [this](const std::string& n) { Record("press " + n); };
        mHooks.holdButton = [this](const std::string& n, bool held) {
            Record((held ? "hold " : "release ") + n);
        };
        // "Canvas/Play" is the one path that counts as a button here. Any other path answers
        // NoButton, which the player turns into the "no button at" error that ends a run.
        mHooks.clickButton = [this](const std::string& path) {
            Record("click " + path);
            return path == "Canvas/Play" ? engine::ClickResult::Pressed
                                         : engine::ClickResult::NoButton;
        };
        // Parsing checks the names in axis and button steps against these lists, and its "unknown
        // button" and "unknown axis" messages print them in this order. Adding or moving a name
        // changes the expected texts in BadStepsAreRefusedWhenRead.
        mHooks.axes = {"Joystick Move X", "X"};
        mHooks.buttons = {"Jump", "Sprint", "A", "Late"};
        // "Target" carries the component with the operations Hit and Heal. "Child" has no
        // component of its own, so a call to "Target/Child" finds an object but no operation.
        SceneObject& target = mEngine.ActiveScene().CreateObject("Target");
        mEngine.ActiveScene().CreateObject("Child", &target);
        mTarget = &target.AddComponent<demo::DemoTarget>();
    }
    // Each hook call with the frame about to run (frames counted from 1).
    void Record(const std::string& what) {
        // The hooks run before the frame does, so the counter still holds the frames already
        // finished: after 3 of them the call is noted as "@4".
        mCalls.push_back(what + " @" + std::to_string(Time::FrameCount() + 1));
    }
    // For texts that must parse. "play.json" is the source name that the player puts in front of
    // its errors and its warning about unapplied steps. The move takes the player out of the local
    // result instead of copying it.
    ScenarioPlayer Parse(const std::string& text) {
        auto player = ScenarioPlayer::Parse(text, "play.json", mHooks);
        EXPECT_TRUE(player) << player.Error();
        return std::move(player.Value());
    }
    // The hooks come in as a parameter so that a test can pass others than the fixture's. A text
    // that parses after all fails the expectation here and returns an empty string, which then
    // also differs from the expected message.
    std::string ParseError(const std::string& text, ScenarioHooks hooks) {
        auto player = ScenarioPlayer::Parse(text, "play.json", std::move(hooks));
        EXPECT_FALSE(player);
        return player ? std::string() : player.Error();
    }

    Engine mEngine;
    CaptureSink mLog;
    // Built from mLog, so it has to be declared after it: members are constructed in the order of
    // declaration and destroyed in reverse, which keeps the sink alive for as long as it is
    // attached.
    ScopedLogSink mAttach{mLog};
    ScenarioHooks mHooks;
    std::vector<std::string> mCalls;
    demo::DemoTarget* mTarget = nullptr;
};

TEST_F(ScenarioTest, StepsApplyBeforeTheFirstFrameAtOrAfterTheirTime) {
    // Frames of 0.1 s begin at 0, 0.1, 0.2, ...: a step at 0.25 goes before frame 4.
    ScenarioPlayer player = Parse(R"([
        {"at": 0.25, "step": "press", "button": "Jump"},
        {"at": 0, "step": "axis", "name": "Joystick Move X", "value": -0.5},
        {"at": 0.3, "step": "hold", "button": "Sprint"},
        {"at": 0.3, "step": "release", "button": "Sprint"},
        {"at": 0.5, "step": "click", "path": "Canvas/Play"}
    ])");
    // Eight frames of 0.1 s start at 0 to 0.7, past the last step at 0.5, so the player has to be
    // finished at the end.
    app::RunOptions run;
    run.frameTime = 0.1f;
    run.frames = 8;
    const app::RunResult result = app::RunHeadless(mEngine, run, &player);
    EXPECT_TRUE(result.error.empty()) << result.error;
    EXPECT_EQ(result.frames, 8);
    EXPECT_TRUE(player.Finished());
    EXPECT_EQ(mCalls, (std::vector<std::string>{"axis Joystick Move X -0.500000 @1",
                                                "press Jump @4", "hold Sprint @4",
                                                "release Sprint @4", "click Canvas/Play @6"}));
    // The log writes the value as -0.5, while the recorded call above shows the six decimals of
    // std::to_string. The two texts are formatted separately.
    EXPECT_EQ(mLog.Texts(LogLevel::Info)[0],
              "scenario at 0.000 s: axis \"Joystick Move X\" = -0.5");
}

// Drives the player without the runner, so the test decides when steps are applied and when input
// is sampled. DemoTarget starts at health 20, and the expected numbers follow from that.
TEST_F(ScenarioTest, KeysAndCalls) {
    ScenarioPlayer player = Parse(R"([
        {"at": 0.1, "step": "key", "key": "C"},
        {"at": 0.2, "step": "call", "path": "Target", "operation": "Hit", "value": 5},
        {"at": 0.2, "step": "call", "path": "Target", "operation": "Heal"},
        {"at": 0.3, "step": "call", "path": "Target", "operation": "Hit", "value": 2},
        {"at": 0.4, "step": "key", "key": "C", "held": false}
    ])");
    // Keys, like every input, are seen from the next frame's sampling on.
    player.ApplyDue(0.0);
    Input::Sample();
    EXPECT_FALSE(Application::IsKeyHeld("C"));
    player.ApplyDue(0.1);
    EXPECT_FALSE(Application::IsKeyHeld("C"));
    Input::Sample();
    EXPECT_TRUE(Application::IsKeyHeld("C"));
    // Both steps at 0.2 fall due here and run in file order: 20 - 5 = 15, then the heal brings
    // back 20. In the other order the health would end at 15.
    EXPECT_TRUE(player.ApplyDue(0.2));
    EXPECT_EQ(mTarget->health, 20) << "hit for 5, then healed";
    // 0.35 lies between the hit at 0.3 and the key release at 0.4, so the health drops to 18 and
    // one step stays pending.
    EXPECT_TRUE(player.ApplyDue(0.35));
    EXPECT_EQ(mTarget->health, 18);
    EXPECT_FALSE(player.Finished());
    EXPECT_TRUE(player.ApplyDue(10));
    Input::Sample();
    EXPECT_FALSE(Application::IsKeyHeld("C"));
    EXPECT_TRUE(player.Finished());
    // The lines carry the time written in the step, not the time passed to ApplyDue: the hit
    // applied at 0.35 is logged at 0.300 s and the release applied at 10 at 0.400 s.
    EXPECT_EQ(mLog.Texts(LogLevel::Info), (std::vector<std::string>{
                                              "scenario at 0.100 s: key \"C\" held",
                                              "scenario at 0.200 s: call \"Target\" Hit(5)",
                                              "DemoTarget: \"Target\" hit for 5, health 15",
                                              "scenario at 0.200 s: call \"Target\" Heal",
                                              "DemoTarget: \"Target\" healed",
                                              "scenario at 0.300 s: call \"Target\" Hit(2)",
                                              "DemoTarget: \"Target\" hit for 2, health 18",
                                              "scenario at 0.400 s: key \"C\" released",
                                          }));
}

TEST_F(ScenarioTest, BadStepsAreRefusedWhenRead) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {R"({"at": 0})", "play.json: unknown member \"at\" (seed, frameTime, frames, steps)"},
        {R"({"seed": 1})", "play.json: a recorded run needs the member \"steps\""},
        {R"({"seed": -1, "steps": []})", "play.json: member \"seed\" must be a whole number >= 0"},
        {R"({"frameTime": 2, "steps": []})",
         "play.json: member \"frameTime\" must be seconds from 0.0001 to 1"},
        {R"({"frames": 1.5, "steps": []})",
         "play.json: member \"frames\" must be a whole number >= 0"},
        {R"({"steps": 3})", "play.json: expected a list of steps, got an integer"},
        {R"([{"at": 0, "step": "jump", "button": "A"}])",
         "play.json: step 1: unknown step kind \"jump\" (axis, press, hold, release, key, click, "
         "close-ad, call)"},
        {R"([{"at": 0, "step": "close-ad", "path": "x"}])",
         "play.json: step 1: unknown member \"path\" for a \"close-ad\" step"},
        {R"([{"at": 0, "button": "A"}])",
         "play.json: step 1: member \"step\" must name the step kind"},
        {R"([{"step": "press", "button": "A"}])",
         "play.json: step 1: member \"at\" must be a number of seconds"},
        {R"([{"at": -1, "step": "press", "button": "A"}])",
         "play.json: step 1: member \"at\" must not be negative"},
        {R"([{"at": 0, "step": "press", "button": "A"}, {"at": 1, "step": "axis", "name": "X"}])",
         "play.json: step 2: \"axis\" needs the member \"value\""},
        {R"([{"at": 0, "step": "axis", "name": "X", "value": "full"}])",
         "play.json: step 1: member \"value\" must be a number"},
        {R"([{"at": 0, "step": "press", "button": ""}])",
         "play.json: step 1: member \"button\" must be a non-empty text"},
        {R"([{"at": 0, "step": "press", "button": "A", "path": "B"}])",
         "play.json: step 1: unknown member \"path\" for a \"press\" step"},
        {R"([{"at": 0, "step": "key", "key": "C", "held": 1}])",
         "play.json: step 1: member \"held\" must be true or false"},
        {R"([{"at": 0, "step": "call", "path": "Target", "operation": "Hit", "value": [1]}])",
         "play.json: step 1: member \"value\" must be a number, a text or a boolean"},
        {R"([{"at": 0, "step": "call", "path": "Target", "operation": "Hit", "value": 9999999999}])",
         "play.json: step 1: member \"value\" is outside the integer range"},
        // A misspelt control would do nothing at all, so names are checked like paths.
        {R"([{"at": 0, "step": "press", "button": "jump"}])",
         "play.json: step 1: unknown button \"jump\" (Jump, Sprint, A, Late)"},
        {R"([{"at": 0, "step": "release", "button": "Fire"}])",
         "play.json: step 1: unknown button \"Fire\" (Jump, Sprint, A, Late)"},
        {R"([{"at": 0, "step": "axis", "name": "Joystick X", "value": 1}])",
         "play.json: step 1: unknown axis \"Joystick X\" (Joystick Move X, X)"},
        {R"([{"at": 0, "step": "key", "key": "c"}])",
         "play.json: step 1: unknown key \"c\" (a letter, a digit, F1 to F12, Space, Escape, "
         "Return, Tab, Backspace, Up, Down, Left, Right, Left or Right Shift, Ctrl or Alt)"},
        {R"([{"at": 0, "step": "key", "key": "F13"}])",
         "play.json: step 1: unknown key \"F13\" (a letter, a digit, F1 to F12, Space, Escape, "
         "Return, Tab, Backspace, Up, Down, Left, Right, Left or Right Shift, Ctrl or Alt)"},
        {"[\n{\"at\": 0,\n \"step\" \"press\"}]",
         "play.json: line 3: malformed JSON: syntax error "
         "while parsing object separator - unexpected "
         "string literal; expected ':'"},
    };
    // ParseError takes the hooks by value, so every row gets its own copy and mHooks stays whole
    // for the next one.
    for (const Case& c : cases) EXPECT_EQ(ParseError(c.text, mHooks), c.error) << c.text;
}

// Names match exactly, including upper and lower case. Function keys run from F1 to F12 without a
// leading zero, so both "F0" and "F01" are refused.
TEST_F(ScenarioTest, KeyStepsNameTheEnginesKeys) {
    for (const char* key : {"A", "Z", "0", "F1", "F12", "Escape", "Left Shift", "Space"})
        EXPECT_TRUE(engine::IsKeyName(key)) << key;
    for (const char* key : {"", "a", "F0", "F01", "F13", "Esc", "AB", "left shift"})
        EXPECT_FALSE(engine::IsKeyName(key)) << key;
}

// Frames of 0.5 s start at 0, 0.5, 1 and 1.5, so the step at 0.1 is applied before the second
// frame while those at 3 and 5 are left over. The warning names the earliest of them, 3.000 s,
// although it is written last.
TEST_F(ScenarioTest, StepsAfterTheRunsEndAreReported) {
    ScenarioPlayer player = Parse(R"([
        {"at": 0.1, "step": "press", "button": "Jump"},
        {"at": 5, "step": "press", "button": "Jump"},
        {"at": 3, "step": "press", "button": "Sprint"}
    ])");
    app::RunOptions run;
    run.frameTime = 0.5f;
    run.seconds = 2;
    const app::RunResult result = app::RunHeadless(mEngine, run, &player);
    player.ReportUnapplied(result.seconds);
    EXPECT_EQ(mLog.Texts(LogLevel::Warning),
              (std::vector<std::string>{"play.json: 2 steps were not applied (the first is due at "
                                        "3.000 s; the run ended at 2.000 s)"}));

    // Without clearing, the first warning would still be in the list. This player never runs: the
    // end time in the text is the argument, and a single step gets the singular wording.
    mLog.Clear();
    ScenarioPlayer one = Parse(R"([{"at": 9, "step": "press", "button": "Jump"}])");
    one.ReportUnapplied(1);
    EXPECT_EQ(mLog.Texts(LogLevel::Warning),
              (std::vector<std::string>{"play.json: 1 step was not applied (the first is due at "
                                        "9.000 s; the run ended at 1.000 s)"}));
    mLog.Clear();
    // A step due exactly at the end time has been applied by now, so there is nothing left to
    // report.
    one.ApplyDue(9);
    one.ReportUnapplied(9);
    EXPECT_TRUE(mLog.Texts(LogLevel::Warning).empty());
}

TEST_F(ScenarioTest, StepsWithoutTheirInputModuleAreRefused) {
    // Default hooks offer neither input nor buttons. The missing module is reported before the
    // names are checked, otherwise "Jump" would come back as an unknown button.
    const ScenarioHooks none;
    EXPECT_EQ(ParseError(R"([{"at": 0, "step": "hold", "button": "Jump"}])", none),
              "play.json: step 1: \"hold\" steps are not available in this build (no touch input)");
    EXPECT_EQ(ParseError(R"([{"at": 0, "step": "click", "path": "Canvas/Play"}])", none),
              "play.json: step 1: \"click\" steps are not available in this build (no user "
              "interface)");
    // Keys and calls need nothing but the engine.
    EXPECT_TRUE(ScenarioPlayer::Parse(R"([{"at": 0, "step": "key", "key": "C"},
        {"at": 0, "step": "call", "path": "Target", "operation": "Heal"}])",
                                      "play.json", none));
}

// These texts all parse, since whether an object, operation or button is there shows only when the
// step is played. The error then names the step's kind and time as well as its number.
TEST_F(ScenarioTest, BadPathsStopThePlayWithAMessage) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {R"([{"at": 0.2, "step": "call", "path": "Nobody", "operation": "Hit", "value": 1}])",
         "play.json: step 1 (\"call\" at 0.200 s): no active object at \"Nobody\""},
        {R"([{"at": 0.2, "step": "call", "path": "Target/Child", "operation": "Hit", "value": 1}])",
         "play.json: step 1 (\"call\" at 0.200 s): object \"Target/Child\" has no operation "
         "\"Hit\""},
        {R"([{"at": 0.2, "step": "call", "path": "Target", "operation": "Hit", "value": "lots"}])",
         "play.json: step 1 (\"call\" at 0.200 s): operation \"Hit\" of object \"Target\" does not "
         "take the value \"lots\""},
        {R"([{"at": 0.2, "step": "click", "path": "Canvas/Missing"}])",
         "play.json: step 1 (\"click\" at 0.200 s): no button at "
         "\"Canvas/Missing\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Inserts a second step just before the closing bracket, so that "[{...}]" becomes
        // "[{...}, {...}]". It is due at 0.3, after the failing step at 0.2, and must not be
        // applied.
        const std::string text = std::string(c.text).insert(
            std::string(c.text).size() - 1, R"(, {"at": 0.3, "step": "press", "button": "Late"})");
        ScenarioPlayer player = Parse(text);
        app::RunOptions run;
        run.frameTime = 0.1f;
        run.frames = 10;
        mCalls.clear();
        const app::RunResult result = app::RunHeadless(mEngine, run, &player);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(player.Error(), c.error);
        EXPECT_LT(result.frames, 10) << "the run stops at the failing step";
        for (const std::string& call : mCalls)
            EXPECT_EQ(call.find("press Late"), std::string::npos);
        // A refused call must leave the target untouched, including the one that reaches Hit with
        // a text it cannot take. The rows share one target, so a change would also show in later
        // rows.
        EXPECT_EQ(mTarget->health, 20);
    }
}

TEST_F(ScenarioTest, RunnerBoundsAndQuit) {
    app::RunOptions run;
    // 1.0 s in frames of 0.25 s makes 4 frames. With the time limit reset below, only the safety
    // bound is left, and 2.0 / 0.25 gives the 8 frames expected there.
    run.frameTime = 0.25f;
    run.seconds = 1.0;
    app::RunResult result = app::RunHeadless(mEngine, run);
    EXPECT_EQ(result.frames, 4);
    EXPECT_DOUBLE_EQ(result.seconds, 1.0);

    run.seconds.reset();
    run.safetySeconds = 2.0;
    result = app::RunHeadless(mEngine, run);
    EXPECT_TRUE(result.safetyStop);
    EXPECT_EQ(result.frames, 8);
    EXPECT_EQ(mLog.Texts(LogLevel::Warning),
              (std::vector<std::string>{"headless run stopped at the safety bound of 2 s"}));

    // A quit requested during a frame ends the run after it.
    ScenarioPlayer player =
        Parse(R"([{"at": 1.0, "step": "call", "path": "Target", "operation": "Heal"}])");
    // Raised so that the quit ends the run first. Scenario time starts at 0 for each run: the
    // three frames begin at 0, 0.25 and 0.5, and the step at 1.0 never comes due although the
    // engine has already run 12 frames.
    run.safetySeconds = 100;
    int frames = 0;
    // The callback refers to the local counter, so the engine must not run another frame once this
    // test body has returned.
    mEngine.SetAfterFrame([&] {
        if (++frames == 3) Application::Quit();
    });
    result = app::RunHeadless(mEngine, run, &player);
    EXPECT_TRUE(result.quit);
    EXPECT_EQ(result.frames, 3);
    EXPECT_FALSE(player.Finished());
}

}  // namespace
