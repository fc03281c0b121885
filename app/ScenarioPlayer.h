#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Result.h"
#include "engine/ui/UiInput.h"

namespace app {

/// Where the steps that drive input packages go; the program wires them to the touch
/// controls and the user interface. A scenario that uses a step whose hook is empty is refused.
struct ScenarioHooks {
    /// Sets a touch axis to a value (-1..1).
    std::function<void(const std::string& axis, float value)> setAxis;
    /// Taps a touch button (down one frame, up the next).
    std::function<void(const std::string& button)> pressButton;
    /// Holds or releases a touch button.
    std::function<void(const std::string& button, bool held)> holdButton;
    /// Taps the UI button at an object path where it is drawn (engine::ClickButtonAt): pressed,
    /// refused (covered, not drawn, not pressable: one error line, play goes on) or no button.
    std::function<engine::ClickResult(const std::string& path)> clickButton;
    /// Closes a full-screen advertisement, as the player's close button does (none open: nothing).
    std::function<void()> closeAdvertisement;
    /// The touch axes and buttons there are; a step naming another one is refused. The touch
    /// package answers any name (an unknown one reads 0), so a misspelt name would do nothing.
    std::vector<std::string> axes;
    std::vector<std::string> buttons;
};

/// One timed step of a scenario.
struct ScenarioStep {
    double at = 0;  ///< seconds of unscaled time since the run began
    std::string kind;  ///< "axis", "press", "hold", "release", "key", "click", "close-ad", "call"
    std::string name;  ///< axis, button, key or object path
    float value = 0;  ///< axis value
    bool held = true;  ///< for "key"
    std::string operation;  ///< for "call"
    engine::Json argument;  ///< for "call": null for none, else an integer, number, text or bool
    std::size_t index = 0;  ///< position in the file, for messages
};

/// Plays a scenario: a JSON list of timed steps `{"at": seconds, "step": kind, ...}`:
/// "axis" (name, value), "press"/"hold"/"release" (button), "key" (key, held = true),
/// "click" (path), "close-ad", "call" (path, operation, value optional). Axis, button and key names
/// must be ones there are. A recorded run is the object `{"seed": n, "frameTime": s, "frames": n,
/// "steps": [...]}`, every member but "steps" optional: the run it replays.
class ScenarioPlayer {
public:
    /// Called with each step as it is applied (a recording of the run).
    using AppliedHook = std::function<void(const ScenarioStep&)>;

    /// Reads a scenario; unknown step kinds, missing or mistyped members and steps whose hook is
    /// not wired fail with a message naming the file and the step.
    static engine::Result<ScenarioPlayer> Parse(std::string_view text, const std::string& file,
                                                ScenarioHooks hooks);
    static engine::Result<ScenarioPlayer> Load(const std::string& path, ScenarioHooks hooks);

    /// Applies, in time order, every step due at `now` (seconds of unscaled time). Returns false
    /// at the first step that cannot be applied (a bad path, an unknown operation); Error() then
    /// says why and no later step runs.
    bool ApplyDue(double now);
    /// Whether every step has been applied.
    bool Finished() const { return mNext >= mSteps.size(); }
    const std::string& Error() const { return mError; }
    /// Clicks refused so far because their button could not be tapped where it is drawn.
    int RefusedClicks() const { return mRefusedClicks; }
    /// Warns, once the run is over at `end` seconds, about the steps it never reached.
    void ReportUnapplied(double end) const;
    const std::vector<ScenarioStep>& Steps() const { return mSteps; }
    /// The run's random seed, frame time (seconds) and length (frames), when the file gives them.
    const std::optional<std::uint64_t>& Seed() const { return mSeed; }
    const std::optional<double>& FrameTime() const { return mFrameTime; }
    const std::optional<int>& Frames() const { return mFrames; }
    /// Every step applied from now on is passed to `hook` as well.
    void OnApplied(AppliedHook hook) { mApplied = std::move(hook); }

private:
    bool Apply(const ScenarioStep& step);
    bool Fail(const ScenarioStep& step, const std::string& what);

    std::string mFile;
    ScenarioHooks mHooks;
    std::vector<ScenarioStep> mSteps;  // by time, file order among equal times
    std::size_t mNext = 0;
    int mRefusedClicks = 0;
    std::string mError;
    std::optional<std::uint64_t> mSeed;
    std::optional<double> mFrameTime;
    std::optional<int> mFrames;
    AppliedHook mApplied;
};

/// The JSON text of one step, as a scenario file writes it; `at` replaces the step's time.
engine::Json StepJson(const ScenarioStep& step, double at);

}  // namespace app
