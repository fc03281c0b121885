#include "app/RunRecorder.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/DataFiles.h"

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
    // Copied over the last frame's: the maps keep their nodes, so this costs nothing per frame.
    mBefore = engine::Input::Requested();
}

namespace {
template <class Map>
typename Map::mapped_type Before(const Map& map, const std::string& name) {
    const auto it = map.find(name);
    return it == map.end() ? typename Map::mapped_type{} : it->second;
}
}  // namespace

void RunRecorder::AfterInput(double now) {
    const engine::InputRequest& after = engine::Input::Requested();
    for (const auto& [name, value] : after.axes)
        if (Before(mBefore.axes, name) != value)
            Add({{"at", now}, {"step", "axis"}, {"name", name}, {"value", value}}, now);
    // A press let go within the frame plays as a one-frame hold: the same down and up replay it.
    const auto tapped = [](const engine::HoldRequest& before, const engine::HoldRequest& r) {
        return !r.held && r.pressedSince && !before.pressedSince;
    };
    for (const auto& [name, r] : after.buttons) {
        const engine::HoldRequest before = Before(mBefore.buttons, name);
        if (before.held != r.held)
            Add({{"at", now}, {"step", r.held ? "hold" : "release"}, {"button", name}}, now);
        else if (!before.held && tapped(before, r))
            Add({{"at", now}, {"step", "press"}, {"button", name}}, now);
    }
    for (const auto& [name, r] : after.keys) {
        const engine::HoldRequest before = Before(mBefore.keys, name);
        if (before.held == r.held && !(!before.held && tapped(before, r))) continue;
        if (!before.held) Add({{"at", now}, {"step", "key"}, {"key", name}}, now);
        if (!r.held) Add({{"at", now}, {"step", "key"}, {"key", name}, {"held", false}}, now);
    }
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
