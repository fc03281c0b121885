// The game in a real window under Xvfb (Mesa's software renderer): screenshots are checked
// against the shipped layout, and scripted clicks go through synthesised mouse events.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/data/SceneManager.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/LayoutRect.h"
#include "tests/engine/core/TempDir.h"
#include "tests/window/XServer.h"

// The system's GL driver keeps what it allocates for the life of the process, which a window
// opened inside this one would have reported as leaks.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

namespace {

using engine::ScreenRect;
using testing_support::TempDir;

// One X server for the whole suite, started on a display number it picks itself.
class XServer : public ::testing::Environment {
public:
    static inline std::string display;
    static inline std::string why;

    void SetUp() override {
        if (const char* d = std::getenv("ROBOTRUCK_TEST_DISPLAY")) {
            display = d;
            return;
        }
        if (mServer.Start(why)) display = mServer.Display();
    }
    void TearDown() override { mServer.Stop(); }

private:
    window_testing::XServer mServer;
};

const auto* const kServer = ::testing::AddGlobalTestEnvironment(new XServer);

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Top-left origin, as the PNG is stored.
    const unsigned char* At(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

Picture Load(const std::string& path) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3);
    if (!data) return p;
    p.rgb.assign(data, data + static_cast<std::size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

bool Near(const unsigned char* px, const float colour[3], int tolerance = 6) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(px[i] - static_cast<int>(colour[i] * 255 + 0.5f)) > tolerance) return false;
    return true;
}

// Share of a grid of points inside a layout rectangle (1280x720 layout, y up) that have the
// colour; the window is 1280x720, so layout and window pixels are the same.
double ShareWithColour(const Picture& p, const ScreenRect& r, const float colour[3]) {
    int hits = 0, total = 0;
    for (float fx = 0.05f; fx < 1; fx += 0.1f)
        for (float fy = 0.05f; fy < 1; fy += 0.1f) {
            const int x = static_cast<int>(r.min.x + (r.max.x - r.min.x) * fx);
            const int y = p.height - 1 - static_cast<int>(r.min.y + (r.max.y - r.min.y) * fy);
            ++total;
            hits += Near(p.At(x, y), colour);
        }
    return static_cast<double>(hits) / total;
}

struct RunOutput {
    int code = -1;
    std::string log;
    std::string errors;  // standard error: the system's libraries' complaints, sanitizer reports
};

// `alongside`: a shell command run on the same display while the program runs, ended after it.
RunOutput Robotruck(const std::string& args, bool headless = false, const std::string& env = "",
                    const std::string& alongside = "") {
    // Under the sanitizers, leak reports would come from the system's GL driver and D-Bus, which
    // the program cannot free; memory errors still fail the run.
    // SDL's dummy sound driver runs the audio callback thread as a sound card would (ALSA finds
    // no card here, and the game would stay silent without that thread ever running).
    std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy ") + env +
                          " " + (headless ? "" : "DISPLAY=" + XServer::display + " ") +
                          "ROBOTRUCK_CONTENT=" ROBOTRUCK_CONTENT " " ROBOTRUCK_PROGRAM " " + args +
                          (headless ? " --headless" : "");
    // Standard error goes to a file of its own, kept out of the log the tests compare.
    static int runs = 0;
    const std::filesystem::path errors =
        std::filesystem::temp_directory_path() /
        ("robotruck-window-stderr-" + std::to_string(getpid()) + "-" + std::to_string(++runs));
    command += " 2>'" + errors.string() + "'";
    if (!alongside.empty())
        command = "(DISPLAY=" + XServer::display + "; export DISPLAY; " + alongside +
                  ") </dev/null >/dev/null 2>&1 & side=$!; " + command +
                  "; status=$?; kill $side 2>/dev/null; wait $side 2>/dev/null; exit $status";
    RunOutput out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) out.log += buffer;
    const int status = pclose(pipe);
    out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errors);
    out.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::error_code ec;
    std::filesystem::remove(errors, ec);
    return out;
}

