#pragma once

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"

class Orvan_GameController;

namespace engine {
class Engine;
}

namespace app {

/// Follows a run level by level, for the summary at its end: each start of a level of the
/// gameplay scene (a retry or the next level counts again), how it ended, the game time it
/// took and the rewards it reported. It reads the rewards from the log it is attached to.
class RunSummary final : public engine::LogSink {
public:
    struct Level {
        int number = 0;
        int character = 0;
        std::string outcome;  ///< "won", "lost (time ran out)", "still playing", ...
        double started = 0;  ///< game seconds when the level's scene started
        double ended = -1;  ///< game seconds when it was won or lost; -1 while undecided
        std::vector<std::string> rewards;  ///< "50 Coins", as the level reported them
    };

    /// Looks at the active scene after a frame.
    void AfterFrame(engine::Engine& engine);
    void Write(const engine::LogEntry& entry) override;
    const std::vector<Level>& Levels() const { return mLevels; }
    /// One line per level played, then a line of totals; empty when no level was played.
    std::vector<std::string> Lines(double runSeconds) const;

private:
    std::vector<Level> mLevels;
    engine::Ref<Orvan_GameController> mController;  // the level being followed
};

/// How the gameplay controller's level stands: won, lost (and why), still playing.
std::string LevelOutcome(const Orvan_GameController& controller);

}  // namespace app
