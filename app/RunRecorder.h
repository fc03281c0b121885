#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/ScenarioPlayer.h"
#include "engine/core/Input.h"
#include "engine/core/Json.h"

namespace engine {
class SceneObject;
}

namespace app {

/// Records a run's input as a scenario that replays it: the steps a scenario applied, as they
/// were, and the window's own input (touch axes and buttons, keys, button clicks) as the steps
/// that set the same state before the same frame. Written with the seed, the frame time and
/// the number of frames, so the replay needs nothing else but the same start options and data.
class RunRecorder {
public:
    explicit RunRecorder(std::string path) : mPath(std::move(path)) {}

    /// A scenario step, as it was applied.
    void Applied(const ScenarioStep& step);
    /// A button pressed by the window's pointer or keyboard focus before that frame.
    void Clicked(const engine::SceneObject& button, double now);
    /// The player closed a full-screen advertisement before that frame.
    void ClosedAdvertisement(double now);
    /// Takes what the input snapshot was asked for (touch axes and buttons, keys) before the
    /// window's input runs.
    void BeforeInput();
    /// Records what the window's input asked for since BeforeInput, before the frame at `now`.
    void AfterInput(double now);

    /// Writes the recording; false with the reason in `error`.
    bool Write(std::uint64_t seed, double frameTime, int frames, std::string& error) const;
    const std::string& Path() const { return mPath; }
    std::size_t StepCount() const { return mSteps.size(); }

private:
    void Add(engine::Json step, double now);

    std::string mPath;
    std::vector<engine::Json> mSteps;
    double mLast = 0;  // steps stay in time order however they arrive
    engine::InputRequest mBefore;
};

}  // namespace app
