#include "app/Program.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/CommandLine.h"
#include "app/ConsoleLog.h"
#include "app/CrashHandler.h"
#include "app/HeadlessRunner.h"
#include "app/RunRecorder.h"
#include "app/RunSummary.h"
#include "app/window/GameWindow.h"
#include "engine/ads/Advertising.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"
#include "engine/data/PersistentStore.h"
#include "engine/data/SceneManager.h"
#include "engine/input/TouchInput.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/Widgets.h"
#include "game/framework/DeveloperPanel.h"
#include "game/framework/GameManager.h"
#include "game/framework/Orvan_GameController.h"
#include "game/framework/SaveData.h"

namespace app {

namespace {
namespace fs = std::filesystem;
using engine::Log;

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string BuildListText() {
    std::string names;
    for (const std::string& n : engine::SceneManager::BuildList())
        names += (names.empty() ? "" : ", ") + n;
    return names.empty() ? "it is empty" : "it holds " + names;
}

engine::Result<std::unique_ptr<engine::Scene>> ReadStartScene(const CommandLine& o) {
    using engine::SceneManager;
    if (!o.sceneFile.empty()) return SceneManager::ReadSceneFile(o.sceneFile);
    int index = 0;
    if (!o.scene.empty()) {
        index = SceneManager::BuildIndexOf(o.scene);
        if (index < 0)
            return engine::Result<std::unique_ptr<engine::Scene>>::Failure(
                "scene " + Quoted(o.scene) + " is not in the build list (" + BuildListText() + ")");
    }
    return SceneManager::ReadBuildScene(index);
}

// The default follows the XDG base directories: a relative XDG_DATA_HOME is to be ignored, and
// without HOME there is no sensible place (the current folder would scatter saves).
engine::Result<std::string> DefaultDataDirectory() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute())
        return (fs::path(xdg) / "robotruck").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "robotruck").string();
    return engine::Result<std::string>::Failure(
        "no data directory: HOME is not set and XDG_DATA_HOME is not an absolute path; "
        "give one with --data-dir");
}

// The directory, absolute (the log then names full paths) and proven writable by making a
// file in it, so that a run that could never save says so before it plays.
engine::Result<std::string> PrepareDataDirectory(const std::string& option) {
    using R = engine::Result<std::string>;
    std::string dir = option;
    if (dir.empty()) {
        auto fallback = DefaultDataDirectory();
        if (!fallback) return fallback;
        dir = fallback.Value();
    }
    std::error_code ec;
    fs::path path = fs::absolute(dir, ec).lexically_normal();
    if (ec) return R::Failure("the data directory " + dir + " cannot be used: " + ec.message());
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();  // "d/"
    const std::string where = path.string();
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path))
        return R::Failure("the data directory " + where +
                          " cannot be created: " + (ec ? ec.message() : "it is not a directory"));
    std::string probe = (path / ".write-test-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return R::Failure("the data directory " + where +
                          " cannot be written: " + std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
    return where;
}

Orvan_GameController* FindController(const engine::Scene& scene) {
    return scene.FindComponent<Orvan_GameController>(true);
}

// A level or character named on the command line must exist in the start scene; a scene
// without a gameplay controller has no use for them, which is worth a warning only.
bool CheckSessionChoices(const CommandLine& o, const engine::Scene& scene) {
    const Orvan_GameController* c = FindController(scene);
    const std::string name = Quoted(scene.Name());
    if (!c) {
        if (o.level)
            Log::Warning("--level " + std::to_string(*o.level) + ": scene " + name +
                         " has no gameplay controller; the level is only kept for later scenes");
        if (o.player)
            Log::Warning("--player " + std::to_string(*o.player) + ": scene " + name +
                         " has no gameplay controller; the character is only kept for later "
                         "scenes");
        return true;
    }
    bool ok = true;
    const auto range = [](std::size_t count, int first, const char* what) {
        if (count == 0) return std::string("defines no ") + what;
        return std::string("defines ") + what + " " + std::to_string(first) + " to " +
               std::to_string(static_cast<int>(count) - 1 + first);
    };
    if (o.level && (*o.level < 1 || static_cast<std::size_t>(*o.level) > c->Levels.size())) {
        Log::Error("--level " + std::to_string(*o.level) + ": scene " + name + " " +
                   range(c->Levels.size(), 1, "levels"));
        ok = false;
    }
    if (o.player && (*o.player < 0 || static_cast<std::size_t>(*o.player) >= c->Players.size())) {
        Log::Error("--player " + std::to_string(*o.player) + ": scene " + name + " " +
                   range(c->Players.size(), 0, "characters"));
        ok = false;
    }
    return ok;
}

