#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "engine/core/Application.h"
#include "engine/core/DataFiles.h"
#include "engine/core/Log.h"
#include "tests/engine/core/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {

class ProgramTest : public ::testing::Test {
protected:
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "robotruck");
        args.push_back("--data-dir");
        args.push_back(mData.Path());
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        return app::RunProgram(static_cast<int>(argv.size()), argv.data(), {});
    }
    bool Logged(LogLevel level, const std::string& text) const {
        return mLog.Contains(level, text);
    }

    TempDir mData;
    CaptureSink mLog;
    ScopedLogSink mAttach{mLog};
};

TEST(CommandLine, HelpListsEveryOption) {
    app::CommandLine options;
    const std::string help = app::MakeCommandLineParser(options)->help();
    for (const char* option :
         {"--headless", "--scenario", "--frames", "--seconds", "--frame-time", "--data-dir",
          "--scene", "--scene-file", "--platform", "--log-file", "--help"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(CommandLine, ParsesOptionsAndRefusesBadValues) {
    app::CommandLine o;
    auto parser = app::MakeCommandLineParser(o);
    parser->parse(std::vector<std::string>{"2", "--frames", "android", "--platform", "0.02",
                                           "--frame-time", "--headless"});
    EXPECT_TRUE(o.headless);
    EXPECT_DOUBLE_EQ(o.frameTime, 0.02);
    EXPECT_EQ(o.platform, "android");
    ASSERT_TRUE(o.frames);
    EXPECT_EQ(*o.frames, 2);
    EXPECT_FALSE(o.seconds);

    const std::vector<std::vector<std::string>> bad = {{"ios", "--platform"},
                                                       {"0", "--frame-time"},
                                                       {"-3", "--frames"},
                                                       {"x", "--seconds"},
                                                       {"B", "--scene-file", "A", "--scene"},
                                                       {"--unknown"}};
    for (auto args : bad) {
        app::CommandLine fresh;
        EXPECT_THROW(app::MakeCommandLineParser(fresh)->parse(args), CLI::ParseError)
            << args.back();
    }
}

TEST_F(ProgramTest, HeadlessDemoRunsItsFramesAndLogs) {
    EXPECT_EQ(Run({"--headless", "--scene", "Demo", "--frames", "60"}), app::kExitOk);
    EXPECT_TRUE(Logged(LogLevel::Info, "Beacon: started in scene \"Demo\""));
    EXPECT_TRUE(Logged(LogLevel::Info, "DemoTarget: \"Target\" hit for 7, health 13"));
    EXPECT_TRUE(Logged(LogLevel::Info, "headless run ended after 60 frames (1.000 s)"));
    EXPECT_FALSE(
        Logged(LogLevel::Info, "robotruck: no window in this build yet, running headless"));
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
    EXPECT_EQ(DataFiles::Directory(), mData.Path());
}

TEST_F(ProgramTest, WithoutHeadlessItSaysSoAndRunsUntilTheSceneQuits) {
    EXPECT_EQ(Run({"--platform", "android"}), app::kExitOk);
    EXPECT_EQ(mLog.Texts().front(), "robotruck: no window in this build yet, running headless");
    EXPECT_EQ(Application::RunningPlatform(), Platform::Android);
    EXPECT_TRUE(Logged(LogLevel::Info, "Beacon: quitting at 1.77 s"));
    EXPECT_TRUE(Logged(LogLevel::Info, "headless run ended after 106 frames (1.767 s): quit"));
}

TEST_F(ProgramTest, ScenarioAndLogFile) {
    const std::string scenario = mData.Write(
        "play.json",
        R"([{"at": 0.1, "step": "call", "path": "Target", "operation": "Hit", "value": 3}])");
    const std::string logFile = mData.PathOf("run.log");
    EXPECT_EQ(
        Run({"--headless", "--scenario", scenario, "--seconds", "0.5", "--log-file", logFile}),
        app::kExitOk);
    EXPECT_TRUE(Logged(LogLevel::Info, "DemoTarget: \"Target\" hit for 3, health 17"));
    const std::string written = TempDir::Read(logFile);
    EXPECT_NE(written.find("info: scenario at 0.100 s: call \"Target\" Hit(3)\n"),
              std::string::npos);
    EXPECT_NE(written.find("info: headless run ended after 30 frames (0.500 s)\n"),
              std::string::npos);
}

TEST_F(ProgramTest, SceneFileOutsideTheBuildList) {
    const std::string scene =
        mData.Write("Try.json", R"({"name": "Try", "objects": [{"id": 1, "name": "Lone",
            "components": [{"type": "Beacon", "fields": {"greeting": "", "countdown": 0}}]}]})");
    EXPECT_EQ(Run({"--headless", "--scene-file", scene, "--frames", "3"}), app::kExitOk);
    EXPECT_TRUE(Logged(LogLevel::Info, "Beacon: started in scene \"Try\""));
    EXPECT_TRUE(Logged(LogLevel::Warning, "Beacon: no target for the hit"));
}

TEST_F(ProgramTest, FailuresExitNonZeroWithAMessage) {
    EXPECT_EQ(Run({"--headless", "--scene", "Nowhere"}), app::kExitFailure);
    EXPECT_TRUE(Logged(LogLevel::Error, "scene \"Nowhere\" is not in the build list"));

    const std::string bad = mData.Write("bad.json", R"([{"at": 0, "step": "fly"}])");
    EXPECT_EQ(Run({"--headless", "--scenario", bad}), app::kExitFailure);
    EXPECT_TRUE(Logged(LogLevel::Error,
                       bad + ": step 1: unknown step kind \"fly\" (axis, press, hold, release, "
                             "key, click, call)"));

    const std::string badPath = mData.Write(
        "path.json", R"([{"at": 0.5, "step": "call", "path": "Ghost", "operation": "Hit"}])");
    EXPECT_EQ(Run({"--headless", "--scenario", badPath}), app::kExitFailure);
    EXPECT_TRUE(Logged(LogLevel::Error,
                       badPath + ": step 1 (\"call\" at 0.500 s): no active object at \"Ghost\""));

    EXPECT_EQ(Run({"--headless", "--scenario", mData.PathOf("none.json")}), app::kExitFailure);
    EXPECT_NE(Run({"--frames", "many"}), app::kExitOk);
    EXPECT_EQ(Run({"--headless", "--log-file", mData.PathOf("no/such/dir/log")}), app::kExitUsage);
}

}  // namespace

TEST_F(ProgramTest, SeedIsLoggedAndDefaultsToAFixedValue) {
    EXPECT_EQ(Run({"--headless", "--scene", "Demo", "--frames", "2"}), app::kExitOk);
    EXPECT_TRUE(Logged(LogLevel::Info, "Random seed: 1"));
    mLog.Clear();
    EXPECT_EQ(Run({"--headless", "--scene", "Demo", "--frames", "2", "--seed", "12345"}),
              app::kExitOk);
    EXPECT_TRUE(Logged(LogLevel::Info, "Random seed: 12345"));
    EXPECT_NE(Run({"--headless", "--seed", "-3"}), app::kExitOk);
}
