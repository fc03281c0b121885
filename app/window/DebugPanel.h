#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/SceneRenderer.h"

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace app {

/// The in-window debug panel (F1): frame timings from the profiler, the engine log with a level
/// filter, the scene tree with an inspector of every component's registered fields, the time
/// scale and pause / step one frame.
class DebugPanel {
public:
    /// Starts keeping the log (the last lines) while the panel exists.
    DebugPanel();
    DebugPanel(const DebugPanel&) = delete;
    DebugPanel& operator=(const DebugPanel&) = delete;

    /// Shows or hides the panel.
    void Toggle() { mShown = !mShown; }
    /// Whether it is shown.
    bool Shown() const { return mShown; }
    /// How many frames the game should step now: 1 normally, 0 while paused, 1 once after a step
    /// was asked for.
    int FramesToStep();
    /// Draws the panel inside the current ImGui frame.
    void Draw(engine::Engine& engine, const engine::render::FrameStats& stats);

private:
    class Keeper final : public engine::LogSink {
    public:
        void Write(const engine::LogEntry& entry) override;
        std::deque<engine::LogEntry> lines;
    };

    void DrawTree(engine::SceneObject& object);
    void DrawInspector(engine::SceneObject& object);

    Keeper mKeeper;
    engine::ScopedLogSink mAttach{mKeeper};
    bool mShown = false;
    bool mPaused = false;
    bool mStepOnce = false;
    int mLevelFilter = 0;  // 0 every line, 1 warnings and errors, 2 errors
    std::uint64_t mSelected = 0;  // the selected object's sequence number; 0 for none
    std::string mEditing;  // "<component index>/<field>" being edited
    char mBuffer[512] = {};
    std::string mEditError;
};

}  // namespace app
