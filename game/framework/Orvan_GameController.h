#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/Widgets.h"
#include "game/framework/LevelRecords.h"
#include "game/framework/PlayerTexts.h"
#include "game/framework/Scenes.h"
#include "game/framework/TransformationFlags.h"

/// The controller of the gameplay scene, on the object tagged "GameController": starts the level
/// chosen in the session state, presents its objectives one at a time, runs its timer and ends
/// it in a win or a loss; pause, resume, retry, next level and main menu.
class Orvan_GameController : public engine::Component {
public:
    Scenes PreviousScene = Scenes::SplashScreen;  ///< loaded by MainMenu
    Scenes NextScene = Scenes::SplashScreen;  ///< loaded by NextLevel
    std::vector<Player_Attributes> Players;  ///< position is the character index
    Game_Dialogues Game_Elements;
    SFX_Objects SFX_Elements;
    std::int32_t PlayableLevels = 15;  ///< number of the last playable level
    std::vector<Level_Data> Levels;  ///< level n at position n - 1
    bool ReasonBased = false;  ///< a loss checks its reason index against States
    std::vector<GameOver> States;  ///< loss reasons by reason index
    float GameWinDelay = 0;  ///< seconds of game time between a win and its panel
    float GameLooseDelay = 0;  ///< seconds of game time between a loss and its panel
    std::int32_t SequenceID = 0;  ///< advertisement sequence at pause and level end
    engine::Ref<engine::PanelGroup> Orvan_Canvas;  ///< the game's own interface ("Orvan")
    engine::Ref<engine::PanelGroup> Tarvo_Canvas;  ///< the car's driving controls ("Tarvo")
    engine::Ref<engine::SceneObject> PlayerMain;  ///< root of the active character
    engine::Ref<engine::SceneObject> AudioSource_Parent;  ///< "SFXController", found at start
    engine::Ref<engine::SceneObject> FX_AudioSource;  ///< effects source made at start
    std::int32_t minutes = 0;  ///< timer display: whole minutes left
    std::int32_t seconds = 0;  ///< timer display: further seconds left
    std::string time;  ///< the timer text last shown
    std::int32_t currentLevel = 0;  ///< the level being played
    std::int32_t currentPlayer = 0;  ///< index of the active character
    std::int32_t FinishCount = 0;  ///< objectives presented so far
    bool isTimerEnabled = false;  ///< the level is timed
    /// The transformation controller ("TransformManager"); reached through its registered
    /// fields, since the player library builds on this one.
    engine::Ref<engine::Component> transformManager;
    engine::Ref<engine::SceneObject> descriptionPanel;  ///< the briefing panel
    engine::Ref<engine::Text> descriptionText;  ///< the briefing text
    engine::Ref<engine::PanelGroup> FlyCG;  ///< the flying-vehicle controls
    engine::Ref<engine::SceneObject> GenralCanvas;  ///< carries the general canvas
    bool TimerPaused = false;  ///< the level timer does not count
    bool objectiveClosed = false;  ///< the player has closed the briefing
    std::int32_t totalObjective = 0;  ///< the level's objective count
    std::int32_t ObjectivesLeft = 0;  ///< open objectives as of the last check
    engine::Ref<engine::Text> ObjectiveLeftText;  ///< "done / total"
    float LevelTime = 0;  ///< seconds left on the level timer
    std::int32_t reward = 0;  ///< the last reward amount computed
    float TimePerct = 0;  ///< percent of the level time left at the win

    void OnStart() override;
    void OnUpdate() override;
    /// Lets advertisements through again if the scene goes with the briefing still up.
    void OnDestroy() override;

    /// Ends the briefing: game time runs again.
    void CloseObjective();
    /// Makes character `PlayerIndex` the active one; `isActive` deactivates the previous one.
    void SwitchPlayer(std::int32_t PlayerIndex, bool isActive);
    /// Shows the current objective's instruction and counts it as presented.
    void ShowInstruction();
    /// The objective check after a completed task (reason 0) or a loss. Once the level has
    /// ended (won or lost) a later check only refreshes the counter: the end is played once.
    void OnLevelCheck(std::int32_t reasonIndex);
    /// Whether the end of the level (win or loss) has begun.
    bool LevelEnded() const { return mLevelEnded; }
    /// Freezes the game and audio and requests an interstitial.
    void PauseGame();
    /// Unfreezes the game and audio and restores the controls of the current form.
    void ResumeGame();
    /// Opens the exit dialog and holds game time and sound while it asks.
    void OpenExitDialog();
    /// Closes the exit dialog (No): game time and sound go on as before it opened.
    void CloseExitDialog();
    /// Reloads the active scene; a scene read from a file is read from it again.
    void RetryLevel();
    /// Goes on to the next level, unless this is the last playable one; a scene read from a
    /// file is read from it again for that level.
    void NextLevel();
    /// Loads the previous scene.
    void MainMenu();
    /// Counts the level time down; called every second of game time on timed levels.
    void GameTimer();

    /// Moves from one objective to the next.
    void ActivateFinishPoint();
    /// "Orvan" shows the game's interface and hides the car's, "Tarvo" the other way round.
    void ManageCanvas(const std::string& canvas);
    /// Shows or hides the flying-vehicle controls.
    void ManageFlyingCanvas(bool status);

    /// The record of the level being played, or null when currentLevel names none.
    const Level_Data* CurrentLevelData() const;

private:
    // A task reported after the end (the flying truck's wreck after its loss, a monster dying
    // behind the failed panel) would otherwise replay the end: a second panel, a second
    // advertisement, or a lost level unlocking the next one.
    bool mLevelEnded = false;
    // What the end panel says: the reward bands reached, the level unlocked, why it was lost.
    std::vector<std::string> mRewardsReached;
    std::int32_t mUnlocked = 0;
    PlayerText mLoss = PlayerText::LevelFailedHealth;
    // The time scale before the exit dialog held it; negative while the dialog is closed.
    float mScaleBeforeExit = -1;

    void InitializeGame();
    void InitializeLevel();
    void InitializeAudio(const std::string& name);
    void SpawnPlayers();
    void SetPlayerPosition(engine::SceneObject* Player, engine::SceneObject* Position);
    void ActivatePlayer(std::int32_t PlayerIndex);
    void DeactivatePlayer(bool isActive);
    void SwitchControls();
    void ActivateLevel();
    engine::Routine OnLevelStatus();
    PlayerText LossReason() const;
    /// What a win reports: time left, the reward bands reached, the level it unlocked.
    std::string WinReport() const;
    /// Writes the end panel's title and what happened into its "Title" and "Details" texts.
    void DescribeEnd(engine::SceneObject* panel, PlayerText title, const std::string& details);
    void SetGameOverReason(std::int32_t reasonIndex);
    void GiveRewards();
    void CalculateRewardAmount(std::size_t index);
    void UpdateLevel();
    void DisableAudio();
    void ShowAds(std::int32_t id);
    void SetGeneralCanvasOrder(int order);
    /// Asks for the active scene again (its build index, or the file it was read from); false,
    /// with an error line, when nothing is loading.
    bool ReloadLevel();
    void PlayEffect(const engine::AudioClipRef& clip);
    TransformationFlags* Transformation() const;
};