// Where the shipped layout puts an object of the gameplay scene on the reference screen.
ScreenRect Placed(const std::string& scene, const std::string& path) {
    engine::Engine engine;
    auto read = engine::SceneManager::ReadBuildScene(engine::SceneManager::BuildIndexOf(scene));
    if (!read) return {};
    const engine::SceneObject* object = read.Value()->Find(path);
    if (!object) {
        // Inactive panels are not found by path; look them up by name.
        const auto slash = path.rfind('/');
        object = read.Value()->FindIncludingInactive(path.substr(slash + 1));
    }
    return object ? engine::LayoutRect::OnScreen(*object, engine::render::kReferenceScreen)
                  : ScreenRect{};
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (XServer::display.empty()) GTEST_SKIP() << "no X server: " << XServer::why;
    }
    std::string Shot(const std::string& name) const { return mDir.PathOf(name); }
    std::string Data() const { return " --data-dir " + mDir.PathOf("data"); }
    TempDir mDir;
};

constexpr float kPanel[3] = {0.12f, 0.22f, 0.48f};
constexpr float kPauseButton[3] = {0.95f, 0.58f, 0.12f};
constexpr float kAdvertisement[3] = {15 / 255.0f, 15 / 255.0f, 20 / 255.0f};

void ExpectSkyAboveGround(const Picture& p) {
    // Sky: blue over red at the top; ground (grass or road): no longer sky-blue lower down.
    const unsigned char* sky = p.At(p.width / 2, 2);
    EXPECT_GT(sky[2], sky[0] + 40) << "top pixel " << +sky[0] << " " << +sky[1] << " " << +sky[2];
    const unsigned char* ground = p.At(p.width / 10, p.height * 3 / 4);
    EXPECT_LT(ground[2], ground[0] + 40)
        << "ground " << +ground[0] << " " << +ground[1] << " " << +ground[2];
    std::vector<int> seen;
    for (int y = 0; y < p.height; y += 7)
        for (int x = 0; x < p.width; x += 7) {
            const unsigned char* px = p.At(x, y);
            const int key = (px[0] >> 3) << 10 | (px[1] >> 3) << 5 | (px[2] >> 3);
            if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
        }
    EXPECT_GT(seen.size(), 40u) << "the picture is nearly uniform";
}

TEST_F(WindowTest, GamePlayShowsTheBriefingInItsPlaceThenTheHud) {
    const ScreenRect briefing = Placed("GamePlay", "GameCanvas/Description");
    const ScreenRect pause = Placed("GamePlay", "GameCanvas/HUD/PauseButton");
    ASSERT_GT(briefing.Size().x, 100);
    ASSERT_LT(briefing.Size().x, 1000) << "the briefing must not cover the screen";

    const RunOutput before = Robotruck(
        "--scene GamePlay --level 1 --seconds 0.5 --frame-time 0.05"
        " --screenshot " +
        Shot("before.png") + Data());
    ASSERT_EQ(before.code, 0) << before.log << before.errors;
    const Picture a = Load(Shot("before.png"));
    ASSERT_EQ(a.width, 1280) << before.log;
    ExpectSkyAboveGround(a);
    // Text and the start button sit on the panel; most of it shows the panel's colour.
    EXPECT_GT(ShareWithColour(a, briefing, kPanel), 0.6);

    const std::string scenario = mDir.Write(
        "close.json",
        R"([{"at": 0.5, "step": "click", "path": "GameCanvas/Description/CloseButton"}])");
    const RunOutput after = Robotruck(
        "--scene GamePlay --level 1 --seconds 3 --frame-time 0.05"
        " --scenario " +
        scenario + " --screenshot " + Shot("after.png") + Data());
    ASSERT_EQ(after.code, 0) << after.log << after.errors;
    const Picture b = Load(Shot("after.png"));
    ASSERT_EQ(b.width, 1280);
    ExpectSkyAboveGround(b);
    EXPECT_LT(ShareWithColour(b, briefing, kPanel), 0.05) << "the briefing is still shown";
    EXPECT_GT(ShareWithColour(b, pause, kPauseButton), 0.5) << "no pause button in the HUD";
}

// A run's own lines without the front ends' (which differ between the window and headless).
std::string GameLines(const std::string& log) {
    std::istringstream in(log);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("info: window", 0) != 0 && line.rfind("info: headless", 0) != 0 &&
            line.rfind("info: screenshot", 0) != 0 && line.find("audio") == std::string::npos &&
            line.find("SavedGame.json") == std::string::npos)
            kept += line + "\n";
    return kept;
}

