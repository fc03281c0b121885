// Plays the levels of the gameplay scene by scripted input only (touch buttons, axes and clicks
// on the on-screen controls) and checks the outcome in the log and the save file.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scenario/ProgramRun.h"

#include "engine/core/Json.h"
#include "engine/data/DataFiles.h"

namespace {
namespace fs = std::filesystem;

const fs::path kScripts = fs::path(__FILE__).parent_path() / "levels";

using scenario::ProgramRun;

// The save file as the game writes it: four-space JSON, its integrity value taken over the
// record with an empty value.
std::string SaveText(int level) {
    const auto text = [&](const std::string& hash) {
        return "{\n    \"Level\": " + std::to_string(level) +
               ",\n    \"Coins\": 0,\n    \"hashOfSaveData\": \"" + hash + "\"\n}";
    };
    return text(engine::Sha256Hex(text("")));
}

class LevelsScenario : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mDir = fs::temp_directory_path() /
               ("robotruck-levels-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        fs::remove_all(mDir);
        fs::create_directories(mDir / "data");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(mDir, ec);
    }

    fs::path SaveFile() const { return mDir / "data" / "SavedGame.json"; }
    void WriteSave(int level) {
        std::ofstream out(SaveFile(), std::ios::binary);
        out << SaveText(level);
    }
    int SavedLevel() {
        std::ifstream in(SaveFile(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return engine::Json::parse(s.str())["Level"].get<int>();
    }

    // Headless, 20 frames a second: physics keeps its own 50 steps a second.
    ProgramRun Play(int level, const std::string& script, double seconds) {
        const std::string command =
            std::string("'") + ROBOTRUCK_PROGRAM + "' --headless --frame-time 0.05 --data-dir '" +
            (mDir / "data").string() + "' --scene GamePlay --level " + std::to_string(level) +
            " --seconds " + std::to_string(seconds) + " --scenario '" +
            (kScripts / (script + ".json")).string() + "' 2>&1";
        return scenario::Run(command);
    }

    fs::path mDir;
};

struct Win {
    int level;
    double seconds;  // of the run: the win, its delay and the end panel fit in it
    std::vector<std::string> lines;  // in this order
};

// Each level is won from a save that has just unlocked it, so each win raises the saved level.
TEST_F(LevelsScenario, EveryLevelIsWonByInputAndUnlocksTheNext) {
    const std::string reached = "info: Finish point reached: ";
    const Win wins[] = {
        {1,
         28,
         {"info: ToCar is Called ", reached + "FinishPoint1", "info: Dead",
          reached + "FinishPoint3", "info: Reward # 0-> 50 Coins"}},
        {2,
         20,
         {"info: ToCar is Called ", reached + "FinishPoint1", "info: Dead Dead Dead ",
          "info: Reward # 0-> 100 Coins", "info: Reward # 1-> 1 Other"}},
        {3,
         12,
         {"info: Dead Dead Dead ", "info: Dead Dead Dead ", reached + "FinishPoint1",
          reached + "FinishPoint2", "info: Reward # 0-> 50 Coins"}},
        {4, 16, {"info: ToCar is Called ", "info: Dead", reached + "FinishPoint2"}},
        {5, 30, {"info: Collision Enter called in ResuePointCollision ", "info: FadeOut called  "}},
        {6, 15, {"info: Current Level Input is 6", reached + "FinishPoint1"}},
        {7,
         22,
         {reached + "FinishPoint1", "info: FadeOut called  ", reached + "FinishPoint3",
          "info: Reward # 0-> 120 Coins", "info: Reward # 1-> 1 Other"}},
        {8,
         22,
         {reached + "FinishPoint1", "info: ToCar is Called ", "info: Dead",
          reached + "FinishPoint3", "info: Reward # 0-> 150 Coins"}},
        {9, 22, {"info: Task Completed", reached + "FinishPoint2", "info: Reward # 0-> 80 Coins"}},
        {10,
         20,
         {"info: Dead Dead Dead ", reached + "FinishPoint4", "info: Reward # 0-> 160 Coins"}},
        {11,
         36,
         {"info: ToRobot is Called ", "info: FadeOut called  ", reached + "FinishPoint2",
          "info: Reward # 0-> 90 Coins"}},
        {12,
         14,
         {reached + "FinishPoint1", reached + "FinishPoint2", reached + "FinishPoint3",
          "info: Reward # 0-> 160 Coins"}},
        {13,
         24,
         {"info: Dead", "info: Dead", "info: FadeOut called  ", reached + "FinishPoint4",
          "info: Reward # 0-> 200 Coins"}},
        {14,
         18,
         {reached + "FinishPoint1", reached + "FinishPoint4", "info: Reward # 0-> 200 Coins"}},
        {15,
         27,
         {"info: Dead Dead Dead ", "info: Dead", reached + "FinishPoint5",
          "info: Reward # 0-> 300 Coins"}},
    };
    for (const Win& w : wins) {
        SCOPED_TRACE("level " + std::to_string(w.level));
        WriteSave(w.level);
        // By play alone: a script never touches the automation buttons a scripted run shows.
        const auto script = engine::ReadTextFile(
            (kScripts / ("level" + std::to_string(w.level) + ".json")).string());
        ASSERT_TRUE(script.Ok());
        EXPECT_EQ(script.Value().find("GameCanvas/Demo/"), std::string::npos);
        const ProgramRun run = Play(w.level, "level" + std::to_string(w.level), w.seconds);
        ASSERT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.Has("info: Game Load Successful --> " + SaveFile().string()));
        std::size_t at = 0;
        for (const std::string& line : w.lines) {
            const auto it = std::find(run.lines.begin() + static_cast<std::ptrdiff_t>(at),
                                      run.lines.end(), line);
            ASSERT_NE(it, run.lines.end()) << line;
            at = static_cast<std::size_t>(it - run.lines.begin()) + 1;
        }
        EXPECT_NE(run.Summary().find("level " + std::to_string(w.level) + ", character 0: won;"),
                  std::string::npos)
            << run.Summary();
        for (const std::string& line : run.lines) {
            EXPECT_NE(line.rfind("error:", 0), 0u) << line;
            EXPECT_NE(line.rfind("warning:", 0), 0u) << line;
        }
        EXPECT_EQ(run.CountStartingWith("info: Show Ad Called"), 1u);
        // The highest unlocked level was won: the next one is saved (the last one saves 16).
        EXPECT_EQ(SavedLevel(), w.level + 1);
    }
}

TEST_F(LevelsScenario, WinningALevelBelowTheSavedOneSavesNothing) {
    WriteSave(9);
    const ProgramRun run = Play(7, "level7", 22);
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_NE(run.Summary().find("level 7, character 0: won;"), std::string::npos) << run.Summary();
    EXPECT_EQ(SavedLevel(), 9);
}

// One loss each way; none saves anything.
struct Loss {
    const char* name;
    int level;
    const char* script;
    double seconds;
    std::vector<std::string> lines;  // the cause, in this order
    const char* outcome;
};

TEST_F(LevelsScenario, ALevelIsLostEachWayByInput) {
    const Loss losses[] = {
        // The robot walks up to the bridge monster and stands there until it is beaten.
        {"health",
         1,
         "lose_health",
         40,
         {"info: RecieveDamage of Player is called", "info: Dead"},
         "lost (health ran out);"},
        // The robot waits at the start while the minute runs out.
        {"timer", 2, "lose_timer", 64, {"info: Time is ZERO"}, "lost (time ran out);"},
        // The flying truck slows to a hover over a gunner truck, which shoots it down.
        {"flying truck destroyed",
         12,
         "lose_flyer",
         40,
         {"info: Current Level Input is 12",
          "info: \xC3\x84pply Damage called with  Dead Functionality ------------"},
         "lost;"},
    };
    for (const Loss& l : losses) {
        SCOPED_TRACE(l.name);
        WriteSave(l.level);
        const ProgramRun run = Play(l.level, l.script, l.seconds);
        ASSERT_EQ(run.exitCode, 0);
        std::size_t at = 0;
        for (const std::string& line : l.lines) {
            const auto it = std::find(run.lines.begin() + static_cast<std::ptrdiff_t>(at),
                                      run.lines.end(), line);
            ASSERT_NE(it, run.lines.end()) << line;
            at = static_cast<std::size_t>(it - run.lines.begin()) + 1;
        }
        // The loss reaches the objective check after its cause.
        EXPECT_NE(std::find(run.lines.begin() + static_cast<std::ptrdiff_t>(at), run.lines.end(),
                            "info: OnLevelCheck"),
                  run.lines.end());
        EXPECT_NE(
            run.Summary().find("level " + std::to_string(l.level) + ", character 0: " + l.outcome),
            std::string::npos)
            << run.Summary();
        for (const std::string& line : run.lines) EXPECT_NE(line.rfind("error:", 0), 0u) << line;
        // The end is played once, whatever is reported after it (the flying truck's wreck).
        EXPECT_EQ(run.CountStartingWith("info: Show Ad Called"), 1u);
        EXPECT_EQ(SavedLevel(), l.level);
    }
}

}  // namespace
