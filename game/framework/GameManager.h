#pragma once

#include <cstdint>
#include <string>

namespace Orvan {

class GameManager;

/// The run-time state shared by every scene of one run of the application, and the entry points
/// through which gameplay reports a completed task or a lost level. Never saved.
class GameManager {
public:
    /// The one instance, made on first access with every field zero, false or empty; kept in the
    /// engine's context until the application (its engine) ends.
    static GameManager& Instance();

    bool Initialized = false;  ///< the saved progress has been loaded in this run
    std::int32_t CurrentLevel = 0;  ///< level being played or about to be, counted from 1
    std::int32_t CurrentPlayer = 0;  ///< chosen character index (0 to 2)
    std::string GameStatus;  ///< "Loose" once the running level is lost, else empty
    std::int32_t Objectives = 0;  ///< objectives still open in the running level, never below 0
    std::int32_t SessionStatus = 0;  ///< 1 once a level was started from a selection screen
    bool SessionAd = false;  ///< set after a rewarded video: no interstitials or banners

    /// One objective of the running level is done; the gameplay controller checks the level.
    void TaskComplete();
    /// The running level is lost for reason `reasonIndex`; reported once per level.
    void GameLoose(std::int32_t reasonIndex);
    /// Makes character `index` the active one through the gameplay controller.
    void SwitchPlayer(std::int32_t index, bool active);
    /// Stops the gameplay controller's level timer from counting.
    void PauseTimer();
    /// Lets the level timer count again.
    void ResumeTimer();
    /// Does nothing; kept for callers that expect it.
    void UpdateInventory() {}
};

/// The shared first-run step of every scene controller: a fresh saved-progress record becomes
/// the current one, the progress is loaded and the session marked initialised.
void InitializeGame();

}  // namespace Orvan