TEST_F(WindowTest, ScriptedClicksAreTapsWhereDrawnAndPlayAsHeadless) {
    const std::string play =
        std::string(ROBOTRUCK_SOURCE) + "/tests/window/data/level1-buttons.json";
    const std::string common =
        "--developer --scene GamePlay --level 1 --seconds 9 --frame-time 0.1 --scenario " + play;
    const RunOutput window = Robotruck(common + " --screenshot " + Shot("won.png") + Data());
    const RunOutput headless = Robotruck(common + " --data-dir " + mDir.PathOf("headless"), true);
    ASSERT_EQ(window.code, 0) << window.log << window.errors;
    ASSERT_EQ(headless.code, 0) << headless.log << headless.errors;
    // The game's own lines are the same; only the front ends' lines differ.
    EXPECT_EQ(GameLines(window.log), GameLines(headless.log));
    EXPECT_NE(window.log.find("click \"GameCanvas/Demo/TaskComplete\""), std::string::npos)
        << window.log;
    // The win asked for an interstitial, but a run that skips the consent screen never starts
    // the advertising service: nothing covers the end panel.
    const Picture won = Load(Shot("won.png"));
    ASSERT_EQ(won.width, 1280);
    EXPECT_LT(ShareWithColour(won, {{0, 0}, {1280, 720}}, kAdvertisement), 0.5);
}

// Pixels of the guide's colour in a window rectangle (top-left origin).
int GuidePixels(const Picture& p, int x0, int y0, int x1, int y1) {
    static constexpr float kGuide[3] = {255 / 255.0f, 196 / 255.0f, 40 / 255.0f};
    int hits = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) hits += Near(p.At(x, y), kGuide, 10);
    return hits;
}

TEST_F(WindowTest, TheObjectiveIsMarkedInTheViewAndOnTheMinimap) {
    const std::string close = mDir.Write(
        "close.json",
        R"([{"at": 0.5, "step": "click", "path": "GameCanvas/Description/CloseButton"}])");
    const RunOutput run = Robotruck(
        "--scene GamePlay --level 2 --seconds 2 --frame-time 0.05"
        " --scenario " +
        close + " --screenshot " + Shot("guide.png") + Data());
    ASSERT_EQ(run.code, 0) << run.log << run.errors;
    const Picture p = Load(Shot("guide.png"));
    ASSERT_EQ(p.width, 1280);
    // The minimap's square is the top-right 200 px below the pause button.
    const int minimap = GuidePixels(p, 1064, 92, 1264, 292);
    EXPECT_GT(minimap, 40) << "no diamond on the minimap";
    EXPECT_GT(GuidePixels(p, 0, 0, 1280, 720) - minimap, 200) << "no marker or arrow in the view";
}

TEST_F(WindowTest, AnInterstitialTheServiceLetsThroughCoversTheScreen) {
    // A player past a new player's first minutes: the main menu's interstitial is shown.
    std::filesystem::create_directories(mDir.PathOf("data"));
    std::ofstream(mDir.PathOf("data/PersistentStore.json")) << R"({"Ads.NewPlayerSeconds": 120})";
    const std::string consent = mDir.Write(
        "consent.json",
        R"([{"at": 0.5, "step": "click", "path": "ConsentCanvas/Consent/Dialog/YesButton"}])");
    const RunOutput run = Robotruck("--seconds 4 --frame-time 0.1 --scenario " + consent +
                                    " --screenshot " + Shot("ad.png") + Data());
    ASSERT_EQ(run.code, 0) << run.log << run.errors;
    EXPECT_NE(run.log.find("Advertising: interstitial, sequence 0: shown"), std::string::npos)
        << run.log;
    const Picture ad = Load(Shot("ad.png"));
    ASSERT_EQ(ad.width, 1280);
    EXPECT_GT(ShareWithColour(ad, {{0, 0}, {1280, 720}}, kAdvertisement), 0.9);
}

