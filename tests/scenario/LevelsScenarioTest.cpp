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
    std::vector<std::string> story;  // log lines, in this order
};

// The winning runs, one file for this test, the kept runs and the level report.
std::vector<Win> ReadWins() {
    const auto text = engine::ReadTextFile((kScripts / "wins.json").string());
    std::vector<Win> wins;
    if (!text.Ok()) return wins;
    for (const engine::Json& w : engine::Json::parse(text.Value()))
        wins.push_back({w.at("level").get<int>(), w.at("seconds").get<double>(),
                        w.at("story").get<std::vector<std::string>>()});
    return wins;
}

// What a won run cost the player, from the run's closing lines.
struct Cost {
    double seconds = -1;  // game time to the win
    double damage = -1;  // health and flying-truck hit points lost
};

Cost CostOf(const ProgramRun& run) {
    Cost cost;
    for (const std::string& line : run.lines) {
        double value = 0;
        if (const auto at = line.find(": won after ");
            at != std::string::npos &&
            std::sscanf(line.c_str() + at, ": won after %lf", &value) == 1)
            cost.seconds = value;
        if (line.rfind("info: summary: fights: ", 0) == 0) {
            const auto at = line.find("hits on enemies, ");
            if (at != std::string::npos &&
                std::sscanf(line.c_str() + at, "hits on enemies, %lf", &value) == 1)
                cost.damage = value;
        }
    }
    return cost;
}

// The game grows harder as it goes: no level of the first five costs more time or damage than any
// of the last five, and each five costs more on average than the five before.
std::vector<std::string> EasierFirst(const std::vector<Cost>& costs) {
    std::vector<std::string> faults;
    if (costs.size() != 15) return {"expected 15 levels, got " + std::to_string(costs.size())};
    const auto name = [](std::size_t i) { return "level " + std::to_string(i + 1); };
    for (std::size_t early = 0; early < 5; ++early)
        for (std::size_t late = 10; late < 15; ++late) {
            if (costs[early].seconds > costs[late].seconds)
                faults.push_back(name(early) + " takes longer than " + name(late));
            if (costs[early].damage > costs[late].damage)
                faults.push_back(name(early) + " costs more damage than " + name(late));
        }
    const auto mean = [&](std::size_t first, double Cost::*field) {
        double sum = 0;
        for (std::size_t i = first; i < first + 5; ++i) sum += costs[i].*field;
        return sum / 5;
    };
    const std::pair<double Cost::*, const char*> measures[] = {{&Cost::seconds, "time"},
                                                               {&Cost::damage, "damage"}};
    for (const auto& [field, what] : measures)
        for (const std::size_t first : {std::size_t{0}, std::size_t{5}})
            if (mean(first, field) >= mean(first + 5, field))
                faults.push_back("the " + std::string(what) + " of levels " +
                                 std::to_string(first + 1) + "-" + std::to_string(first + 5) +
                                 " is not below that of the next five on average");
    return faults;
}

TEST(LevelDifficulty, EasierFirstFindsAnEarlyLevelHarderThanALateOne) {
    std::vector<Cost> rising;
    for (int i = 0; i < 15; ++i) rising.push_back({10.0 + 2 * i, 3.0 * i});
    EXPECT_TRUE(EasierFirst(rising).empty());
    // Neighbours may swap; only the first five against the last five must hold.
    std::swap(rising[3], rising[4]);
    std::swap(rising[6], rising[9]);
    EXPECT_TRUE(EasierFirst(rising).empty());
    std::vector<Cost> hardSecond = rising;
    hardSecond[1].damage = 40;  // more than levels 11 to 14 cost
    const auto faults = EasierFirst(hardSecond);
    ASSERT_EQ(faults.size(), 4u);
    EXPECT_EQ(faults[0], "level 2 costs more damage than level 11");
    std::vector<Cost> flatMiddle = rising;
    for (int i = 5; i < 10; ++i) flatMiddle[i] = {20, 6};
    EXPECT_EQ(EasierFirst(flatMiddle),
              std::vector<std::string>{
                  "the damage of levels 1-5 is not below that of the next five on average"});
}

// Each level is won from a save that has just unlocked it, so each win raises the saved level.
TEST_F(LevelsScenario, EveryLevelIsWonByInputAndUnlocksTheNext) {
    const std::vector<Win> wins = ReadWins();
    ASSERT_EQ(wins.size(), 15u);
    for (std::size_t i = 0; i < wins.size(); ++i) EXPECT_EQ(wins[i].level, static_cast<int>(i) + 1);
    std::vector<Cost> costs;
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
        for (const std::string& line : w.story) {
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
        costs.push_back(CostOf(run));
        EXPECT_GE(costs.back().seconds, 0) << "no win time";
        EXPECT_GE(costs.back().damage, 0) << "no fights line";
    }
    for (const std::string& fault : EasierFirst(costs)) ADD_FAILURE() << fault;
}

// Closing the briefing and waiting loses every level: none plays itself to a win.
TEST_F(LevelsScenario, NoLevelIsWonWithoutInput) {
    for (int level = 1; level <= 15; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        WriteSave(level);
        const ProgramRun run = Play(level, "idle", 200);  // past every level's clock
        ASSERT_EQ(run.exitCode, 0);
        EXPECT_NE(run.Summary().find("level " + std::to_string(level) + ", character 0: lost"),
                  std::string::npos)
            << run.Summary();
        EXPECT_EQ(SavedLevel(), level);
    }
}

TEST_F(LevelsScenario, WinningALevelBelowTheSavedOneSavesNothing) {
    WriteSave(9);
    const std::vector<Win> wins = ReadWins();
    const auto seven =
        std::find_if(wins.begin(), wins.end(), [](const Win& w) { return w.level == 7; });
    ASSERT_NE(seven, wins.end());
    const ProgramRun run = Play(7, "level7", seven->seconds);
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
