/*
 * Runs the whole program inside the test process and checks its exit code, log lines and files.
 * Most tests go through ProgramTest::Run, which builds an argument list, gives the run a temporary
 * data directory and collects the engine log in mLog; the CommandLine tests stop at the parser.
 * Files in mData outlive a run, so a second run in the same test sees the first one's save. The
 * log also accumulates, and tests that need an exact list of messages clear it between runs. State
 * that lives only during a run is read by a log sink while the run goes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <CLI/CLI.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "app/CommandLine.h"
#include "app/ConsoleLog.h"
#include "app/Program.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/data/DataFiles.h"
#include "engine/data/PersistentStore.h"
#include "engine/ui/Button.h"
#include "game/framework/GameManager.h"
#include "tests/engine/core/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// Each test gets a fresh fixture, and so an empty data directory and an empty log.
class ProgramTest : public ::testing::Test {
protected:
    // With ownDataDir false no --data-dir is added, for tests that pass their own or check the
    // default one.
    int Run(std::vector<std::string> args, bool ownDataDir = true) {
        args.insert(args.begin(), "robotruck");
        if (ownDataDir) {
            args.push_back("--data-dir");
            args.push_back(mData.Path());
        }
        // The pointers refer into args, so args must not change once this list is filled.
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        return app::RunProgram(static_cast<int>(argv.size()), argv.data(),
                               app::GameScenarioHooks());
    }
    // Needs at least one info line; back() on an empty list is undefined.
    std::string LastInfo() const { return mLog.Texts(LogLevel::Info).back(); }
    bool Logged(LogLevel level, const std::string& text) const {
        return mLog.Contains(level, text);
    }

    TempDir mData;
    // Declared before mAttach, so it is destroyed after it and the attached sink never outlives
    // its target.
    CaptureSink mLog;
    ScopedLogSink mAttach{mLog};
};

TEST(CommandLine, HelpListsEveryOption) {
    app::CommandLine options;
    const std::string help = app::MakeCommandLineParser(options)->help();
    for (const char* option :
         {"--headless", "--scenario", "--frames", "--seconds", "--frame-time", "--data-dir",
          "--scene", "--scene-file", "--platform", "--log-file", "--screenshot", "--help"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(CommandLine, ParsesOptionsAndRefusesBadValues) {
    app::CommandLine o;
    auto parser = app::MakeCommandLineParser(o);
    // CLI11 takes a vector of arguments from the back, so the list is written in reverse. This one
    // reads: --headless --frame-time 0.02 --platform android --frames 2.
    parser->parse(std::vector<std::string>{"2", "--frames", "android", "--platform", "0.02",
                                           "--frame-time", "--headless"});
    EXPECT_TRUE(o.headless);
    EXPECT_DOUBLE_EQ(o.frameTime, 0.02);
    EXPECT_EQ(o.platform, "android");
    ASSERT_TRUE(o.frames);
    EXPECT_EQ(*o.frames, 2);
    EXPECT_FALSE(o.seconds);

    // Reversed as well: the fifth entry is --scene A --scene-file B, two options that exclude each
    // other.
    const std::vector<std::vector<std::string>> bad = {{"ios", "--platform"},
                                                       {"0", "--frame-time"},
                                                       {"-3", "--frames"},
                                                       {"x", "--seconds"},
                                                       {"B", "--scene-file", "A", "--scene"},
                                                       {"--unknown"}};
    for (auto args : bad) {
        // A fresh target and parser for each case, so nothing parsed earlier can affect the
        // outcome.
        app::CommandLine fresh;
        EXPECT_THROW(app::MakeCommandLineParser(fresh)->parse(args), CLI::ParseError)
            << args.back();
    }
}

TEST_F(ProgramTest, HeadlessDemoRunsItsFramesAndLogs) {
    EXPECT_EQ(Run({"--headless", "--scene", "Demo", "--frames", "60"}), app::kExitOk);
    EXPECT_TRUE(Logged(LogLevel::Info, "Beacon: started in scene \"Demo\""));
    // The target starts with 20 health, and 20 - 7 leaves 13.
    EXPECT_TRUE(Logged(LogLevel::Info, "DemoTarget: \"Target\" hit for 7, health 13"));
    // The default frame lasts 1/60 s, so 60 frames make exactly one second.
    EXPECT_TRUE(Logged(LogLevel::Info, "headless run ended after 60 frames (1.000 s)"));
    // Headless was asked for here, so the notice about a missing display must not appear.
    EXPECT_FALSE(Logged(LogLevel::Info, "robotruck: no display, running headless"));
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
    EXPECT_EQ(DataFiles::Directory(), mData.Path());
}

TEST_F(ProgramTest, WithoutADisplayItSaysSoAndRunsHeadlessUntilTheSceneQuits) {
    // Whatever display the test machine has, this run has none.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    // The platform is the run's own: read while the run goes, and gone with it.
    struct PlatformProbe final : engine::LogSink {
        Platform seen = Platform::Desktop;
        // Called for each log line of the run, so seen ends up holding the platform at the last
        // line logged.
        void Write(const engine::LogEntry&) override { seen = Application::RunningPlatform(); }
    } probe;
    engine::ScopedLogSink attachProbe(probe);
    EXPECT_EQ(
        Run({"--platform", "android", "--scene", "Demo", "--screenshot", mData.PathOf("shot.png")}),
        app::kExitOk);
    EXPECT_EQ(mLog.Texts().front(), "robotruck: no display, running headless");
    EXPECT_TRUE(Logged(LogLevel::Warning, "robotruck: no window, so no screenshot is written"));
    // The probe saw the platform the run was given; by the next check, after the run, the process
    // is back to Desktop.
    EXPECT_EQ(probe.seen, Platform::Android);
    EXPECT_EQ(Application::RunningPlatform(), Platform::Desktop);
    EXPECT_TRUE(Logged(LogLevel::Info, "Beacon: quitting at 1.77 s"));
    // 106 frames of 1/60 s are 1.767 s, which the Beacon line rounds to 1.77. The ending "quit"
    // shows that the scene stopped the run and not a frame limit.
    EXPECT_TRUE(Logged(LogLevel::Info, "headless run ended after 106 frames (1.767 s): quit"));
}

TEST_F(ProgramTest, ScenarioAndLogFile) {
    const std::string scenario = mData.Write(
        "play.json",
        R"([{"at": 0.1, "step": "call", "path": "Target", "operation": "Hit", "value": 3}])");
    const std::string logFile = mData.PathOf("run.log");
    EXPECT_EQ(Run({"--headless", "--scene", "Demo", "--scenario", scenario, "--seconds", "0.5",
                   "--log-file", logFile}),
              app::kExitOk);
    // The scripted hit takes 3 of the 20 health points at 0.1 s, ahead of the demo's own hit for
    // 7, so 17 remain.
    EXPECT_TRUE(Logged(LogLevel::Info, "DemoTarget: \"Target\" hit for 3, health 17"));
    const std::string written = TempDir::Read(logFile);
    EXPECT_NE(written.find("info: scenario at 0.100 s: call \"Target\" Hit(3)\n"),
              std::string::npos);
    // 0.5 s at 60 frames a second is 30 frames. The file is read after Run has returned, when the
    // log is complete.
    EXPECT_NE(written.find("info: headless run ended after 30 frames (0.500 s)\n"),
              std::string::npos);
}

// A scripted click is a tap where the button is drawn: once Play has opened the loading panel,
// a second click lands on the panel, as a finger's would, and the next screen loads once.
TEST_F(ProgramTest, AClickOnACoveredButtonIsRefusedAndSaysWhatCoversIt) {
    // The clicks are 0.02 s apart, a little more than one frame of 0.0167 s, so the second comes
    // in a later frame, when the loading panel is already open.
    const std::string scenario =
        mData.Write("play.json", R"([{"at": 0.2, "step": "click", "path": "MenuCanvas/PlayButton"},
                                     {"at": 0.22, "step": "click", "path": "MenuCanvas/PlayButton"}])");
    // A refused click doesn't stop the run, which still reaches the next scene, but it makes the
    // exit code a failure.
    EXPECT_EQ(Run({"--headless", "--scene", "MainMenu", "--scenario", scenario, "--seconds", "3"}),
              app::kExitFailure);
    EXPECT_EQ(mLog.Texts(LogLevel::Error),
              std::vector<std::string>{"click \"MenuCanvas/PlayButton\": not pressed, covered by "
                                       "\"MenuCanvas/Loading\""});
    const auto infos = mLog.Texts(LogLevel::Info);
    // This line is logged when the player selection opens, so a count of one shows it was loaded
    // once.
    EXPECT_EQ(std::count(infos.begin(), infos.end(),
                         "Show Ad Called ----------> Sequence ID : 2 | Scene : Player Selection"),
              1);
    EXPECT_EQ(LastInfo().rfind("summary: scene \"PlayerSelection\"", 0), 0u) << LastInfo();
}

TEST_F(ProgramTest, SceneFileOutsideTheBuildList) {
    // The Beacon in this scene has nothing to hit. That gives a warning and not an error, so the
    // run still succeeds.
    const std::string scene =
        mData.Write("Try.json", R"({"name": "Try", "objects": [{"id": 1, "name": "Lone",
            "components": [{"type": "Beacon", "fields": {"greeting": "", "countdown": 0}}]}]})");
    EXPECT_EQ(Run({"--headless", "--scene-file", scene, "--frames", "3"}), app::kExitOk);
    EXPECT_TRUE(Logged(LogLevel::Info, "Beacon: started in scene \"Try\""));
    EXPECT_TRUE(Logged(LogLevel::Warning, "Beacon: no target for the hit"));
}

TEST_F(ProgramTest, FailuresExitNonZeroWithAMessage) {
    EXPECT_EQ(Run({"--headless", "--scene", "Nowhere"}), app::kExitFailure);
    EXPECT_TRUE(Logged(LogLevel::Error,
                       "scene \"Nowhere\" is not in the build list (it holds Consent, "
                       "SplashScreen, MainMenu, LevelSelection, PlayerSelection, GamePlay, Demo)"));

    // Refused while the file is parsed, so the message names the file and the step but no time.
    const std::string bad = mData.Write("bad.json", R"([{"at": 0, "step": "fly"}])");
    EXPECT_EQ(Run({"--headless", "--scenario", bad}), app::kExitFailure);
    EXPECT_TRUE(Logged(LogLevel::Error,
                       bad + ": step 1: unknown step kind \"fly\" (axis, press, hold, release, "
                             "key, click, close-ad, call)"));

    // The file itself is valid; the step fails only when it is carried out, so this message also
    // gives the step's kind and time.
    const std::string badPath = mData.Write(
        "path.json", R"([{"at": 0.5, "step": "call", "path": "Ghost", "operation": "Hit"}])");
    EXPECT_EQ(Run({"--headless", "--scenario", badPath}), app::kExitFailure);
    EXPECT_TRUE(Logged(LogLevel::Error,
                       badPath + ": step 1 (\"call\" at 0.500 s): no active object at \"Ghost\""));

    EXPECT_EQ(Run({"--headless", "--scenario", mData.PathOf("none.json")}), app::kExitFailure);
    // Text where a number belongs is a usage error with its own exit code; the other failures here
    // come from well-formed command lines.
    EXPECT_EQ(Run({"--frames", "many"}), app::kExitUsage);
    EXPECT_EQ(Run({"--headless", "--log-file", mData.PathOf("no/such/dir/log")}),
              app::kExitFailure);
}

// A pipe or a device where a run reads or writes a file is refused at once: nothing waits for
// the other end, reads without end, or is written over.
TEST_F(ProgramTest, PipesAndDevicesAreRefusedWithoutWaiting) {
    // Nothing ever opens the other end of this pipe, so a run that opened it in the ordinary
    // blocking way would hang the test.
    const std::string pipe = mData.PathOf("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<std::string> demo = {"--headless", "--scene", "Demo", "--frames", "2"};
    // Puts the demo's arguments before the extra ones. The parameter is taken by value, so the
    // shared demo list stays unchanged.
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), demo.begin(), demo.end());
        return more;
    };
    // The first three cases are inputs, the rest are outputs. A missing parent folder gets a
    // different message from a target that exists but can't be replaced.
    const Case cases[] = {
        {{"--headless", "--scenario", pipe},
         "scenario cannot read " + pipe + ": not a regular file"},
        {{"--headless", "--scenario", "/dev/zero"},
         "scenario cannot read /dev/zero: not a regular file"},
        {{"--headless", "--scene-file", pipe},
         "scene cannot read " + pipe + ": not a regular file"},
        {with({"--record", pipe}), "record: cannot replace " + pipe + ": not a regular file"},
        {with({"--record", "/dev/null"}), "record: cannot replace /dev/null: not a regular file"},
        {with({"--record", mData.Path()}),
         "record: cannot replace " + mData.Path() + ": Is a directory"},
        {with({"--record", mData.PathOf("none/run.json")}),
         "record: cannot write " + mData.PathOf("none/run.json") + ": folder " +
             mData.PathOf("none") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Without this, a message left by an earlier case could satisfy the check below.
        mLog.Clear();
        EXPECT_EQ(Run(c.args), app::kExitFailure);
        EXPECT_TRUE(Logged(LogLevel::Error, c.error)) << ::testing::PrintToString(mLog.Texts());
        // A recording that replaced its target would leave an ordinary file in the pipe's place.
        EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    }
    // With no log file to write to, the reason goes to standard error. The capture starts and ends
    // inside each pass, so the comparison covers exactly one run.
    for (const std::string& file : {pipe, mData.Path(), std::string("/dev/zero")}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Run(with({"--log-file", file})), app::kExitFailure) << file;
        const std::string why = file == mData.Path() ? "Is a directory" : "not a regular file";
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "robotruck: cannot open the log file " + file + ": " + why + "\n");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

// The run finishes, but what it was asked to write is not all there: that is not a success.
TEST_F(ProgramTest, AnOutputThatCannotBeWrittenFailsTheRun) {
    const std::string record = mData.PathOf("run.json");
    {
        // Taken before the override exists, so the calls that aren't replaced still reach the real
        // functions.
        const FileCalls sys = CurrentFileCalls();
        // Only the flush fails, as on a full disk; writing and renaming keep working. The override
        // ends with this block, so the second run below uses the real calls.
        FileCallsOverride full({sys.write,
                                [](int) {
                                    errno = ENOSPC;
                                    return -1;
                                },
                                sys.rename, sys.syncDirectory});
        EXPECT_EQ(Run({"--headless", "--scene", "Demo", "--frames", "2", "--record", record}),
                  app::kExitFailure);
    }
    // A failed flush must leave no file under the final name, or a later reader might take a
    // partial recording for a complete one.
    EXPECT_FALSE(std::filesystem::exists(record));
    const auto errors = mLog.Texts(LogLevel::Error);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
        return e.rfind("record: cannot flush ", 0) == 0;
    })) << ::testing::PrintToString(errors);

    ::testing::internal::CaptureStderr();
    // On Linux, /dev/full opens normally and fails each write with "No space left on device", so
    // the failure appears only once the run is logging.
    EXPECT_EQ(Run({"--headless", "--scene", "Demo", "--frames", "2", "--log-file", "/dev/full"}),
              app::kExitFailure);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string report =
        "robotruck: cannot write the log file /dev/full: No space left on device\n";
    EXPECT_NE(err.find(report), std::string::npos) << err;
    // The first and the last match are at the same place, so the text occurs exactly once,
    // although many log lines failed to be written.
    EXPECT_EQ(err.find(report), err.rfind(report)) << "reported once";
}

// The save may hold real progress: what cannot be read is held for the run, never replaced.
TEST_F(ProgramTest, ASaveFileThatIsAPipeIsHeldAndKept) {
    const std::string save = mData.PathOf("SavedGame.json");
    ASSERT_EQ(::mkfifo(save.c_str(), 0600), 0);
    // The level is played and the run counts as a success; the unreadable save is reported in the
    // log only.
    EXPECT_EQ(Run({"--headless", "--scene", "GamePlay", "--level", "1", "--frames", "2"}),
              app::kExitOk);
    EXPECT_TRUE(Logged(LogLevel::Error, "Save file could not be read: cannot read " + save +
                                            ": not a regular file; playing on without saving "
                                            "over it"))
        << ::testing::PrintToString(mLog.Texts(LogLevel::Error));
    // Still a pipe, so no new save was written in its place.
    EXPECT_TRUE(std::filesystem::is_fifo(save));
}

// A file name or a usage error repeated on standard error cannot forge a line there either.
TEST_F(ProgramTest, OutsideTextOnStandardErrorIsEscaped) {
    ::testing::internal::CaptureStderr();
    // The file name holds a real line break. Printed as it is, its second half would start a line
    // that looks like an error of the program.
    EXPECT_EQ(Run({"--headless", "--log-file", mData.PathOf("none/x\nerror: forged")}),
              app::kExitFailure);
    // The bad --frames value causes the usage error, and its message quotes that value.
    EXPECT_EQ(Run({"--scene", "\x1b[2J", "--frames", "x\ny"}), app::kExitUsage);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("\nerror: forged"), std::string::npos) << err;
    // The break must show as a backslash followed by n, which keeps the whole name on one line.
    EXPECT_NE(err.find(mData.PathOf("none/x\\nerror: forged")), std::string::npos) << err;
    EXPECT_NE(err.find("(got \"x\\ny\")"), std::string::npos) << err;
}

// The texts are compared in full, so a change of wording in the parser has to be repeated here.
TEST(CommandLine, BadNumbersGetPlainMessages) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--frames", "nan"}, "--frames must be a whole number ≥ 0 (got \"nan\")"},
        {{"--frames", "-1"}, "--frames must be a whole number ≥ 0 (got \"-1\")"},
        {{"--frames", "1.5"}, "--frames must be a whole number ≥ 0 (got \"1.5\")"},
        {{"--frames", "99999999999"}, "--frames must be a whole number ≥ 0 (got \"99999999999\")"},
        {{"--seconds", "nan"}, "--seconds must be a number of seconds above 0 (got \"nan\")"},
        {{"--seconds", "inf"}, "--seconds must be a number of seconds above 0 (got \"inf\")"},
        {{"--seconds", "0"}, "--seconds must be a number of seconds above 0 (got \"0\")"},
        {{"--seconds", "-2"}, "--seconds must be a number of seconds above 0 (got \"-2\")"},
        {{"--frame-time", "nan"},
         "--frame-time must be a number of seconds from 0.0001 to 1 (got \"nan\")"},
        {{"--frame-time", "2"},
         "--frame-time must be a number of seconds from 0.0001 to 1 (got \"2\")"},
        {{"--level", "two"}, "--level must be a whole number (got \"two\")"},
        {{"--player", ""}, "--player must be a whole number (got \"\")"},
        {{"--log-level", "debug"},
         "--log-level must be one of info, warning, error (got \"debug\")"},
        {{"--platform", "ios"}, "--platform must be one of desktop, android (got \"ios\")"},
        {{"--scene", "A", "--scene", "B"}, "--scene can be given once (got it 2 times)"},
    };
    for (const Case& c : cases) {
        app::CommandLine o;
        auto parser = app::MakeCommandLineParser(o);
        // CLI11 reads a vector from its end, so the cases can be written in the natural order and
        // are turned round here.
        std::vector<std::string> reversed(c.args.rbegin(), c.args.rend());
        try {
            parser->parse(reversed);
            // Reached only when the parser accepted the bad value, because otherwise parse has
            // thrown.
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const CLI::ParseError& e) {
            EXPECT_EQ(app::UsageMessage(e), c.message);
            // CLI11 also throws for --help, with exit code 0; a value other than 0 marks this as a
            // real error.
            EXPECT_NE(e.get_exit_code(), 0);
        }
    }
}

TEST(CommandLine, ExitCodesAndVersionAreInTheHelp) {
    app::CommandLine options;
    const std::string help = app::MakeCommandLineParser(options)->help();
    for (const char* text : {"--version", "--log-level", "Exit status: 0", "1 the run could not",
                             "2 a usage error", "standard error"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
    // Fails when the build did not supply a version text.
    EXPECT_STRNE(app::Version(), "unknown");
}

TEST_F(ProgramTest, UsageErrorsExitTwo) {
    // The first entry spells out its type because the list's type is deduced from it; the bare
    // braces that follow can't provide one.
    for (std::vector<std::string> args : {std::vector<std::string>{"--unknown"},
                                          {"--frames"},
                                          {"--seconds", "nan"},
                                          {"--scene", "A", "--scene-file", "B"},
                                          {"--scene", "A", "--scene", "B"},
                                          {"extra"}})
        EXPECT_EQ(Run(args), app::kExitUsage) << args[0];
    EXPECT_EQ(Run({"--help"}), app::kExitOk);
    EXPECT_EQ(Run({"--version"}), app::kExitOk);
    // Covers the help and version runs too: none of these runs may write to the engine log.
    EXPECT_TRUE(mLog.Entries().empty()) << "usage errors are not engine log lines";
}

// The program in its parts, as the browser holds it: what cannot run ends at the start with
// the exit code the whole program gives, and a headless run plays through in one call.
TEST_F(ProgramTest, StartEndsWhatCannotRunAndAHeadlessRunIsOneFrameCall) {
    // Does what Run does but stops after the start. The program's exit code comes back through
    // code, since the return value is the program itself or null.
    const auto start = [this](std::vector<std::string> args, int& code) {
        args.insert(args.begin(), "robotruck");
        args.insert(args.end(), {"--data-dir", mData.Path()});
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        return app::Program::Start(static_cast<int>(argv.size()), argv.data(),
                                   app::GameScenarioHooks(), code);
    };
    const std::vector<std::pair<std::vector<std::string>, int>> ended = {
        {{"--help"}, app::kExitOk},
        {{"--frames"}, app::kExitUsage},
        {{"--headless", "--scene", "Nowhere"}, app::kExitFailure},
    };
    for (const auto& [args, expected] : ended) {
        // Set to a value the program doesn't use, so the check below proves that Start wrote the
        // code.
        int code = -1;
        EXPECT_FALSE(start(args, code)) << args.back();
        EXPECT_EQ(code, expected) << args.back();
    }

    int code = -1;
    const std::unique_ptr<app::Program> program =
        start({"--headless", "--scene", "Demo", "--frames", "60"}, code);
    ASSERT_TRUE(program);
    EXPECT_EQ(code, app::kExitOk);
    EXPECT_FALSE(program->Windowed());
    // Starting only prepares the run; no frame has been played yet.
    EXPECT_FALSE(Logged(LogLevel::Info, "headless run ended after 60 frames (1.000 s)"));
    // False means there is nothing left to do: all 60 frames were played in this one call.
    EXPECT_FALSE(program->Frame());
    EXPECT_EQ(program->Finish(), app::kExitOk);
    const std::vector<std::string> infos = mLog.Texts(LogLevel::Info);
    // Stops the test here if there are fewer than two lines, because size() - 2 is unsigned and
    // would wrap to a huge index.
    ASSERT_GE(infos.size(), 2u);
    // The end of the run is logged first and the summary after it, as the very last line.
    EXPECT_EQ(infos[infos.size() - 2], "headless run ended after 60 frames (1.000 s)");
    EXPECT_EQ(infos.back().rfind("summary: scene \"Demo\"", 0), 0u) << infos.back();
}

TEST_F(ProgramTest, EmptySceneNameStartsTheDefaultScene) {
    // An empty name counts as no choice, so the run opens the consent screen, where the game
    // normally begins.
    EXPECT_EQ(Run({"--headless", "--scene", "", "--frames", "2"}), app::kExitOk);
    EXPECT_EQ(LastInfo().rfind("summary: scene \"Consent\"", 0), 0u) << LastInfo();
}

TEST_F(ProgramTest, PlayerIsChosenAsThePlayerSelectionDoes) {
    // The session is the run's own: read while the run goes.
    struct SessionProbe final : engine::LogSink {
        // Starts at -1, which no accepted character has, so a probe that was never called can't
        // pass.
        int player = -1;
        int status = -1;
        void Write(const engine::LogEntry&) override {
            player = Orvan::GameManager::Instance().CurrentPlayer;
            status = Orvan::GameManager::Instance().SessionStatus;
        }
    } probe;
    engine::ScopedLogSink attachProbe(probe);
    EXPECT_EQ(Run({"--headless", "--scene", "GamePlay", "--level", "1", "--player", "2", "--frames",
                   "2"}),
              app::kExitOk);
    EXPECT_EQ(probe.player, 2);
    EXPECT_EQ(probe.status, 1);
    // The choice is also kept in the persistent store, which can still be read after the run. The
    // -1 is the answer for a missing key.
    EXPECT_EQ(PersistentStore::GetInt("ActivePlayerNo", -1), 2);
    EXPECT_EQ(LastInfo().rfind("summary: scene \"GamePlay\", level 1, character 2: ", 0), 0u)
        << LastInfo();

    // Without --player the level's own character is placed and the store is left alone.
    PersistentStore::DeleteAll();
    // The store was emptied just before, so a key found after this run could only have been
    // written by it.
    EXPECT_EQ(Run({"--headless", "--scene", "GamePlay", "--level", "1", "--frames", "2"}),
              app::kExitOk);
    EXPECT_EQ(probe.status, 0);
    EXPECT_FALSE(PersistentStore::HasKey("ActivePlayerNo"));
}

TEST_F(ProgramTest, LevelOrCharacterTheSceneLacksExitsOne) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // These numbers are valid for the parser, even -1. Only the loaded scene knows its limits, so
    // the exit code is that of a failed run and not of a usage error.
    const Case cases[] = {
        {{"--level", "99"}, "--level 99: scene \"GamePlay\" defines levels 1 to 15"},
        {{"--level", "0"}, "--level 0: scene \"GamePlay\" defines levels 1 to 15"},
        {{"--level", "1", "--player", "5"},
         "--player 5: scene \"GamePlay\" defines characters 0 to 2"},
        {{"--level", "1", "--player", "-1"},
         "--player -1: scene \"GamePlay\" defines characters 0 to 2"},
    };
    for (const Case& c : cases) {
        mLog.Clear();
        std::vector<std::string> args = {"--headless", "--scene", "GamePlay", "--frames", "2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Run(args), app::kExitFailure) << c.error;
        EXPECT_EQ(mLog.Texts(LogLevel::Error), std::vector<std::string>{c.error});
        // The check comes before the store is written, so a refused character is not left behind
        // for the next run.
        EXPECT_FALSE(PersistentStore::HasKey("ActivePlayerNo")) << c.error;
    }

    // A scene without a gameplay controller has no levels: a warning, and the run goes on.
    mLog.Clear();
    EXPECT_EQ(Run({"--headless", "--scene", "Demo", "--level", "3", "--frames", "2"}),
              app::kExitOk);
    EXPECT_EQ(mLog.Texts(LogLevel::Warning),
              std::vector<std::string>{"--level 3: scene \"Demo\" has no gameplay controller; "
                                       "the level is only kept for later scenes"});
}

TEST_F(ProgramTest, SummaryLineSaysHowTheLevelEnded) {
    // The four runs share one data directory and their order matters: this win saves level 2, and
    // the third run expects to find that save.
    const std::string win = std::string(ROBOTRUCK_SOURCE_DIR) + "/content/demo/level1.json";
    EXPECT_EQ(Run({"--headless", "--scene", "GamePlay", "--level", "1", "--scenario", win,
                   "--seconds", "18"}),
              app::kExitOk);
    // Compared only up to "game time", since the exact time depends on how the scripted level
    // plays out.
    EXPECT_EQ(LastInfo().rfind("summary: scene \"GamePlay\", level 1, character 0: won; game "
                               "time ",
                               0),
              0u)
        << LastInfo();
    EXPECT_NE(LastInfo().find("; saved level 2, 0 coins"), std::string::npos) << LastInfo();

    // Closes the briefing first and then presses the button that loses the level, half a second
    // later.
    const std::string lose = mData.Write("lose.json", R"([
        {"at": 0.5, "step": "click", "path": "GameCanvas/Description/CloseButton"},
        {"at": 1, "step": "click", "path": "GameCanvas/Demo/GameLoose"}])");
    EXPECT_EQ(Run({"--headless", "--developer", "--scene", "GamePlay", "--level", "1", "--scenario",
                   lose, "--seconds", "3"}),
              app::kExitOk);
    EXPECT_EQ(LastInfo().rfind("summary: scene \"GamePlay\", level 1, character 0: lost", 0), 0u)
        << LastInfo();

    EXPECT_EQ(Run({"--headless", "--scene", "GamePlay", "--level", "2", "--frames", "3"}),
              app::kExitOk);
    // Three frames were played, yet only 0.017 s of game time passed, the length of one frame:
    // time stands still while the briefing is open.
    EXPECT_EQ(LastInfo(),
              "summary: scene \"GamePlay\", level 2, character 0: still playing (briefing "
              "open); game time 0.017 s; saved level 2, 0 coins");

    // 30 frames give 0.5 s of game time. The demo loads no save, so the summary says so although
    // the directory holds one.
    EXPECT_EQ(Run({"--headless", "--scene", "Demo", "--frames", "30"}), app::kExitOk);
    EXPECT_EQ(LastInfo(),
              "summary: scene \"Demo\": no level running; game time 0.500 s; no saved progress "
              "loaded");
}

TEST_F(ProgramTest, RelativeDataDirectoryIsMadeAbsolute) {
    // The working directory belongs to the whole process. It is restored before the first check,
    // so a failed check can't leave later tests in the temporary folder.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(mData.Path());
    const int code = Run({"--headless", "--scene", "GamePlay", "--level", "1", "--frames", "1",
                          "--data-dir", "d/first"},
                         false);
    std::filesystem::current_path(before);
    EXPECT_EQ(code, app::kExitOk);
    const std::string full =
        std::filesystem::path(mData.PathOf("d/first/SavedGame.json")).lexically_normal().string();
    EXPECT_TRUE(Logged(LogLevel::Info, "New Game Creation Successful --> " + full));
    // Still the full path after the working directory has changed back, so files can't end up
    // somewhere else if it changes during a run.
    EXPECT_EQ(DataFiles::Directory(), mData.PathOf("d/first"));
}

TEST_F(ProgramTest, DataDirectoryThatCannotBeWrittenStopsTheRun) {
    // An ordinary file where a directory is needed. This fails for the superuser too, unlike a
    // directory that merely lacks write permission.
    const std::string file = mData.Write("plain-file", "x");
    struct Case {
        std::string dir;
        std::string error;
    };
    // The three cases are a path that is itself a file, a path below a file, and a place where the
    // system lets nobody create a directory.
    const Case cases[] = {
        {file, "the data directory " + file + " cannot be created: Not a directory"},
        {file + "/below",
         "the data directory " + file + "/below cannot be created: Not a directory"},
        {"/proc/robotruck",
         "the data directory /proc/robotruck cannot be created: No such file or "
         "directory"},
    };
    for (const Case& c : cases) {
        mLog.Clear();
        EXPECT_EQ(
            Run({"--headless", "--scene", "GamePlay", "--level", "1", "--data-dir", c.dir}, false),
            app::kExitFailure);
        // Exactly one error: the run stops at the directory and does not go on to report the save
        // as well.
        EXPECT_EQ(mLog.Texts(LogLevel::Error), std::vector<std::string>{c.error});
        EXPECT_FALSE(Logged(LogLevel::Info,
                            "New Game Creation Successful --> " + c.dir + "/SavedGame.json"));
    }
}

// Sets or clears environment variables for one test and puts them back afterwards.
class Environment {
public:
    void Set(const char* name, const char* value) {
        // Only the first Set of a name records the old value. XDG_DATA_HOME is set twice below,
        // and the second call must not save the first test value as the original.
        if (!mSaved.count(name)) {
            const char* old = std::getenv(name);
            // Copied into a string, because the pointer from getenv may become invalid when the
            // variable is changed.
            mSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Runs even when an ASSERT leaves the test early, so later tests see the environment they
    // expect.
    ~Environment() {
        for (const auto& [name, value] : mSaved)
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
    }

private:
    // An empty optional means the variable did not exist before and has to be removed again, which
    // differs from setting it to an empty text.
    std::map<std::string, std::optional<std::string>> mSaved;
};

TEST_F(ProgramTest, DefaultDataDirectoryFollowsTheXdgRules) {
    Environment env;
    env.Set("HOME", mData.PathOf("home").c_str());
    // Both variables are usable here, and XDG_DATA_HOME wins over HOME.
    env.Set("XDG_DATA_HOME", mData.PathOf("xdg").c_str());
    EXPECT_EQ(Run({"--headless", "--frames", "1"}, false), app::kExitOk);
    EXPECT_EQ(DataFiles::Directory(), mData.PathOf("xdg/robotruck"));

    env.Set("XDG_DATA_HOME", "relative/xdg");  // to be ignored
    EXPECT_EQ(Run({"--headless", "--frames", "1"}, false), app::kExitOk);
    // With a relative XDG_DATA_HOME the standard fallback below HOME applies.
    EXPECT_EQ(DataFiles::Directory(), mData.PathOf("home/.local/share/robotruck"));

    // XDG_DATA_HOME is still relative at this point, so neither variable gives a directory and the
    // run has to stop.
    env.Set("HOME", nullptr);
    mLog.Clear();
    EXPECT_EQ(Run({"--headless", "--frames", "1"}, false), app::kExitFailure);
    EXPECT_EQ(mLog.Texts(LogLevel::Error),
              std::vector<std::string>{"no data directory: HOME is not set and XDG_DATA_HOME is "
                                       "not an absolute path; give one with --data-dir"});
}

TEST(ConsoleLog, FoldsRepeatsFiltersAndSplitsStreams) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    {
        app::ConsoleLog console(out, err, LogLevel::Info);
        ScopedLogSink attach(console);
        // Printed once and then counted: 60 calls give one line and "repeated 59 more times".
        for (int i = 0; i < 60; ++i) Log::Info("Time is ZERO");
        Log::Info("Task Completed");
        Log::Warning("careful");
        Log::Warning("careful");
        // Not folded with the first "Task Completed": the warnings between them break the repeat,
        // although they went to the other stream.
        Log::Info("Task Completed");
        Log::Error("broken");
        Log::Info("once");
        Log::Info("once");
    }
    {
        // Without an error stream, warnings go to out as well. The hidden info lines don't break a
        // repeat, so the two "shown" lines still fold into one and a count.
        app::ConsoleLog console(out, nullptr, LogLevel::Warning);
        ScopedLogSink attach(console);
        Log::Info("hidden");
        Log::Warning("shown");
        Log::Info("hidden");
        Log::Warning("shown");
    }
    const auto read = [](std::FILE* f) {
        // The file position is at the end after writing, so ftell gives the length of the text;
        // rewind then goes back to read it.
        std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
        std::rewind(f);
        // Cut to what was really read, so a short read shows up as missing text and not as zero
        // bytes.
        text.resize(std::fread(text.data(), 1, text.size(), f));
        std::fclose(f);
        return text;
    };
    EXPECT_EQ(read(out),
              "info: Time is ZERO\n"
              "info: last line repeated 59 more times\n"
              "info: Task Completed\n"
              "info: Task Completed\n"
              "info: once\n"
              "info: last line repeated 1 more time\n"
              "warning: shown\n"
              "warning: last line repeated 1 more time\n");
    EXPECT_EQ(read(err),
              "warning: careful\n"
              "warning: last line repeated 1 more time\n"
              "error: broken\n");
}

}  // namespace

TEST_F(ProgramTest, SeedIsLoggedAndDefaultsToAFixedValue) {
    EXPECT_EQ(Run({"--headless", "--scene", "Demo", "--frames", "2"}), app::kExitOk);
    // The seed is logged even when it wasn't given, so any run can be repeated from its log.
    EXPECT_TRUE(Logged(LogLevel::Info, "Random seed: 1"));
    mLog.Clear();
    EXPECT_EQ(Run({"--headless", "--scene", "Demo", "--frames", "2", "--seed", "12345"}),
              app::kExitOk);
    EXPECT_TRUE(Logged(LogLevel::Info, "Random seed: 12345"));
    // Negative seeds are refused; the test asks only for a failure and leaves open which exit code
    // it gives.
    EXPECT_NE(Run({"--headless", "--seed", "-3"}), app::kExitOk);
}