TEST_F(WindowTest, ARecordedWindowRunReplaysHeadless) {
    const std::string play =
        std::string(ROBOTRUCK_SOURCE) + "/tests/window/data/level1-buttons.json";
    const std::string recording = mDir.PathOf("recorded.json");
    const RunOutput window = Robotruck(
        "--developer --scene GamePlay --level 1 --seconds 5 --frame-time 0.1 "
        "--scenario " +
        play + " --record " + recording + Data());
    ASSERT_EQ(window.code, 0) << window.log << window.errors;
    // The scenario's clicks reach the game as mouse presses; they are recorded once, as steps.
    const engine::Json run = engine::Json::parse(std::ifstream(recording));
    EXPECT_EQ(run["frames"], 50);
    ASSERT_EQ(run["steps"].size(), 4u) << run.dump(1);
    const RunOutput replay = Robotruck("--developer --scene GamePlay --level 1 --scenario " +
                                           recording + " --data-dir " + mDir.PathOf("r"),
                                       true);
    ASSERT_EQ(replay.code, 0) << replay.log << replay.errors;
    const auto lastLine = [](const std::string& log) {
        const std::size_t end = log.find_last_not_of('\n');
        return log.substr(log.rfind('\n', end) + 1, end - log.rfind('\n', end));
    };
    EXPECT_EQ(lastLine(replay.log), lastLine(window.log));
    EXPECT_NE(lastLine(replay.log).find("level 1, character 0: won;"), std::string::npos)
        << replay.log;
}

TEST_F(WindowTest, AClickOnACoveredButtonIsRefusedInTheWindowAsHeadless) {
    // Play opens the loading panel over the menu; the second click lands on it.
    const std::string play =
        mDir.Write("play.json", R"([{"at": 0.2, "step": "click", "path": "MenuCanvas/PlayButton"},
                         {"at": 0.25, "step": "click", "path": "MenuCanvas/PlayButton"}])");
    const std::string common =
        "--scene MainMenu --no-ads --seconds 2 --frame-time 0.05 --scenario " + play;
    const RunOutput window = Robotruck(common + Data());
    const RunOutput headless = Robotruck(common + " --data-dir " + mDir.PathOf("headless"), true);
    const std::string refused =
        "error: click \"MenuCanvas/PlayButton\": not pressed, covered by \"MenuCanvas/Loading\"";
    for (const RunOutput* run : {&window, &headless}) {
        EXPECT_EQ(run->code, 1) << run->log << run->errors;
        EXPECT_NE(run->errors.find(refused), std::string::npos) << run->errors;
    }
    EXPECT_EQ(GameLines(window.log), GameLines(headless.log));
}

// XTEST input from outside the program: the pointer wanders over the window, clicks, and keys the
// game knows are pressed, as a tester's hands would. It writes a line per round it played.
std::string Hands(const std::string& rounds) {
    return "w=$(xdotool search --sync --name '^Robotruck$' | head -n 1); "
           "xdotool windowfocus --sync \"$w\" || true; i=0; while true; do "
           "i=$((i + 1)); x=$((100 + (i * 137) % 1080)); y=$((80 + (i * 89) % 560)); "
           "xdotool mousemove --window \"$w\" $x $y click 1 mousemove_relative 40 25 "
           "key w a space f Tab Return Escape c keydown Shift_L keydown d sleep 0.05 "
           "keyup d keyup Shift_L && echo $i >> '" +
           rounds + "'; sleep 0.1; done";
}

TEST_F(WindowTest, AScenarioPlaysAsHeadlessWhateverThePointerAndKeysDo) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xdotool (scripts/install-deps installs it)";
    const std::string script =
        std::string(ROBOTRUCK_SOURCE) + "/tests/scenario/levels/lose_health.json";
    const std::string common =
        "--scene GamePlay --level 1 --seconds 30 --frame-time 0.05 --scenario " + script;
    const std::string rounds = mDir.PathOf("rounds.txt");
    const RunOutput window = Robotruck(common + Data(), false, "LP_NUM_THREADS=2", Hands(rounds));
    const RunOutput headless = Robotruck(common + " --data-dir " + mDir.PathOf("headless"), true);
    ASSERT_EQ(window.code, 0) << window.log << window.errors;
    ASSERT_EQ(headless.code, 0) << headless.log << headless.errors;
    std::ifstream in(rounds);
    int played = 0;
    for (std::string line; std::getline(in, line);) ++played;
    EXPECT_GT(played, 20) << "the hands hardly touched the window";
    EXPECT_EQ(GameLines(window.log), GameLines(headless.log));
    EXPECT_NE(window.log.find("level 1, character 0: lost (health ran out)"), std::string::npos)
        << window.log;
}

