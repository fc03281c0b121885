// Drives the whole program headless from its first screen through the menus into a level and
// back, by clicks on the shipped buttons.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;

// Runs the whole program as a child process with scripted clicks and judges it by its log, its
// exit status and its save file. Each test gets its own directory, whose data folder stands in for
// a player's stored state: an empty one makes a new player, and a second run in the same test
// carries on from the first. A test joins Click steps into a JSON array and hands it to Run, which
// returns the log and leaves the exit status in mExit, so mExit must be read before the next Run.
// Filter then cuts the log down to the lines whose order matters.
class MenuScenario : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mDir = fs::temp_directory_path() /
               ("robotruck-menus-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        // The test name and process id keep parallel runs apart, but ids are reused: a leftover
        // directory could bring in an old save or consent.
        fs::remove_all(mDir);
        fs::create_directories(mDir / "data");
    }
    void TearDown() override {
        // The overload with an error code doesn't throw, so a failed cleanup can't fail the test.
        std::error_code ec;
        fs::remove_all(mDir, ec);
    }

    /// Runs robotruck headless on `scenario` for `seconds`; returns its log lines.
    std::vector<std::string> Run(const std::string& scenario, double seconds,
                                 const std::string& extra = "") {
        const fs::path file = mDir / "scenario.json";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the program reads it.
        std::ofstream(file) << scenario;
        // Paths are in single quotes so that spaces survive the shell; `extra` is left unquoted so
        // that it can carry several options. Standard error is merged in, so error lines reach the
        // log too.
        const std::string command = std::string("'") + ROBOTRUCK_PROGRAM +
                                    "' --headless --data-dir '" + (mDir / "data").string() +
                                    "' --scenario '" + file.string() + "' --seconds " +
                                    std::to_string(seconds) + " " + extra + " 2>&1";
        std::vector<std::string> lines;
        FILE* pipe = ::popen(command.c_str(), "r");
        // Without a pipe the log is empty and mExit keeps its old value, -1 on a first run, which
        // no check takes for success.
        if (!pipe) return lines;
        std::string output;
        std::array<char, 4096> buffer{};
        // A chunk may end in the middle of a line, so lines are split only once all the output is
        // in.
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
            output.append(buffer.data(), n);
        // Waits for the program to end and gives a wait status, not the bare exit code: it is 0
        // only for a normal exit with code 0, so tests compare it with 0 alone.
        mExit = ::pclose(pipe);
        std::istringstream in(output);
        // The dropped line can't disturb checks that go by position, such as the last two lines or
        // the line after a request.
        for (std::string line; std::getline(in, line);)
            if (line != "info: Time is ZERO") lines.push_back(line);
        return lines;
    }

    fs::path mDir;
    int mExit = -1;
};

// The path goes into the JSON unescaped, so it must hold no quotes or backslashes.
std::string Click(double at, const std::string& path) {
    return "{\"at\": " + std::to_string(at) + ", \"step\": \"click\", \"path\": \"" + path + "\"}";
}

/// The lines of `log` that are also in `wanted`, in the order they were written.
std::vector<std::string> Filter(const std::vector<std::string>& log,
                                const std::vector<std::string>& wanted) {
    // Repeats are kept and the order of `wanted` is ignored, so a line listed once there still
    // shows up as often as it was logged.
    std::vector<std::string> kept;
    for (const std::string& line : log)
        if (std::find(wanted.begin(), wanted.end(), line) != wanted.end()) kept.push_back(line);
    return kept;
}

// These are compared as whole lines, so a change of one space in the log text breaks the match.
const std::string kMainMenuAd =
    "info: Show Ad Called ----------> Sequence ID : 0 | Scene : Main Menu";
const std::string kMainMenuBanner =
    "info: Show Banner Called ----------> Sequence ID : 0 | Scene : Main Menu";
const std::string kPlayerSelectionAd =
    "info: Show Ad Called ----------> Sequence ID : 2 | Scene : Player Selection";
const std::string kLevelSelectionAd =
    "info: Show Ad Called ----------> Sequence ID : 1 | Scene : Level Selection";
const std::string kLevel1Ad =
    "info: Show Ad Called ----------> Sequence ID : 1 | Scene : Game Play - Level : 1";
const std::string kConsent = "info: Advertising: initialised, user consent given";

