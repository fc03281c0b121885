// Drives the whole program headless through levels of the gameplay scene and checks what it
// leaves behind: the save file and the log.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/scenario/ProgramRun.h"

#include "engine/core/Json.h"

namespace {
namespace fs = std::filesystem;

using scenario::ProgramRun;

// Each test gets a directory of its own, runs the program there as a child process through a shell
// command, and then judges it from outside by exit code, log lines and the bytes of the save file.
// The order inside a test matters: a save that the program should find is written before
// RunProgram. Later runs in the same test see what earlier ones left in the data directory unless
// the test clears it.
class GamePlayScenario : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name plus process id keeps tests running side by side in separate processes out of
        // each other's directories.
        mDir = fs::temp_directory_path() /
               ("robotruck-scenario-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        // A process id can be reused, so leftovers of an earlier run are removed first; a stale
        // save would turn a first start into a load.
        fs::remove_all(mDir);
        fs::create_directories(mDir / "data");
    }
    void TearDown() override {
        // The error_code overload reports failure without throwing, so a failed cleanup does not
        // fail a test that has passed.
        std::error_code ec;
        fs::remove_all(mDir, ec);
    }

    std::string DataDir() const { return (mDir / "data").string(); }
    std::string SaveFile() const { return (mDir / "data" / "SavedGame.json").string(); }

    void WriteFile(const fs::path& path, const std::string& text) {
        // Binary mode keeps newlines untranslated, as the save is compared byte for byte.
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    /// Runs robotruck headless with the arguments and a scenario text; the log is its output.
    /// The developer tools are on: these scripts press the automation buttons.
    ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& scenario) {
        // The script lies beside the data directory, not in it, so clearing the data leaves it
        // alone. Each call overwrites it.
        const fs::path scenarioFile = mDir / "scenario.json";
        WriteFile(scenarioFile, scenario);
        // Single quotes stop the shell from splitting or expanding the paths; no path or argument
        // may itself contain a single quote.
        std::string command = std::string("'") + ROBOTRUCK_PROGRAM +
                              "' --headless --developer --data-dir '" + DataDir() +
                              "' --scenario '" + scenarioFile.string() + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        // Standard error joins standard output, so lines from both streams can be found in one
        // log.
        command += " 2>&1";
        return scenario::Run(command);
    }

    fs::path mDir;
};

constexpr const char* kCloseBriefing = "GameCanvas/Description/CloseButton";
constexpr const char* kTask = "GameCanvas/Demo/TaskComplete";
constexpr const char* kLoose = "GameCanvas/Demo/GameLoose";

// Builds one step of the JSON script: Click(0.5, "A/B") gives {"at": 0.500000, "step": "click",
// "path": "A/B"}. The path goes in unescaped, so it must hold no quotes or backslashes.
std::string Click(double at, const char* path) {
    return "{\"at\": " + std::to_string(at) + ", \"step\": \"click\", \"path\": \"" + path + "\"}";
}