TEST_F(WindowTest, ThePlayersOwnPointerAndKeysReachAnUnscriptedRun) {
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xdotool (scripts/install-deps installs it)";
    // The same hands as above, recorded: without a scenario they are the run's input.
    const std::string recording = mDir.PathOf("recorded.json");
    const RunOutput window = Robotruck(
        "--scene GamePlay --level 1 --frames 60 --frame-time 0.05 --record " + recording + Data(),
        false, "LP_NUM_THREADS=2", Hands(mDir.PathOf("rounds.txt")));
    ASSERT_EQ(window.code, 0) << window.log << window.errors;
    const engine::Json run = engine::Json::parse(std::ifstream(recording));
    const auto has = [&](const char* kind, const char* member, const char* name) {
        for (const engine::Json& step : run["steps"])
            if (step["step"] == kind && step.value(member, "") == name) return true;
        return false;
    };
    EXPECT_TRUE(has("key", "key", "W")) << run.dump(1);
    EXPECT_TRUE(has("hold", "button", "Sprint") || has("press", "button", "Sprint")) << run.dump(1);
}

// The pictures in docs/screenshots: each menu scene and five levels in play. They are taken to
// a temporary folder and checked; ROBOTRUCK_SCREENSHOT_DIR=docs/screenshots writes them there.
struct Screenshot {
    const char* file;
    const char* args;
    const char* steps;  // scenario steps (JSON list), or empty for none
    bool world;  // the 3D view must show sky over ground
};

void PrintTo(const Screenshot& s, std::ostream* out) {
    *out << s.file;
}

constexpr const char* kClose =
    R"({"at": 0.5, "step": "click", "path": "GameCanvas/Description/CloseButton"})";

std::string Steps(std::initializer_list<std::string> steps) {
    std::string list = "[";
    for (const std::string& s : steps) list += (list.size() > 1 ? ", " : "") + s;
    return list + "]";
}

