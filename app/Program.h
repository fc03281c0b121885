#pragma once

#include <memory>

#include "app/ScenarioPlayer.h"

namespace app {

/// Exit codes of the program.
enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

/// The `robotruck` program in its three parts, so that a caller that must give control back
/// between frames (the browser) can hold it: `Start`, then `Frame` until it returns false, then
/// `Finish`. Everything the run needs lives in the object.
class Program {
public:
    /// Parses the command line, sets up the log, the data directory and the platform, opens the
    /// window and starts the scene. The scenario steps that drive input packages go through
    /// `hooks`. Returns null, with the exit code in `exitCode`, when the program ends before it
    /// runs (help, a usage error, anything it cannot start with).
    static std::unique_ptr<Program> Start(int argc, const char* const* argv,
                                          const ScenarioHooks& hooks, int& exitCode);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    /// Whether the run plays in a window; a headless one plays all its frames in one `Frame`.
    bool Windowed() const;
    /// Plays a frame; false once the run has ended (nothing more is played then).
    bool Frame();
    /// Ends the run once `Frame` returned false: the screenshot, the recording, the run's
    /// summary in the log. Returns the exit code.
    int Finish();
    /// Plays every frame, then finishes. Returns the exit code.
    int PlayToTheEnd();

    struct State;

private:
    explicit Program(std::unique_ptr<State> state);
    std::unique_ptr<State> mState;
};

/// The whole program at once: `Program::Start`, its frames and `Finish`. Returns the exit code.
int RunProgram(int argc, const char* const* argv, const ScenarioHooks& hooks);

/// The hooks the game's scenarios play through: the touch input's axes and buttons, the
/// user interface's buttons by object path, and the control names declared to the touch input.
ScenarioHooks GameScenarioHooks();

}  // namespace app
