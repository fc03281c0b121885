#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/ScenarioPlayer.h"

namespace engine {
class Engine;
}

namespace app {

/// How long a headless run goes and how long its frames are.
struct RunOptions {
    std::optional<int> frames;  ///< stop after this many frames
    std::optional<double> seconds;  ///< stop after this many seconds of simulated time
    float frameTime = 1.0f / 60.0f;  ///< simulated seconds per frame
    /// Without frames or seconds the run goes until the program quits, but not past this many
    /// seconds of simulated time.
    double safetySeconds = 600;
    /// Called after every frame (the run's summary follows the levels with it).
    std::function<void()> afterFrame;
};

/// What a headless run did.
struct RunResult {
    int frames = 0;
    double seconds = 0;  ///< simulated (unscaled) time at the end
    bool quit = false;  ///< ended by Application::Quit or Engine::RequestQuit
    bool safetyStop = false;  ///< ended by the safety bound
    std::string error;  ///< a scenario step that failed; empty when none
    bool screenshotFailed = false;  ///< the screenshot asked for could not be written (logged)
};

/// Steps the engine on a fixed simulated frame time, applying the scenario's due steps before
/// each frame's input sampling, until a bound, a quit or a failing step.
RunResult RunHeadless(engine::Engine& engine, const RunOptions& options,
                      ScenarioPlayer* scenario = nullptr);

}  // namespace app