TEST_F(MenuScenario, FromTheConsentScreenIntoLevelOneAndBackToTheMainMenu) {
    const std::string scenario =
        "[" + Click(0.5, "ConsentCanvas/Consent/Dialog/YesButton") + ", " +
        Click(3.0, "MenuCanvas/PlayButton") + ", " + Click(3.5, "SelectionCanvas/NextButton") +
        ", " + Click(3.6, "SelectionCanvas/PrevButton") + ", " +
        Click(3.9, "SelectionCanvas/PlayButton") + ", " + Click(4.6, "LevelCanvas/Levels/Level1") +
        ", " + Click(6.0, "GameCanvas/Description/CloseButton") + ", " +
        Click(6.5, "GameCanvas/HUD/PauseButton") + ", " +
        Click(7.0, "GameCanvas/PauseMenu/MenuButton") + "]";
    const std::vector<std::string> log = Run(scenario, 8);
    ASSERT_EQ(mExit, 0) << log.back();
    const std::string savePath = (mDir / "data" / "SavedGame.json").string();
    // The main menu's two lines are wanted once but expected twice: the second pair proves the
    // return from level 1.
    EXPECT_EQ(Filter(log, {kConsent, "info: New Game Creation Successful --> " + savePath,
                           kMainMenuAd, kMainMenuBanner, kPlayerSelectionAd, kLevelSelectionAd,
                           "info: Done Robot Active", kLevel1Ad}),
              (std::vector<std::string>{
                  kConsent, "info: New Game Creation Successful --> " + savePath, kMainMenuAd,
                  kMainMenuBanner, kPlayerSelectionAd, kLevelSelectionAd, "info: Done Robot Active",
                  kLevel1Ad, kMainMenuAd, kMainMenuBanner}));
    for (const std::string& line : log) EXPECT_NE(line.rfind("error: ", 0), 0u) << line;
    ASSERT_GE(log.size(), 2u);
    // No frame time is passed, so 8 s makes 480 frames, 60 a second. This line comes just before
    // the closing summary.
    EXPECT_EQ(log[log.size() - 2], "info: headless run ended after 480 frames (8.000 s)");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(log.back().rfind("info: summary: scene \"MainMenu\": no level running", 0), 0u)
        << log.back();
}

TEST_F(MenuScenario, ANewPlayerMeetsAtMostOneInterstitialOnTheWayToLevelOne) {
    const struct {
        const char* pace;
        double play, select, level, seconds;
        int shown;  // interstitials shown before level 1 starts
    } paces[] = {
        // Straight through, as the demo plays.
        {"quick", 3.0, 5.0, 7.0, 9, 0},
        // Past a new player's first two minutes in the main menu: the next screen's one is
        // shown, and the level selection's comes too soon after it.
        {"slow", 125, 127, 200, 202, 1},
    };
    for (const auto& p : paces) {
        SCOPED_TRACE(p.pace);
        // Consent is remembered in the data folder; without the wipe the second pace would not
        // start as a new player.
        fs::remove_all(mDir / "data");
        fs::create_directories(mDir / "data");
        // The ad is closed one second after the play click, at 126 s in the slow pace, ahead of
        // the selection click at 127 s. The quick pace shows none, and the step must pass there
        // too.
        const std::string scenario = "[" + Click(0.5, "ConsentCanvas/Consent/Dialog/YesButton") +
                                     ", " + Click(p.play, "MenuCanvas/PlayButton") + ", " +
                                     "{\"at\": " + std::to_string(p.play + 1) +
                                     ", \"step\": \"close-ad\"}, " +
                                     Click(p.select, "SelectionCanvas/PlayButton") + ", " +
                                     Click(p.level, "LevelCanvas/Levels/Level1") + "]";
        // Coarser frames keep the slow pace cheap: 202 s takes 4040 frames of 0.05 s.
        const std::vector<std::string> log = Run(scenario, p.seconds, "--frame-time 0.05");
        ASSERT_EQ(mExit, 0) << log.back();
        // Level 1's own ad request is logged after this line, so stopping here leaves it out of
        // both counts.
        const auto start = std::find(log.begin(), log.end(), "info: Done Robot Active");
        ASSERT_NE(start, log.end());
        int shown = 0, requests = 0;
        for (auto it = log.begin(); it != start; ++it) {
            if (it->rfind("info: Advertising: interstitial, ", 0) == 0 &&
                it->find(": shown") != std::string::npos)
                ++shown;
            // Every request the game makes has the service's decision on the next line.
            if (it->rfind("info: Show Ad Called ", 0) == 0 ||
                it->rfind("info: Show Banner Called ", 0) == 0) {
                ++requests;
                // Holds within this loop, as `it` stops short of `start`, itself a real line.
                ASSERT_NE(it + 1, log.end());
                EXPECT_EQ((it + 1)->rfind("info: Advertising: ", 0), 0u) << *it;
            }
        }
        EXPECT_EQ(shown, p.shown);
        EXPECT_EQ(requests, 4) << "main menu interstitial and banner, player and level selection";
    }
}

