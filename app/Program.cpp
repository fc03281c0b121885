#include "app/Program.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/CommandLine.h"
#include "app/HeadlessRunner.h"
#include "engine/core/Application.h"
#include "engine/core/DataFiles.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/kits/Advertising.h"
#include "game/framework/GameManager.h"

namespace app {

namespace {
using engine::Log;

engine::Result<std::unique_ptr<engine::Scene>> ReadStartScene(const CommandLine& o) {
    using engine::SceneManager;
    if (!o.sceneFile.empty()) return SceneManager::ReadSceneFile(o.sceneFile);
    int index = 0;
    if (!o.scene.empty()) {
        index = SceneManager::BuildIndexOf(o.scene);
        if (index < 0)
            return engine::Result<std::unique_ptr<engine::Scene>>::Failure(
                "scene \"" + o.scene + "\" is not in the build list");
    }
    return SceneManager::ReadBuildScene(index);
}

std::string Describe(const RunResult& r) {
    char text[128];
    std::snprintf(text, sizeof text, "headless run ended after %d frames (%.3f s)%s", r.frames,
                  r.seconds, r.quit ? ": quit" : "");
    return text;
}
}  // namespace

int RunProgram(int argc, const char* const* argv, const ScenarioHooks& hooks) {
    CommandLine options;
    auto parser = MakeCommandLineParser(options);
    try {
        parser->parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return parser->exit(e);
    }

    engine::ConsoleSink console(stdout);
    engine::ScopedLogSink attachConsole(console);
    std::unique_ptr<engine::FileSink> file;
    std::optional<engine::ScopedLogSink> attachFile;
    if (!options.logFile.empty()) {
        file = std::make_unique<engine::FileSink>(options.logFile);
        if (!file->IsOpen()) {
            std::fprintf(stderr, "robotruck: cannot open the log file %s\n",
                         options.logFile.c_str());
            return kExitUsage;
        }
        attachFile.emplace(*file);
    }

    engine::Application::Reset();
    engine::Application::SetPlatform(options.platform == "android" ? engine::Platform::Android
                                                                   : engine::Platform::Desktop);
    if (!options.dataDir.empty()) engine::DataFiles::SetDirectory(options.dataDir);
    if (options.noAds) engine::AdvertisingService::SetInstance(nullptr);
    // Set before the first scene, so that a gameplay scene starts that level directly.
    if (options.level) Orvan::GameManager::Instance().CurrentLevel = *options.level;
    if (options.player) Orvan::GameManager::Instance().CurrentPlayer = *options.player;
    if (!options.headless) Log::Info("robotruck: no window in this build yet, running headless");
    engine::Random::SetSeed(options.seed.value_or(engine::Random::kDefaultSeed));
    Log::Info("Random seed: " + std::to_string(engine::Random::Seed()));

    std::optional<ScenarioPlayer> scenario;
    if (!options.scenario.empty()) {
        auto loaded = ScenarioPlayer::Load(options.scenario, hooks);
        if (!loaded) {
            Log::Error(loaded.Error());
            return kExitFailure;
        }
        scenario.emplace(std::move(loaded.Value()));
    }

    engine::Engine engine;
    auto scene = ReadStartScene(options);
    if (!scene) {
        Log::Error(scene.Error());
        return kExitFailure;
    }
    engine.SetActiveScene(std::move(scene.Value()));

    RunOptions run;
    run.frames = options.frames;
    run.seconds = options.seconds;
    run.frameTime = static_cast<float>(options.frameTime);
    const RunResult result = RunHeadless(engine, run, scenario ? &*scenario : nullptr);
    if (!result.error.empty()) {
        Log::Error(result.error);
        return kExitFailure;
    }
    Log::Info(Describe(result));
    return kExitOk;
}

}  // namespace app