const std::vector<Screenshot>& Screenshots() {
    static const std::string drive = Steps(
        {kClose, R"({"at": 1.0, "step": "click", "path": "GameCanvas/Orvan/ToMonsterTruckButton"})",
         R"({"at": 4.0, "step": "hold", "button": "Accelerate"})",
         R"({"at": 6.0, "step": "click", "path": "GameCanvas/Tarvo/ShootButton"})"});
    static const std::string carStart =
        Steps({kClose, R"({"at": 1.0, "step": "hold", "button": "Accelerate"})",
               R"({"at": 2.5, "step": "click", "path": "GameCanvas/Tarvo/ShootButton"})"});
    static const std::string fly =
        Steps({kClose, R"({"at": 1.0, "step": "hold", "button": "Fly Up"})"});
    // Turned away from the tower: the guide's arrow at the screen edge points back to it.
    static const std::string turn = Steps(
        {kClose, R"({"at": 1.0, "step": "click", "path": "GameCanvas/Orvan/ToMonsterTruckButton"})",
         R"({"at": 4.0, "step": "hold", "button": "Accelerate"})",
         R"({"at": 4.0, "step": "hold", "button": "Steer Left"})"});
    static const std::string change =
        Steps({kClose,
               R"({"at": 1.0, "step": "click", "path": "GameCanvas/Orvan/ToMonsterTruckButton"})"});
    // On foot against the bridge monster: just after its blow lands, and just after a shot.
    static const std::string fight = [] {
        std::ifstream in(std::string(ROBOTRUCK_SOURCE) + "/tests/window/data/aiming.json");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    static const std::string settings =
        Steps({R"({"at": 0.2, "step": "click", "path": "MenuCanvas/SettingsButton"})",
               R"({"at": 0.3, "step": "click", "path": "MenuCanvas/Settings/MusicRow/Down"})"});
    static const std::string credits =
        Steps({R"({"at": 0.2, "step": "click", "path": "MenuCanvas/CreditsButton"})"});
    static const std::string reset =
        Steps({R"({"at": 0.2, "step": "click", "path": "MenuCanvas/ResetButton"})"});
    static const std::string paused =
        Steps({kClose, R"({"at": 1.0, "step": "click", "path": "GameCanvas/HUD/PauseButton"})",
               R"({"at": 1.2, "step": "close-ad"})"});
    // The end panels: a level won, one whose clock ran out, one lost to the monster's blows.
    static const std::string won =
        Steps({kClose, R"({"at": 1.0, "step": "click", "path": "GameCanvas/Demo/TaskComplete"})",
               R"({"at": 1.2, "step": "click", "path": "GameCanvas/Demo/TaskComplete"})",
               R"({"at": 1.4, "step": "click", "path": "GameCanvas/Demo/TaskComplete"})"});
    static const std::string closeOnly = Steps({kClose});
    static const std::string hurt = [] {
        std::string steps = "[" + std::string(kClose);
        for (int i = 0; i < 12; ++i)
            steps += R"(, {"at": )" + std::to_string(1.0 + i * 0.2) +
                     R"(, "step": "click", "path": "GameCanvas/Demo/HitPlayer"})";
        return steps + "]";
    }();
    static const std::vector<Screenshot> shots = {
        {"level1-won.png", "--scene GamePlay --level 1 --seconds 5 --developer", won.c_str(),
         false},
        {"level2-time-out.png", "--scene GamePlay --level 2 --seconds 64", closeOnly.c_str(),
         false},
        {"level1-health-lost.png", "--scene GamePlay --level 1 --seconds 7 --developer",
         hurt.c_str(), false},
        {"menu-consent.png", "--seconds 0.5", "", false},
        {"menu-splash.png", "--scene SplashScreen --seconds 0.5", "", false},
        {"menu-main.png", "--scene MainMenu --seconds 0.5 --no-ads", "", false},
        {"menu-player-selection.png", "--scene PlayerSelection --seconds 0.5 --no-ads", "", false},
        {"menu-level-selection.png", "--scene LevelSelection --seconds 0.5 --no-ads", "", false},
        {"level1-car.png", "--scene GamePlay --level 1 --seconds 6.3", drive.c_str(), true},
        {"level2-timed-car.png", "--scene GamePlay --level 2 --seconds 6.3", drive.c_str(), true},
        {"level3-car-start.png", "--scene GamePlay --level 3 --seconds 3", carStart.c_str(), true},
        {"level4-monsters-car.png", "--scene GamePlay --level 4 --seconds 6.3", drive.c_str(),
         true},
        {"level6-flying.png", "--scene GamePlay --level 6 --seconds 4", fly.c_str(), true},
        {"level2-guide-arrow.png", "--scene GamePlay --level 2 --seconds 7", turn.c_str(), true},
        {"level11-car-alley.png", "--scene GamePlay --level 11 --seconds 3", carStart.c_str(),
         true},
        {"level15-car.png", "--scene GamePlay --level 15 --seconds 3", carStart.c_str(), true},
        // Halfway through the 2.5 s change that starts at 1 s.
        {"change-halfway.png", "--scene GamePlay --level 1 --seconds 2.1", change.c_str(), true},
        // The red edge of the hurt covers the sky at the top.
        {"level1-hurt.png", "--scene GamePlay --level 1 --seconds 20.3", fight.c_str(), false},
        {"level1-hit.png", "--scene GamePlay --level 1 --seconds 21.2", fight.c_str(), true},
        {"menu-settings.png", "--scene MainMenu --seconds 0.5 --no-ads", settings.c_str(), false},
        {"menu-credits.png", "--scene MainMenu --seconds 0.5 --no-ads", credits.c_str(), false},
        {"menu-reset.png", "--scene MainMenu --seconds 0.5 --no-ads", reset.c_str(), false},
        {"gameplay-paused.png", "--scene GamePlay --level 2 --seconds 1.5", paused.c_str(), true},
    };
    return shots;
}

class ScreenshotTest : public WindowTest, public ::testing::WithParamInterface<Screenshot> {};

TEST_P(ScreenshotTest, ShowsTheSceneAsItPlays) {
    const Screenshot& s = GetParam();
    const char* dir = std::getenv("ROBOTRUCK_SCREENSHOT_DIR");
    const std::string file = dir ? (std::filesystem::path(dir) / s.file).string() : Shot(s.file);
    // Long frames: a picture needs few of them drawn.
    const std::string log = mDir.PathOf("engine.log");
    std::string args = std::string(s.args) + " --frame-time 0.1 --screenshot " + file +
                       " --log-file " + log + Data();
    if (*s.steps) args += " --scenario " + mDir.Write("steps.json", s.steps);
    // llvmpipe would take every core for one small window.
    const RunOutput run = Robotruck(args, false, "LP_NUM_THREADS=2");
    ASSERT_EQ(run.code, 0) << run.log << run.errors;
    // The engine's own log: the system's libraries write their own complaints to the console.
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) EXPECT_NE(line.rfind("error: ", 0), 0u) << line;
    const Picture p = Load(file);
    ASSERT_EQ(p.width, 1280) << run.log;
    ASSERT_EQ(p.height, 720);
    if (s.world) {
        // Sky at the top; some green ground in the lower half (buildings and bodies cover parts).
        const unsigned char* sky = p.At(p.width / 2, 2);
        EXPECT_GT(sky[2], sky[0] + 40) << "no sky at the top";
        int ground = 0, total = 0;
        for (int y = p.height / 2; y < p.height; y += 8)
            for (int x = 0; x < p.width; x += 8, ++total) ground += p.At(x, y)[1] > p.At(x, y)[2];
        EXPECT_GT(ground, total / 20) << "no ground in the lower half";
    }
    // Never the advertising placeholder, never a blank screen.
    EXPECT_LT(ShareWithColour(p, {{0, 0}, {1280, 720}}, kAdvertisement), 0.5);
    std::vector<int> seen;
    for (int y = 0; y < p.height; y += 9)
        for (int x = 0; x < p.width; x += 9) {
            const unsigned char* px = p.At(x, y);
            const int key = (px[0] >> 3) << 10 | (px[1] >> 3) << 5 | (px[2] >> 3);
            if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
        }
    EXPECT_GT(seen.size(), 8u) << "the picture is nearly uniform";
}