TEST_F(MenuScenario, AgreedOnceTheNextStartGoesStraightToTheMenus) {
    Run("[" + Click(0.5, "ConsentCanvas/Consent/Dialog/YesButton") + "]", 1);
    // No clicks at all: the consent line can come only from what the first run stored in the
    // shared data folder.
    const std::vector<std::string> log = Run("[]", 2.5);
    EXPECT_EQ(Filter(log, {kConsent, kMainMenuAd}),
              (std::vector<std::string>{kConsent, kMainMenuAd}));
}

TEST_F(MenuScenario, TheThirdCharacterIsLockedOnANewGame) {
    const std::string scenario = "[" + Click(0.5, "ConsentCanvas/Consent/Dialog/NoButton") + ", " +
                                 Click(3.0, "MenuCanvas/PlayButton") + ", " +
                                 Click(3.5, "SelectionCanvas/NextButton") + ", " +
                                 Click(3.6, "SelectionCanvas/NextButton") + ", " +
                                 Click(3.7, "SelectionCanvas/PlayButton") + "]";
    const std::vector<std::string> log = Run(scenario, 4);
    // The refused click makes the whole run fail, so a nonzero status is the expected result here.
    EXPECT_NE(mExit, 0);
    EXPECT_TRUE(std::find(log.begin(), log.end(),
                          "error: click \"SelectionCanvas/PlayButton\": not pressed, the button "
                          "is not interactable") != log.end());
    EXPECT_TRUE(std::find(log.begin(), log.end(),
                          "info: Advertising: initialised, user consent refused") != log.end());
}

}  // namespace

namespace {

TEST_F(MenuScenario, TheTutorialLevelAdvancesStepByStepAndReportsItsTask) {
    const std::string ok = "GameCanvas/TutorialPanel/Message";
    // Starting directly in level 5 skips consent and menus, so the briefing is closed first. The
    // three messages are then confirmed 3.2 s apart, at 0.5, 3.7 and 6.9 s.
    const std::string scenario = "[" + Click(0.3, "GameCanvas/Description/CloseButton") + ", " +
                                 Click(0.5, ok + "1/OkButton") + ", " +
                                 Click(3.7, ok + "2/OkButton") + ", " +
                                 Click(6.9, ok + "3/OkButton") + "]";
    const std::vector<std::string> log = Run(scenario, 11, "--scene GamePlay --level 5");
    ASSERT_EQ(mExit, 0) << log.back();
    // The training is one of the level's two tasks; the rescue is the other.
    EXPECT_EQ(std::count(log.begin(), log.end(), "info: Task Completed"), 1);
    // One completed task brings one objective check, although the level's other task is still
    // open.
    EXPECT_EQ(std::count(log.begin(), log.end(), "info: OnLevelCheck"), 1);
    for (const std::string& line : log) EXPECT_NE(line.rfind("error: ", 0), 0u) << line;
}

TEST_F(MenuScenario, TheStoreInTheMainMenuGivesAFreeGiftAndSaves) {
    const std::string scenario = "[" + Click(0.5, "MenuCanvas/StoreButton") + ", " +
                                 Click(1.0, "MenuCanvas/Store/Item3") + ", " +
                                 Click(1.5, "MenuCanvas/Store/Item1") + ", " +
                                 Click(2.0, "MenuCanvas/Store/CloseButton") + "]";
    const std::vector<std::string> log = Run(scenario, 2.5, "--scene MainMenu");
    ASSERT_EQ(mExit, 0) << log.back();
    for (const std::string& line : log) EXPECT_NE(line.rfind("error: ", 0), 0u) << line;
    std::ifstream save(mDir / "data" / "SavedGame.json");
    std::stringstream text;
    text << save.rdbuf();
    // The folder started empty, so the save must come from this run; a file never written reads as
    // empty text and fails here as well.
    EXPECT_NE(text.str().find("\"Coins\": 0"), std::string::npos) << text.str();
}

}  // namespace
