#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/HeadlessRunner.h"
#include "app/ScenarioPlayer.h"

namespace engine {
class Engine;
}

namespace app {

class RunRecorder;

/// Whether the desktop's opener may be handed an address: web addresses (http, https) only, so
/// that content cannot make the desktop open local files or other programs' schemes.
bool OpensOnDesktop(std::string_view url);

/// How the desktop window starts.
struct WindowSettings {
    int width = 1280;  ///< pixels
    int height = 720;  ///< pixels
    std::string screenshot;  ///< PNG written from the last frame at the end of a run; empty: none
};

/// The desktop front end: an SDL2 window with an OpenGL 3.3 context, the 3D view, the game's UI,
/// keyboard, mouse, touch and game-controller input, advertising placeholders and the debug
/// panel (F1). One exists at a time.
class GameWindow {
public:
    /// Opens the window, or returns null with the reason in `whyNot` (no display, no GL 3.3).
    static std::unique_ptr<GameWindow> Open(const WindowSettings& settings, std::string& whyNot);
    /// Closes the audio device, ImGui and the window.
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    /// The scenario hooks for a window run: clicks become mouse presses at the button's place on
    /// screen, so they go through the same routing as a player's; the other steps are `base`'s.
    ScenarioHooks Hooks(ScenarioHooks base);

    /// Starts a run that goes until the window closes, the program quits or a bound is reached.
    /// With a bound, a scenario or a recording the game steps on `options.frameTime` exactly as
    /// headless; otherwise on the wall clock, paced by the target frame rate and vertical sync
    /// settings. A `recorder` gets every step the scenario applies and the window's own input.
    /// `engine`, `scenario` and `recorder` must outlive the run.
    void Start(engine::Engine& engine, const RunOptions& options, ScenarioPlayer* scenario,
               RunRecorder* recorder = nullptr);
    /// Plays one frame of the started run: the scenario's due steps, the window's events, a step
    /// and the picture; natively it then waits for the frame's time. False, with nothing played,
    /// once the run has ended.
    bool Frame();
    /// Ends the run once `Frame` returned false; writes the screenshot asked for.
    RunResult Finish();

    struct State;

private:
    explicit GameWindow(std::unique_ptr<State> state);
    std::unique_ptr<State> mState;
};

}  // namespace app
