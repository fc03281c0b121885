#include "app/RunRecorder.h"

#include <algorithm>

#include "app/window/InputMapping.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/DataFiles.h"
#include "engine/input/TouchInput.h"

namespace app {

void RunRecorder::Add(engine::Json step, double now) {
    // A scenario step due a hair after a frame's start is applied before that frame; a window
    // step of the same frame comes after it and must not sort before it on replay.
    mLast = std::max(mLast, now);
    step["at"] = mLast;
    mSteps.push_back(std::move(step));
}

void RunRecorder::Applied(const ScenarioStep& step) {
    // The step's own time keeps the replay's log lines the same as the recorded run's.
    const double at = std::max(step.at, mLast);
    mLast = at;
    mSteps.push_back(StepJson(step, at));
}

void RunRecorder::Clicked(const engine::SceneObject& button, double now) {
    const std::string path = button.Path();
    if (button.GetScene().Find(path) != &button)
        engine::Log::Warning("record: the button \"" + path +
                             "\" shares its path with another object; the replay presses that one");
    Add({{"at", now}, {"step", "click"}, {"path", path}}, now);
}

void RunRecorder::ClosedAdvertisement(double now) {
    Add({{"at", now}, {"step", "close-ad"}}, now);
}

void RunRecorder::BeforeInput() {
    mAxes.clear();
    mButtons.clear();
    for (const auto& [name, value] : engine::TouchInput::RequestedAxes()) mAxes[name] = value;
    for (const auto& [name, request] : engine::TouchInput::RequestedButtons())
        mButtons[name] = request;
    mKeys = HeldKeyNames();
}

void RunRecorder::AfterInput(double now) {
    for (const auto& [name, value] : engine::TouchInput::RequestedAxes()) {
        const auto it = mAxes.find(name);
        if ((it == mAxes.end() ? 0.0f : it->second) != value)
            Add({{"at", now}, {"step", "axis"}, {"name", name}, {"value", value}}, now);
    }
    for (const auto& [name, after] : engine::TouchInput::RequestedButtons()) {
        const auto it = mButtons.find(name);
        const engine::TouchInput::ButtonRequest before =
            it == mButtons.end() ? engine::TouchInput::ButtonRequest{} : it->second;
        if (before.held != after.held)
            Add({{"at", now}, {"step", after.held ? "hold" : "release"}, {"button", name}}, now);
        else if (!after.held && after.pressedSince && !before.pressedSince)
            // Pressed and let go within the frame: the sampling plays it as a tap.
            Add({{"at", now}, {"step", "press"}, {"button", name}}, now);
    }
    const std::vector<std::string> keys = HeldKeyNames();
    for (const std::string& k : keys)
        if (std::find(mKeys.begin(), mKeys.end(), k) == mKeys.end())
            Add({{"at", now}, {"step", "key"}, {"key", k}}, now);
    for (const std::string& k : mKeys)
        if (std::find(keys.begin(), keys.end(), k) == keys.end())
            Add({{"at", now}, {"step", "key"}, {"key", k}, {"held", false}}, now);
}

bool RunRecorder::Write(std::uint64_t seed, double frameTime, int frames,
                        std::string& error) const {
    engine::Json run = engine::Json::object();
    run["seed"] = seed;
    run["frameTime"] = frameTime;
    run["frames"] = frames;
    std::string text = "{\n  \"seed\": " + run["seed"].dump() +
                       ",\n  \"frameTime\": " + run["frameTime"].dump() +
                       ",\n  \"frames\": " + run["frames"].dump() + ",\n  \"steps\": [";
    // One step a line: a recording stays readable and diffs well.
    for (std::size_t i = 0; i < mSteps.size(); ++i)
        text += std::string(i ? "," : "") + "\n    " + mSteps[i].dump();
    text += mSteps.empty() ? "]\n}\n" : "\n  ]\n}\n";
    auto written = engine::WriteFileAtomic(mPath, text);
    if (!written) {
        error = "record: " + written.Error();
        return false;
    }
    return true;
}

}  // namespace app