INSTANTIATE_TEST_SUITE_P(Docs, ScreenshotTest, ::testing::ValuesIn(Screenshots()),
                         [](const ::testing::TestParamInfo<Screenshot>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// Asked for a picture it could not write, the run has not done what it was asked.
TEST_F(WindowTest, AScreenshotThatCannotBeWrittenFailsTheRun) {
    std::filesystem::create_directories(mDir.PathOf("folder.png"));
    // The last is found only when the picture is written at the end: nothing can be made in
    // /proc, even by root.
    for (const std::string& target :
         {Shot("missing/demo.png"), Shot("folder.png"), std::string("/proc/robotruck.png")}) {
        SCOPED_TRACE(target);
        const RunOutput run = Robotruck("--scene Demo --frames 2 --screenshot " + target + Data());
        EXPECT_EQ(run.code, 1) << run.log << run.errors;
        EXPECT_NE(run.errors.find("error: screenshot: cannot "), std::string::npos) << run.errors;
        EXPECT_EQ(run.log.find("info: screenshot: wrote"), std::string::npos) << run.log;
    }
    EXPECT_TRUE(std::filesystem::is_directory(mDir.PathOf("folder.png")));
}

// The sound the game plays is mixed on SDL's audio thread: its disk driver writes what the
// callback mixed to a file, as 32-bit float stereo.
TEST_F(WindowTest, TheAudioThreadMixesTheGamesSound) {
    const std::string mixed = mDir.PathOf("mixed.raw");
    const RunOutput run =
        Robotruck("--scenario " ROBOTRUCK_CONTENT "/demo/play.json --seconds 10" + Data(), false,
                  "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + mixed);
    ASSERT_EQ(run.code, 0) << run.log << run.errors;
    EXPECT_NE(run.log.find("info: audio: playing through the sound device"), std::string::npos)
        << run.log;
    const std::string bytes = TempDir::Read(mixed);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    ASSERT_GT(samples.size(), 48000u) << "the callback mixed less than a quarter second";
    const auto loud =
        std::count_if(samples.begin(), samples.end(), [](float v) { return std::fabs(v) > 1e-3f; });
    EXPECT_GT(loud, 4800) << "the mix is silent";
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(),
                            [](float v) { return std::isfinite(v) && std::fabs(v) <= 1; }));
}

// Level 2's fight (music, engines, shots, explosions at once) leaves the mixer under full
// scale: its limiter holds every sample below 1, and the sound is not merely turned down.
TEST_F(WindowTest, ALoudLevelIsMixedWithoutASampleAtFullScale) {
    const std::string mixed = mDir.PathOf("level2.raw");
    const RunOutput run = Robotruck("--scene GamePlay --level 2 --seconds 12 --scenario " +
                                        std::string(ROBOTRUCK_CONTENT) +
                                        "/../tests/scenario/levels/level2.json" + Data(),
                                    false, "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + mixed);
    ASSERT_EQ(run.code, 0) << run.log << run.errors;
    const std::string bytes = TempDir::Read(mixed);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    ASSERT_GT(samples.size(), 4u * 48000) << "the callback mixed less than two seconds";
    float peak = 0;
    for (float v : samples) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.5f) << "the fight is heard";
}

// The window's run in the parts the browser's frame callback plays: each call of Frame is one
// frame, and the call that finds the run over ends it, as the whole run in one loop does.
TEST_F(WindowTest, ARunPlaysOneFrameACallAndEndsWhereverItEnds) {
    setenv("DISPLAY", XServer::display.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ROBOTRUCK_CONTENT", ROBOTRUCK_CONTENT, 1);
    const std::string missing =
        mDir.Write("missing.json", R"([{"at": 0.1, "step": "click", "path": "Nowhere/Button"}])");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int frames;  // calls of Frame that played one
        int code;
        std::string ended;  // the run's line before the summary; empty: it ends on an error
    };
    const std::vector<Case> cases = {
        {"bound",
         {"--frames", "5", "--screenshot", Shot("bound.png")},
         5,
         0,
         "window run ended after 5 frames (0.250 s)"},
        {"quit by the scene",
         {"--seconds", "3"},
         36,
         0,
         "window run ended after 36 frames (1.800 s): quit"},
        {"failing step", {"--scenario", missing}, 2, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"robotruck",        "--scene", "Demo",
                                         "--frame-time",     "0.05",    "--data-dir",
                                         mDir.PathOf("data")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        engine::CaptureSink log;
        engine::ScopedLogSink attach(log);
        int code = -1;
        std::unique_ptr<app::Program> program = app::Program::Start(
            static_cast<int>(argv.size()), argv.data(), app::GameScenarioHooks(), code);
        ASSERT_TRUE(program) << code;
        EXPECT_TRUE(program->Windowed());
        int frames = 0;
        while (program->Frame()) ++frames;
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(program->Finish(), c.code);
        program.reset();
        const std::vector<std::string> infos = log.Texts(engine::LogLevel::Info);
        ASSERT_GE(infos.size(), 2u);
        EXPECT_EQ(infos.back().rfind("summary: scene \"Demo\"", 0), 0u) << infos.back();
        if (c.ended.empty())
            EXPECT_EQ(
                log.Texts(engine::LogLevel::Error),
                std::vector<std::string>{missing + ": step 1 (\"click\" at 0.100 s): no button at "
                                                   "\"Nowhere/Button\""});
        else
            EXPECT_EQ(infos[infos.size() - 2], c.ended);
    }
    EXPECT_EQ(Load(Shot("bound.png")).width, 1280);
}

TEST_F(WindowTest, DemoSceneIsDrawn) {
    const RunOutput run =
        Robotruck("--scene Demo --frame-time 0.05 --screenshot " + Shot("demo.png") + Data());
    ASSERT_EQ(run.code, 0) << run.log << run.errors;
    const Picture p = Load(Shot("demo.png"));
    ASSERT_EQ(p.width, 1280) << run.log;
    ExpectSkyAboveGround(p);
}

}  // namespace