// --player does what the player selection's Play does: the character is stored and the
// session marked as chosen, so the gameplay controller places it instead of the level's own.
void ApplySessionChoices(const CommandLine& o) {
    Orvan::GameManager& gm = Orvan::GameManager::Instance();
    if (o.level) gm.CurrentLevel = *o.level;
    if (o.player) {
        engine::PersistentStore::SetInt("ActivePlayerNo", *o.player);
        gm.CurrentPlayer = *o.player;
        gm.SessionStatus = 1;
    }
}

std::string Describe(const RunResult& r, bool windowed) {
    char text[128];
    std::snprintf(text, sizeof text, "%s run ended after %d frames (%.3f s)%s",
                  windowed ? "window" : "headless", r.frames, r.seconds, r.quit ? ": quit" : "");
    return text;
}

std::string Summary(engine::Engine& engine) {
    const engine::Scene& scene = engine.ActiveScene();
    std::string text = "summary: scene " + Quoted(scene.Name());
    if (const Orvan_GameController* c = FindController(scene))
        text += ", level " + std::to_string(c->currentLevel) + ", character " +
                std::to_string(c->currentPlayer) + ": " + LevelOutcome(*c);
    else
        text += ": no level running";
    char time[64];
    std::snprintf(time, sizeof time, "; game time %.3f s", engine::Time::Now());
    text += time;
    if (SaveData::Instance)
        text += "; saved level " + std::to_string(SaveData::Instance->Level) + ", " +
                std::to_string(SaveData::Instance->Coins) + " coins";
    else
        text += "; no saved progress loaded";
    return text;
}
}  // namespace

ScenarioHooks GameScenarioHooks() {
    ScenarioHooks hooks;
    hooks.setAxis = [](const std::string& axis, float value) {
        engine::Input::SetAxis(axis, value);
    };
    hooks.pressButton = [](const std::string& button) { engine::Input::TapButton(button); };
    hooks.holdButton = [](const std::string& button, bool held) {
        engine::Input::SetButtonHeld(button, held);
    };
    // Without a window the user interface is laid out on the reference screen.
    hooks.clickButton = [](const std::string& path) {
        return engine::ClickButtonAt(path, engine::kReferenceScreen);
    };
    hooks.closeAdvertisement = [] {
        if (engine::LocalAdvertising* ads = engine::LocalAdvertising::Current())
            ads->CloseFullScreen();
    };
    hooks.axes = engine::TouchInput::DeclaredAxes();
    hooks.buttons = engine::TouchInput::DeclaredButtons();
    return hooks;
}

// Declared in the order the run builds them, so that they go in the reverse order: the window
// before the engine, the log's sinks last.
struct Program::State {
    CommandLine options;
    std::optional<ConsoleLog> console;
    std::optional<engine::ScopedLogSink> attachConsole;
    std::unique_ptr<engine::FileSink> file;
    std::optional<engine::ScopedLogSink> attachFile;
    std::optional<CrashReportFile> crashReport;
    std::optional<engine::Engine> engine;
    std::unique_ptr<GameWindow> window;
    std::optional<ScenarioPlayer> scenario;
    std::optional<RunRecorder> recorder;
    RunOptions run;
    RunSummary levels;
    std::optional<engine::ScopedLogSink> attachLevels;
    RunResult headless;  // a headless run's result, once played
};

Program::Program(std::unique_ptr<State> state) : mState(std::move(state)) {}
Program::~Program() = default;