TEST_F(GamePlayScenario, WonLevelUnlocksTheNextAndSavesIt) {
    // A player who has unlocked level 2 plays it and wins.
    WriteFile(SaveFile(),
              "{\n    \"Level\": 2,\n    \"Coins\": 0,\n    \"hashOfSaveData\": "
              "\"03e679086326945dd325b4cfc6366a3a47f9ff1b005932ed46d792719c45ab25\"\n}");
    // Three objectives: the tower, the weapon-kit truck and the gunner truck.
    const std::string scenario = "[" + Click(0.5, kCloseBriefing) + ", " + Click(1.0, kTask) +
                                 ", " + Click(1.5, kTask) + ", " + Click(2.0, kTask) + "]";
    // The last click comes at 2.0, which leaves four of the six seconds for the win to be rewarded
    // and saved.
    const ProgramRun run =
        RunProgram({"--scene", "GamePlay", "--level", "2", "--seconds", "6"}, scenario);
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Has("info: Game Load Successful --> " + SaveFile()));
    EXPECT_FALSE(run.Has("warning: Save file modification detected, Resetting your progress !"));
    EXPECT_EQ(run.Count("info: Task Completed"), 3u);
    EXPECT_EQ(run.Count("info: OnLevelCheck"), 3u);
    // Level 2 is timed (one minute) with bands 0..50 and 50..100: about 58 s left is band 2.
    EXPECT_TRUE(run.Has("info: Reward # 0-> 100 Coins"));
    EXPECT_TRUE(run.Has("info: Reward # 1-> 1 Other"));
    EXPECT_FALSE(run.Has("info: Reward # 0-> 50 Coins"));
    EXPECT_TRUE(run.Has(
        "info: Show Ad Called ----------> Sequence ID : 1 | Scene : Game Play - Level : 2"));
    // The briefing froze time until it was closed, and not after.
    const std::size_t lastFreeze =
        run.lines.size() - 1 -
        static_cast<std::size_t>(
            std::find(run.lines.rbegin(), run.lines.rend(), "info: Time is ZERO") -
            run.lines.rbegin());
    // The reverse search finds the last freeze: with 10 lines and a match 3 from the end, the
    // index is 10 - 1 - 3 = 6. With no match the subtraction wraps to the largest size_t, and this
    // check fails.
    EXPECT_LT(lastFreeze, run.Find("info: Task Completed"));

    const std::string saved = ReadFile(SaveFile());
    const engine::Json j = engine::Json::parse(saved);
    EXPECT_EQ(j["Level"], 3);
    // The save still holds 0 coins, although the log reports a reward of 100.
    EXPECT_EQ(j["Coins"], 0);
    // Position 0 pins the field order and the four-space layout. The text stops before the hash
    // value, which the second run checks by loading the file.
    EXPECT_EQ(saved.find("{\n    \"Level\": 3,\n    \"Coins\": 0,\n    \"hashOfSaveData\": \""),
              0u);
    EXPECT_NE(saved.back(), '\n');

    // The next start loads it as intact.
    const ProgramRun again =
        RunProgram({"--scene", "GamePlay", "--level", "3", "--seconds", "0.5"}, "[]");
    ASSERT_EQ(again.exitCode, 0);
    EXPECT_TRUE(again.Has("info: Game Load Successful --> " + SaveFile()));
    EXPECT_FALSE(again.Has("warning: Save file modification detected, Resetting your progress !"));
}

TEST_F(GamePlayScenario, FirstStartCreatesTheSaveAndALostLevelKeepsIt) {
    const std::string scenario = "[" + Click(0.5, kCloseBriefing) + ", " + Click(1.0, kLoose) + "]";
    const ProgramRun run =
        RunProgram({"--scene", "GamePlay", "--level", "1", "--seconds", "5", "--no-ads"}, scenario);
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.Has("info: New Game Creation Successful --> " + SaveFile()));
    EXPECT_FALSE(run.Has("info: Game Load Successful --> " + SaveFile()));
    EXPECT_TRUE(run.Has("info: OnLevelCheck"));
    EXPECT_TRUE(run.Has("warning: Advertising service instance not found !"));
    // Comparing the whole text covers the hash too, and shows that the loss left level 1 in place.
    EXPECT_EQ(ReadFile(SaveFile()),
              "{\n    \"Level\": 1,\n    \"Coins\": 0,\n    \"hashOfSaveData\": "
              "\"5e0479c3070f11c84befccf46c554f9bd9894b0e0736d7625783473d53d73909\"\n}");
}

TEST_F(GamePlayScenario, LevelOutsideTheRecordsIsReported) {
    const ProgramRun run =
        RunProgram({"--scene", "GamePlay", "--level", "16", "--seconds", "0.5"}, "[]");
    // Named on the command line, the level is checked before the scene starts.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.Has("error: --level 16: scene \"GamePlay\" defines levels 1 to 15"));
    // The freeze line comes with the briefing, so its absence shows that the scene did not begin.
    EXPECT_FALSE(run.Has("info: Time is ZERO"));
}

// The player's forms driven by the on-screen buttons: each run ends lost by scripted hits, with
// no error or warning on the way.
struct FormRun {
    const char* name;
    // Text, because it serves both as a command-line argument and as part of the expected last log
    // line.
    const char* level;
    std::string scenario;
    std::vector<std::string> lines;  // in this order
    std::string outcome;
};

// A button stays held until a step with "release" names it again; without one, it is held to the
// end of the run.
std::string Hold(double at, const char* button, const char* step = "hold") {
    return "{\"at\": " + std::to_string(at) + ", \"step\": \"" + step + "\", \"button\": \"" +
           button + "\"}";
}

