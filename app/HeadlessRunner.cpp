/*
 * Drives the engine frame by frame without a window, measuring simulated time from the moment the
 * run starts. The stop tests come before the scenario and the step, so a limit of 0 frames runs
 * none.
 */
#include "app/HeadlessRunner.h"

#include <cstdio>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace app {

RunResult RunHeadless(engine::Engine& engine, const RunOptions& options, ScenarioPlayer* scenario) {
    using engine::Time;
    RunResult result;
    const double start = Time::UnscaledNow();
    const auto elapsed = [&] { return Time::UnscaledNow() - start; };
    const bool bounded = options.frames || options.seconds;
    while (true) {
        if (engine::Application::QuitRequested()) {
            result.quit = true;
            break;
        }
        if (options.frames && result.frames >= *options.frames) break;
        // A tolerance so that frame times summed in floating point stop on the right frame.
        if (options.seconds && elapsed() >= *options.seconds - 1e-6) break;
        // Applies only when neither frames nor seconds was given; a run with its own limit may go
        // past safetySeconds.
        if (!bounded && elapsed() >= options.safetySeconds - 1e-6) {
            result.safetyStop = true;
            char text[96];
            std::snprintf(text, sizeof text, "headless run stopped at the safety bound of %.0f s",
                          options.safetySeconds);
            engine::Log::Warning(text);
            break;
        }
        // A failing step ends the run before its frame is stepped or counted, so result.frames
        // holds completed frames.
        if (scenario && !scenario->ApplyDue(elapsed())) {
            result.error = scenario->Error();
            break;
        }
        engine.Step(options.frameTime);
        ++result.frames;
        if (options.afterFrame) options.afterFrame();
    }
    result.seconds = elapsed();
    return result;
}

}  // namespace app