std::unique_ptr<Program> Program::Start(int argc, const char* const* argv,
                                        const ScenarioHooks& hooks, int& exitCode) {
    InstallCrashHandler();
    auto state = std::make_unique<State>();
    State& s = *state;
    CommandLine& options = s.options;
    exitCode = kExitFailure;
    auto parser = MakeCommandLineParser(options);
    try {
        parser->parse(argc, argv);
    } catch (const CLI::Success& e) {
        exitCode = parser->exit(e);  // --help, --version
        return nullptr;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "robotruck: %s\nRun robotruck --help for the options.\n",
                     engine::EscapeControls(UsageMessage(e)).c_str());
        exitCode = kExitUsage;
        return nullptr;
    }
    if (!options.crash.empty() && !options.developer) {
        std::fprintf(stderr, "robotruck: --crash is for developers: it needs --developer\n");
        exitCode = kExitUsage;
        return nullptr;
    }

    // As with any command-line tool, what goes wrong goes to standard error and the rest of the
    // log to standard output: a run piped into a file or a filter still shows its problems, and
    // none is shown twice. --log-file keeps the whole log in one file.
    s.console.emplace(stdout, stderr, options.logLevel);
    s.attachConsole.emplace(*s.console);
    if (!options.logFile.empty()) {
        s.file = std::make_unique<engine::FileSink>(options.logFile);
        if (!s.file->IsOpen()) {
            // Like a data directory that cannot be written: the run could not keep its log.
            std::fprintf(stderr, "robotruck: cannot open the log file %s: %s\n",
                         engine::EscapeControls(options.logFile).c_str(),
                         s.file->OpenError().c_str());
            return nullptr;
        }
        s.attachFile.emplace(*s.file);
    }
    // A crash's report lands after the log's last line, in the same file.
    if (s.file) s.crashReport.emplace(options.logFile);

    // The engine comes first: every setting below lands in the state it makes fresh, so a run
    // starts with a fresh session, as the game would on a device.
    engine::Engine& engine = s.engine.emplace();
    engine::Application::SetPlatform(options.platform == "android" ? engine::Platform::Android
                                                                   : engine::Platform::Desktop);
    if (!engine::Content::Found()) {
        Log::Error(engine::Content::NotFoundMessage());
        return nullptr;
    }
    auto dataDir = PrepareDataDirectory(options.dataDir);
    if (!dataDir) {
        // Headless there is nobody to play on without saving for; the run stops here.
        Log::Error(dataDir.Error());
        return nullptr;
    }
    engine::DataFiles::SetDirectory(dataDir.Value());
    if (options.noAds) engine::AdvertisingService::SetInstance(nullptr);
    if (!options.headless) {
        std::string whyNot;
        s.window = GameWindow::Open({.width = options.windowWidth,
                                     .height = options.windowHeight,
                                     .screenshot = options.screenshot},
                                    whyNot);
        if (!s.window) Log::Info("robotruck: " + whyNot + ", running headless");
    }
    GameWindow* window = s.window.get();
    if (!window && !options.screenshot.empty())
        Log::Warning("robotruck: no window, so no screenshot is written");
    // The automation buttons are a developer's; a player, and the demo, never see them.
    DeveloperPanel::SetEnabled(options.developer);
    std::optional<ScenarioPlayer>& scenario = s.scenario;
    if (!options.scenario.empty()) {
        auto loaded = ScenarioPlayer::Load(options.scenario, window ? window->Hooks(hooks) : hooks);
        if (!loaded) {
            Log::Error(loaded.Error());
            return nullptr;
        }
        scenario.emplace(std::move(loaded.Value()));
    }
    // A recorded run replays with what it was recorded with, unless the command line says
    // otherwise (which is worth a warning: the replay then plays another run).
    std::optional<std::uint64_t> seed = options.seed;
    if (scenario && scenario->Seed()) {
        if (seed && *seed != *scenario->Seed())
            Log::Warning("--seed " + std::to_string(*seed) +
                         ": the scenario was recorded with seed " +
                         std::to_string(*scenario->Seed()) + ", so it will not replay exactly");
        if (!seed) seed = scenario->Seed();
    }
    if (scenario && scenario->FrameTime()) {
        if (options.frameTimeGiven &&
            static_cast<float>(options.frameTime) != static_cast<float>(*scenario->FrameTime()))
            Log::Warning("--frame-time: the scenario was recorded with frames of " +
                         engine::Json(*scenario->FrameTime()).dump() +
                         " s, so it will not replay exactly");
        if (!options.frameTimeGiven) options.frameTime = *scenario->FrameTime();
    }
    engine::Random::SetSeed(seed.value_or(engine::Random::kDefaultSeed));
    Log::Info("Random seed: " + std::to_string(engine::Random::Seed()));
    // Outputs that could not be written at the end are refused before the run plays.
    if (!options.record.empty()) {
        if (const engine::Status usable = engine::CheckReplaceable(options.record); !usable) {
            Log::Error("record: " + usable.Error());
            return nullptr;
        }
    }
    if (window && !options.screenshot.empty()) {
        if (const engine::Status usable = engine::CheckReplaceable(options.screenshot); !usable) {
            Log::Error("screenshot: " + usable.Error());
            return nullptr;
        }
    }
    std::optional<RunRecorder>& recorder = s.recorder;
    if (!options.record.empty()) {
        recorder.emplace(options.record);
        if (scenario)
            scenario->OnApplied([&recorder](const ScenarioStep& step) { recorder->Applied(step); });
    }

    auto scene = ReadStartScene(options);
    if (!scene) {
        Log::Error(scene.Error());
        return nullptr;
    }
    if (!CheckSessionChoices(options, *scene.Value())) return nullptr;
    // Set before the first scene starts, so that a gameplay scene starts that level directly.
    ApplySessionChoices(options);
    engine.SetActiveScene(std::move(scene.Value()));

    if (!options.crash.empty()) {
        Log::Info("robotruck: crashing on purpose (" + options.crash + ")");
        CrashOnPurpose(options.crash == "abort"      ? CrashKind::Abort
                       : options.crash == "segfault" ? CrashKind::Segfault
                                                     : CrashKind::DoubleFree);
    }

    RunOptions& run = s.run;
    run.frames = options.frames;
    run.seconds = options.seconds;
    // A recorded run ends where it was recorded to end, unless told otherwise.
    if (!run.frames && !run.seconds && scenario && scenario->Frames())
        run.frames = scenario->Frames();
    run.frameTime = static_cast<float>(options.frameTime);
    s.attachLevels.emplace(s.levels);
    run.afterFrame = [&levels = s.levels, &engine] { levels.AfterFrame(engine); };
    if (window)
        window->Start(engine, run, scenario ? &*scenario : nullptr,
                      recorder ? &*recorder : nullptr);
    exitCode = kExitOk;
    return std::unique_ptr<Program>(new Program(std::move(state)));
}