TEST_F(GamePlayScenario, PlayerFormsTransformDriveTakeOffAndFall) {
    const char* hit = "GameCanvas/Demo/HitPlayer";
    // All runs share these four hits, so each script must finish its changes of form before 7.0.
    // The last hit at 7.6 leaves 1.4 of the 9 seconds for the loss to be logged.
    const std::string hits =
        Click(7.0, hit) + ", " + Click(7.2, hit) + ", " + Click(7.4, hit) + ", " + Click(7.6, hit);
    const FormRun runs[] = {
        {"car start: drive, fire, take off, fly up, shot down",
         "3",
         "[" + Click(0.5, kCloseBriefing) + ", " + Hold(1.0, "Accelerate") + ", " +
             Hold(3.0, "Accelerate", "release") + ", " +
             Click(3.2, "GameCanvas/Tarvo/ShootButton") + ", " +
             Click(3.5, "GameCanvas/Tarvo/ToFlyButton") + ", " + Hold(6.0, "Fly Up") + ", " + hits +
             "]",
         {"info: Player is Getting MonsterTruck0", "info: Shoot is called", "info: Dead",
          "info: OnLevelCheck"},
         "lost (health ran out)"},
        {"robot start: to the car, drive, back to the robot, shot down",
         "4",
         "[" + Click(0.5, kCloseBriefing) + ", " +
             Click(1.0, "GameCanvas/Orvan/ToMonsterTruckButton") + ", " + Hold(4.0, "Accelerate") +
             ", " + Hold(5.0, "Accelerate", "release") + ", " +
             Click(5.5, "GameCanvas/Tarvo/ToRobotButton") + ", " + hits + "]",
         {"info: Player is Getting Robot0", "info: Done Robot Active", "info: ToCar is Called ",
          "info: ToRobot is Called ", "info: Dead", "info: OnLevelCheck"},
         "lost (health ran out)"},
        {"flying start: climb, turn, shot down",
         "6",
         "[" + Click(0.5, kCloseBriefing) + ", " + Hold(1.0, "Fly Up") +
             ", {\"at\": 2.0, \"step\": \"axis\", \"name\": \"Joystick Move X\", \"value\": 1}, " +
             hits + "]",
         {"info: Current Level Input is 6", "info: Dead", "info: OnLevelCheck"},
         "lost (health ran out)"},
    };
    for (const FormRun& r : runs) {
        SCOPED_TRACE(r.name);
        // Every form starts without a save, so no run depends on the one before it.
        fs::remove_all(mDir / "data");
        fs::create_directories(mDir / "data");
        const ProgramRun run =
            RunProgram({"--scene", "GamePlay", "--level", r.level, "--seconds", "9"}, r.scenario);
        ASSERT_EQ(run.exitCode, 0);
        // Each search starts just after the previous match: a line found at index 4 moves the
        // start to 5. Other lines may come between, but a line listed twice must occur twice.
        std::size_t at = 0;
        for (const std::string& line : r.lines) {
            const auto it = std::find(run.lines.begin() + static_cast<std::ptrdiff_t>(at),
                                      run.lines.end(), line);
            ASSERT_NE(it, run.lines.end()) << line;
            at = static_cast<std::size_t>(it - run.lines.begin()) + 1;
        }
        // Searching backwards from position 0 can match only at the start of the line, so a result
        // of 0 means that the line begins with the prefix.
        for (const std::string& line : run.lines) {
            EXPECT_NE(line.rfind("error:", 0), 0u) << line;
            EXPECT_NE(line.rfind("warning:", 0), 0u) << line;
            EXPECT_EQ(line.find("Weapon Launche Not Found"), std::string::npos) << line;
        }
        // Calling back() on an empty vector is undefined, so this has to stop the test first.
        ASSERT_FALSE(run.lines.empty());
        // For the first run the last line must contain "level 3, character 0: lost (health ran
        // out);". The semicolon keeps a longer outcome from passing.
        EXPECT_NE(run.lines.back().find(std::string("level ") + r.level +
                                        ", character 0: " + r.outcome + ";"),
                  std::string::npos)
            << run.lines.back();
    }
}

}  // namespace
