#pragma once

#include "app/ScenarioPlayer.h"

namespace app {

/// Exit codes of the program.
enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

/// The whole `robotruck` program: parses the command line, sets up the log, the data
/// directory and the platform, starts the scene and runs it. The scenario steps that drive
/// input packages go through `hooks`. Returns the exit code.
int RunProgram(int argc, const char* const* argv, const ScenarioHooks& hooks);

/// The hooks the game's scenarios play through: the touch input's axes and buttons, the
/// user interface's buttons by object path, and the control names declared to the touch input.
ScenarioHooks GameScenarioHooks();

}  // namespace app