bool Program::Windowed() const {
    return mState->window != nullptr;
}

bool Program::Frame() {
    State& s = *mState;
    if (s.window) return s.window->Frame();
    // Headless nothing waits between frames: the whole run is this one call.
    s.headless = RunHeadless(*s.engine, s.run, s.scenario ? &*s.scenario : nullptr);
    return false;
}

int Program::Finish() {
    State& s = *mState;
    engine::Engine& engine = *s.engine;
    std::optional<ScenarioPlayer>& scenario = s.scenario;
    const RunResult result = s.window ? s.window->Finish() : s.headless;
    // A run that could not write what it was asked to write, or press what it was asked to
    // press, did not do what was asked.
    bool didAllAsked = !result.screenshotFailed;
    if (RunRecorder* recorder = s.recorder ? &*s.recorder : nullptr) {
        // Not a line of the engine log: a replay's log is then the recorded run's, line for line.
        std::string error;
        if (recorder->Write(engine::Random::Seed(), s.run.frameTime, result.frames, error)) {
            std::fprintf(stderr, "robotruck: recorded %zu steps and %d frames to %s\n",
                         recorder->StepCount(), result.frames,
                         engine::EscapeControls(recorder->Path()).c_str());
        } else {
            Log::Error(error);
            didAllAsked = false;
        }
    }
    if (!result.error.empty()) {
        Log::Error(result.error);
        Log::Info(Summary(engine));
        return kExitFailure;
    }
    if (scenario) scenario->ReportUnapplied(result.seconds);
    // The levels first: the run's own two lines stay the last ones, as they always were.
    for (const std::string& line : s.levels.Lines(result.seconds)) Log::Info(line);
    Log::Info(Describe(result, s.window != nullptr));
    Log::Info(Summary(engine));
    if (s.file && s.file->WriteFailed()) didAllAsked = false;
    // Each refused click said why as it happened; the run did not do all it was asked.
    if (scenario && scenario->RefusedClicks() > 0) didAllAsked = false;
    return didAllAsked ? kExitOk : kExitFailure;
}

int Program::PlayToTheEnd() {
    while (Frame()) {
    }
    return Finish();
}

int RunProgram(int argc, const char* const* argv, const ScenarioHooks& hooks) {
    int exitCode = kExitOk;
    const std::unique_ptr<Program> program = Program::Start(argc, argv, hooks, exitCode);
    return program ? program->PlayToTheEnd() : exitCode;
}

}  // namespace app
