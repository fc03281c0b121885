/*
 * Runs one level of the gameplay scene, from its briefing to its end panel. Start-up picks the
 * level by the number held in the shared GameManager, hides panels and players, places the
 * players, destroys the other levels and shows the first finish point, in an order the later steps
 * depend on. Game time stands still until the briefing is closed. From then on OnLevelCheck
 * compares the GameManager's objective count and status, and either moves to the next finish point
 * or starts the end routine, which saves, reports and freezes the game. The menu operations change
 * time scale, sound and canvases around this, or load a scene.
 */
#include "game/framework/Orvan_GameController.h"

#include <cmath>
#include <limits>

#include "engine/audio/Audio.h"
#include "engine/cameras/FollowCamera.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/SceneManager.h"
#include "engine/minimap/ObjectiveMarker.h"
#include "game/framework/AnalyticsHook.h"
#include "game/framework/GameManager.h"
#include "game/framework/HudControls.h"
#include "game/framework/ObjectiveGuide.h"
#include "game/framework/Orvan_AdsManager.h"
#include "game/framework/Orvan_SaveLoad.h"
#include "game/framework/SaveData.h"

using engine::Log;
using engine::SceneObject;

namespace {
using C = Orvan_GameController;
// The registered names are plain text and must stay in step with whatever refers to them. OnStart,
// for one, starts the countdown with the string "GameTimer", the same text as the operation's name
// here.
const bool kRegistered = engine::Registry::Component<C>("Orvan_GameController")
                             .Field("PreviousScene", &C::PreviousScene)
                             .Field("NextScene", &C::NextScene)
                             .Field("Players", &C::Players)
                             .Field("Game_Elements", &C::Game_Elements)
                             .Field("SFX_Elements", &C::SFX_Elements)
                             .Field("PlayableLevels", &C::PlayableLevels)
                             .Field("Levels", &C::Levels)
                             .Field("ReasonBased", &C::ReasonBased)
                             .Field("States", &C::States)
                             .Field("GameWinDelay", &C::GameWinDelay)
                             .Field("GameLooseDelay", &C::GameLooseDelay)
                             .Field("SequenceID", &C::SequenceID)
                             .Field("Orvan_Canvas", &C::Orvan_Canvas)
                             .Required()
                             .Field("Tarvo_Canvas", &C::Tarvo_Canvas)
                             .Required()
                             .Field("PlayerMain", &C::PlayerMain)
                             .Field("AudioSource_Parent", &C::AudioSource_Parent)
                             .Field("FX_AudioSource", &C::FX_AudioSource)
                             .Field("minutes", &C::minutes)
                             .Field("seconds", &C::seconds)
                             .Field("time", &C::time)
                             .Field("currentLevel", &C::currentLevel)
                             .Field("currentPlayer", &C::currentPlayer)
                             .Field("FinishCount", &C::FinishCount)
                             .Field("isTimerEnabled", &C::isTimerEnabled)
                             .Field("transformManager", &C::transformManager)
                             .Required()
                             .Field("descriptionPanel", &C::descriptionPanel)
                             .Required()
                             .Field("descriptionText", &C::descriptionText)
                             .Required()
                             .Field("FlyCG", &C::FlyCG)
                             .Required()
                             .Field("GenralCanvas", &C::GenralCanvas)
                             .Required()
                             .Field("TimerPaused", &C::TimerPaused)
                             .Field("objectiveClosed", &C::objectiveClosed)
                             .Field("totalObjective", &C::totalObjective)
                             .Field("ObjectivesLeft", &C::ObjectivesLeft)
                             .Field("ObjectiveLeftText", &C::ObjectiveLeftText)
                             .Required()
                             .Field("LevelTime", &C::LevelTime)
                             .Field("reward", &C::reward)
                             .Field("TimePerct", &C::TimePerct)
                             .Operation("CloseObjective", &C::CloseObjective)
                             .Operation("ShowInstruction", &C::ShowInstruction)
                             .Operation("OnLevelCheck", &C::OnLevelCheck)
                             .Operation("PauseGame", &C::PauseGame)
                             .Operation("OpenExitDialog", &C::OpenExitDialog)
                             .Operation("CloseExitDialog", &C::CloseExitDialog)
                             .Operation("ResumeGame", &C::ResumeGame)
                             .Operation("RetryLevel", &C::RetryLevel)
                             .Operation("NextLevel", &C::NextLevel)
                             .Operation("MainMenu", &C::MainMenu)
                             .Operation("GameTimer", &C::GameTimer);

// GameStatus is compared with exactly this text, so the spelling has to match what is written into
// it. The empty status set at the start of a level counts as not lost.
constexpr const char* kLoose = "Loose";

// Cuts after the last character that is not white space, so "Go \n" becomes "Go" while leading
// blanks stay. Text of nothing but blanks has no such character and gives an empty string.
std::string TrimEnd(const std::string& text) {
    const std::size_t end = text.find_last_not_of(" \t\n\r\f\v");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// At least two digits, as the "00" number format writes them ("-01" for -1).
std::string TwoDigits(std::int32_t value) {
    // Widened before the sign is dropped, because the magnitude of the smallest 32-bit value does
    // not fit in 32 bits.
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(value));
    std::string digits = std::to_string(magnitude);
    // Pads a single digit and never shortens: 5 gives "05", 125 stays "125".
    if (digits.size() < 2) digits.insert(0, "0");
    return value < 0 ? "-" + digits : digits;
}

// Truncation toward zero that stays defined for any float.
std::int32_t TruncateToInt(float value) {
    // NaN and both infinities end here as 0; converting them to an integer would be undefined.
    if (!std::isfinite(value)) return 0;
    // As a float this limit is 2147483648, already one too large for the result, hence >= and not
    // >. The next smaller float is 2147483520, which fits.
    if (value >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Level time in seconds, computed wide so that silly minute counts cannot overflow.
float LevelSeconds(const Level_Data& level) {
    // The 64-bit cast comes before the multiplication, so the product itself is wide: 2 minutes
    // and 30 seconds give 120 + 30 = 150.
    return static_cast<float>(static_cast<std::int64_t>(level.Minutes) * 60 + level.Seconds);
}

// A reference that yields no object is skipped silently, so callers may pass optional scene
// objects without checking them.
void SetActive(const engine::Ref<SceneObject>& object, bool active) {
    if (SceneObject* o = object.Get()) o->SetActive(active);
}

void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.Get()) t->text = text;
}
}  // namespace

// Level numbers count from 1 while the list counts from 0: level 3 is Levels[2], and 0 or a number
// past the end gives null. The pointer goes into Levels, so it must not be kept across a change of
// that list's size.
const Level_Data* Orvan_GameController::CurrentLevelData() const {
    if (currentLevel < 1 || static_cast<std::size_t>(currentLevel) > Levels.size()) return nullptr;
    return &Levels[static_cast<std::size_t>(currentLevel) - 1];
}

// The early return for an undefined level must stay ahead of InitializeLevel, SpawnPlayers and
// ActivateLevel, which dereference CurrentLevelData() without a check.
void Orvan_GameController::OnStart() {
    Orvan::GameManager& gm = Orvan::GameManager::Instance();
    // While this is false OnUpdate sets the time scale to zero each frame, so the level waits
    // under its briefing.
    objectiveClosed = false;
    // A "Loose" still standing here would make the first OnLevelCheck treat the new level as lost.
    gm.GameStatus.clear();
    // Pausing, the exit dialog and the end of a level all silence the sound, and the scene may be
    // loaded from any of those states.
    engine::Audio::SetPaused(false);
    SetGeneralCanvasOrder(1);
    currentLevel = gm.CurrentLevel;
    currentPlayer = gm.CurrentPlayer;

    const Level_Data* level = CurrentLevelData();
    if (!level) {
        // Nothing of a level can be started; the scene stays as it is and is not frozen.
        Log::Error("Level->" + std::to_string(currentLevel) +
                   " has not been defined in the inspector ! Levels defined: " +
                   std::to_string(Levels.size()));
        // Counts the briefing as closed, so that OnUpdate does not freeze the scene and OnDestroy
        // does not release a hold on advertisements that was never taken.
        objectiveClosed = true;
        if (!gm.Initialized) InitializeGame();
        return;
    }

    if (TransformationFlags* flags = Transformation())
        flags->SetStartFlags(level->StartWithVehicle, level->StartWithVehicleFly);

    SetActive(descriptionPanel, true);
    SetText(descriptionText, TrimEnd(level->description));
    // The briefing is what the player needs to read before the clock runs: no advertisement
    // goes over it.
    if (descriptionPanel) Orvan_AdsManager::HoldInterstitials(true);
    // No briefing means no control to close it: the level plays at once (the scene's load
    // reported the missing panel).
    if (!descriptionPanel) CloseObjective();

    isTimerEnabled = level->isTimeBased;
    if (isTimerEnabled && LevelSeconds(*level) <= 0) {
        // A countdown from nothing would go below zero at once and never reach its loss.
        Log::Error("Level->" + std::to_string(currentLevel) +
                   " is time based but has no level time ! It is played without a timer.");
        isTimerEnabled = false;
    }
    SetActive(Game_Elements.Timer, isTimerEnabled);

    // Runs when the GameManager is not yet initialized, for example when this scene is the first
    // one played.
    if (!gm.Initialized) InitializeGame();
    // Must come before SpawnPlayers and ActivateFinishPoint: it hides the players and this level's
    // finish points, and would undo what those two show.
    InitializeLevel();
    InitializeAudio("FX_AudioSource");
    // Looked up by the name just given to the new source, so it has to follow InitializeAudio. It
    // replaces whatever the field held before, and PlayEffect plays through it.
    FX_AudioSource = GetScene().Find("FX_AudioSource");
    SpawnPlayers();
    // Comes after the players are placed, since it destroys objects of the other levels, and
    // before the timer starts, since it sets LevelTime and the objective count that GameTimer
    // reads.
    ActivateLevel();
    if (!level->Objectives.empty()) ActivateFinishPoint();
    if (isTimerEnabled) InvokeRepeating("GameTimer", 0, 1);
    AnalyticsHook::Instance().EventStart("Level " + std::to_string(currentLevel) + " Start");
}

void Orvan_GameController::OnUpdate() {
    if (!objectiveClosed) {
        // Repeated each frame, so a time scale set elsewhere during the briefing does not let the
        // level run on beneath it.
        engine::Time::SetScale(0);
        Log::Info("Time is ZERO");
    }
    const engine::Ref<SceneObject> body = engine::FollowCamera::Target();
    // The guide measures from what the camera follows, which need not be the current player
    // object. Without a camera target it uses PlayerMain, and without that the origin.
    const SceneObject* from = body ? body.Get() : PlayerMain.Get();
    engine::ObjectiveMarker::SetTarget(
        ObjectiveGuideTarget(*this, from ? from->Position() : engine::Vec3(0)));
}

void Orvan_GameController::OnDestroy() {
    // The marker's target is set through a static call and is not tied to this component, so it is
    // cleared here rather than left pointing into a scene that is going away.
    engine::ObjectiveMarker::SetTarget(nullptr);
    // Releases the hold taken in OnStart when the scene is left with the briefing still open.
    // After CloseObjective it has been released already.
    if (!objectiveClosed) Orvan_AdsManager::HoldInterstitials(false);
}

// Ends the briefing. The flag is part of starting the clock: with the time scale alone raised, the
// next OnUpdate would set it back to zero.
void Orvan_GameController::CloseObjective() {
    objectiveClosed = true;
    Orvan_AdsManager::HoldInterstitials(false);
    engine::Time::SetScale(1);
}

void Orvan_GameController::InitializeGame() {
    Orvan::InitializeGame();
}

// Needs a valid current level. Apart from the panels, players and finish points it hides and the
// items it places, it only reports gaps in the configuration; none of them stops the level.
void Orvan_GameController::InitializeLevel() {
    const Level_Data& level = *CurrentLevelData();
    for (const engine::Ref<SceneObject>* panel :
         {&Game_Elements.LevelComplete, &Game_Elements.FinalComplete, &Game_Elements.LevelFailed,
          &Game_Elements.GameExit, &Game_Elements.LoadingScreen, &Game_Elements.PauseMenu,
          &Game_Elements.HelpScreen})
        SetActive(*panel, false);

    if (Players.empty()) {
        Log::Error("No Players have been assigned in the inspector !");
    } else {
        // Everyone starts hidden with controls hidden; SwitchPlayer later brings back the one that
        // is played.
        for (const Player_Attributes& player : Players) {
            SetActive(player.PlayerObject, false);
            if (engine::PanelGroup* controls = player.PlayerControls.Get()) controls->Hide();
        }
    }

    if (level.Objectives.empty()) {
        Log::Error("No Objectives have been defined in the inspector !");
    } else {
        for (std::size_t i = 0; i < level.Objectives.size(); ++i) {
            SetActive(level.Objectives[i].FinishPoint, false);
            if (level.Objectives[i].Instruction.empty())
                Log::Warning("Please write insctruction for Level->" +
                             std::to_string(Orvan::GameManager::Instance().CurrentLevel) +
                             " Objective->" + std::to_string(i + 1) + " in the inspector !");
        }
    }

    for (const ItemSpawner& item : level.Items)
        SetPlayerPosition(item.Item.Get(), item.SpawnPoint.Get());

    if (level.GiveReward && level.RewardLevels.empty())
        Log::Error("No Rewards have been defined in the inspector !");
}

// Makes a fresh source for one-shot effects under SFXController, or at the root when that object
// is absent, so effects do not depend on the parent being there.
void Orvan_GameController::InitializeAudio(const std::string& name) {
    engine::Scene& scene = GetScene();
    AudioSource_Parent = scene.Find("SFXController");
    SceneObject* parent = AudioSource_Parent.Get();
    if (!parent)
        Log::Error(
            "No object named SFXController in the scene ! The effects source is made at "
            "the root.");
    // Made under the parent with a zero local placement: the parent's position and rotation.
    SceneObject& source = scene.CreateObject(name, parent);
    source.AddComponent<engine::AudioSource>().priority = 128;
}

// Copies both position and rotation. With either object missing it logs the gap and moves nothing,
// so a half-configured entry does not keep the others from being placed.
void Orvan_GameController::SetPlayerPosition(SceneObject* Player, SceneObject* Position) {
    if (!Player) {
        Log::Error("An object to place at a spawn point has not been assigned in the inspector !");
        return;
    }
    if (!Position) {
        Log::Error("The spawn point for " + Player->Name() +
                   " has not been assigned in the inspector !");
        return;
    }
    Player->SetPosition(Position->Position());
    Player->SetRotation(Position->Rotation());
}

void Orvan_GameController::SpawnPlayers() {
    const Level_Data& level = *CurrentLevelData();
    const PlayerSpawn& primary = level.PrimaryPlayer;
    const auto count = static_cast<std::int32_t>(Players.size());
    // InitializeLevel has already reported the empty list.
    if (Players.empty()) return;
    const bool fromMenus = Orvan::GameManager::Instance().SessionStatus == 1;
    // A negative choice only matters when it is the one placed; it is refused like one too large.
    if (currentPlayer >= count || (fromMenus && currentPlayer < 0)) {
        Log::Error("Player->" + std::to_string(currentPlayer) +
                   " has not been assigned in the inspector !");
        return;
    }
    if (primary.PlayerIndex >= 0 && primary.PlayerIndex < count) {
        // A session started from the menus plays the player chosen there; otherwise the level's
        // own primary is used. With three players, a choice of 2 and a primary index of 0, player
        // 2 is placed, yet still at the primary's spawn point.
        const std::int32_t k = fromMenus ? currentPlayer : primary.PlayerIndex;
        SetPlayerPosition(Players[static_cast<std::size_t>(k)].PlayerObject.Get(),
                          primary.SpawnPoint.Get());
        // Sets currentPlayer to the one placed, so that outside a menu session the number taken
        // over in OnStart gives way to the level's primary.
        SwitchPlayer(k, true);
    } else {
        Log::Error("Player at Index->" + std::to_string(primary.PlayerIndex) +
                   " has not been assigned in the inspector !");
    }

    if (!level.EnableSecondarySpawns) return;
    if (level.SecondaryPlayers.empty()) {
        Log::Warning("You have not specified any secondary players for Level->" +
                     std::to_string(currentLevel));
        return;
    }
    for (const PlayerSpawn& spawn : level.SecondaryPlayers) {
        if (spawn.PlayerIndex == primary.PlayerIndex) {
            Log::Error("Secondary player at Index->" + std::to_string(spawn.PlayerIndex) +
                       " already specified as primary !");
        } else if (spawn.PlayerIndex < 0 || spawn.PlayerIndex >= count) {
            Log::Error("Player at Index->" + std::to_string(spawn.PlayerIndex) +
                       " has not been assigned in the inspector !");
        } else {
            // This only moves the object. Showing it is left to SwitchPlayer, as InitializeLevel
            // has hidden it.
            SetPlayerPosition(
                Players[static_cast<std::size_t>(spawn.PlayerIndex)].PlayerObject.Get(),
                spawn.SpawnPoint.Get());
        }
    }
}

// Changes the played object. The order matters: DeactivatePlayer works on the old PlayerMain,
// which ActivatePlayer then replaces. With isActive true the old object is hidden, with false it
// stays visible. Switching to the same player hides it and shows it again.
void Orvan_GameController::SwitchPlayer(std::int32_t PlayerIndex, bool isActive) {
    if (PlayerIndex < 0 || static_cast<std::size_t>(PlayerIndex) >= Players.size()) {
        Log::Error("Player at index-> " + std::to_string(PlayerIndex) + " does not exist !");
        return;
    }
    if (PlayerMain) DeactivatePlayer(isActive);
    currentPlayer = PlayerIndex;
    SwitchControls();
    ActivatePlayer(currentPlayer);
}

// Does not check the index; SwitchPlayer has done so before calling.
void Orvan_GameController::ActivatePlayer(std::int32_t PlayerIndex) {
    PlayerMain = Players[static_cast<std::size_t>(PlayerIndex)].PlayerObject;
    SetActive(PlayerMain, true);
}

void Orvan_GameController::DeactivatePlayer(bool isActive) {
    if (isActive) SetActive(PlayerMain, false);
}

// Goes by currentPlayer, which must be set first. The other players lose their controls but not
// their objects, since hiding the previous object is the choice made in DeactivatePlayer.
void Orvan_GameController::SwitchControls() {
    for (std::size_t i = 0; i < Players.size(); ++i) {
        engine::PanelGroup* controls = Players[i].PlayerControls.Get();
        if (static_cast<std::int32_t>(i) == currentPlayer) {
            SetActive(Players[i].PlayerObject, true);
            if (controls) controls->Show();
        } else if (controls) {
            controls->Hide();
        }
    }
}

void Orvan_GameController::ActivateLevel() {
    const Level_Data& level = *CurrentLevelData();
    engine::Scene& scene = GetScene();
    for (std::size_t i = 0; i < Levels.size(); ++i) {
        if (static_cast<std::int32_t>(i) == currentLevel - 1) {
            SetActive(Levels[i].LevelObject, true);
        } else {
            // The spawn point is destroyed on its own because it need not lie under the level's
            // object. The entry itself stays in Levels, so level numbers keep pointing at the same
            // data.
            if (SceneObject* spawn = Levels[i].PrimaryPlayer.SpawnPoint.Get())
                scene.Destroy(*spawn);
            if (SceneObject* root = Levels[i].LevelObject.Get()) scene.Destroy(*root);
        }
    }
    const auto count = static_cast<std::int32_t>(level.Objectives.size());
    // The shared count is the one the level is judged by: OnLevelCheck and GameTimer read it back.
    // ObjectivesLeft is a copy refreshed in OnLevelCheck, and totalObjective keeps the starting
    // number for the "done / total" text.
    Orvan::GameManager::Instance().Objectives = count;
    ObjectivesLeft = count;
    totalObjective = count;
    SetText(ObjectiveLeftText, "0 / " + std::to_string(totalObjective));
    LevelTime = LevelSeconds(level);
}

// Advances the chain of finish points by FinishCount, which ShowInstruction raises. With three
// objectives: at 0 the first point appears and the count becomes 1; at 1 and 2 the previous point
// is hidden and the next one shown; at 3 the last is hidden and nothing follows. A count outside 0
// to 3 changes nothing.
void Orvan_GameController::ActivateFinishPoint() {
    const Level_Data* level = CurrentLevelData();
    if (!level) return;
    const std::vector<Objectives_Info>& objectives = level->Objectives;
    const auto n = static_cast<std::int32_t>(objectives.size());
    const std::int32_t k = FinishCount;
    if (n == 0 || k < 0 || k > n) return;
    if (k == 0) {
        SetActive(objectives[0].FinishPoint, true);
        ShowInstruction();
    } else if (k == n) {
        SetActive(objectives[static_cast<std::size_t>(n - 1)].FinishPoint, false);
    } else {
        SetActive(objectives[static_cast<std::size_t>(k - 1)].FinishPoint, false);
        SetActive(objectives[static_cast<std::size_t>(k)].FinishPoint, true);
        ShowInstruction();
    }
}

// Shows the instruction at position FinishCount and then raises the count, so each successful call
// also moves the sequence of finish points on by one. When no objective is left it logs and leaves
// the count alone.
void Orvan_GameController::ShowInstruction() {
    const Level_Data* level = CurrentLevelData();
    if (!level || FinishCount < 0 ||
        static_cast<std::size_t>(FinishCount) >= level->Objectives.size()) {
        Log::Error("Objective->" + std::to_string(FinishCount + 1) + " does not exist for Level->" +
                   std::to_string(currentLevel) + " !");
        return;
    }
    SetText(Game_Elements.InstructionText,
            level->Objectives[static_cast<std::size_t>(FinishCount)].Instruction);
    ++FinishCount;
}

// Shows one of the two control canvases and hides the other. Any other name leaves both as they
// are.
void Orvan_GameController::ManageCanvas(const std::string& canvas) {
    engine::PanelGroup* orvan = Orvan_Canvas.Get();
    engine::PanelGroup* tarvo = Tarvo_Canvas.Get();
    if (canvas == "Orvan") {
        if (orvan) orvan->Show();
        if (tarvo) tarvo->Hide();
    } else if (canvas == "Tarvo") {
        if (tarvo) tarvo->Show();
        if (orvan) orvan->Hide();
    }
}

// The three values change together: an invisible group that still took touches would block the
// controls beneath it.
void Orvan_GameController::ManageFlyingCanvas(bool status) {
    if (engine::PanelGroup* fly = FlyCG.Get()) {
        fly->alpha = status ? 1.0f : 0.0f;
        fly->interactable = status;
        fly->blocksRaycasts = status;
    }
}

void Orvan_GameController::OnLevelCheck(std::int32_t reasonIndex) {
    Orvan::GameManager& gm = Orvan::GameManager::Instance();
    Log::Info("OnLevelCheck");
    // Refreshed before the check for an ended level, so the text stays right even for late calls.
    // With 3 objectives and 1 left it reads "2 / 3".
    ObjectivesLeft = gm.Objectives;
    SetText(ObjectiveLeftText, std::to_string(totalObjective - ObjectivesLeft) + " / " +
                                   std::to_string(totalObjective));
    // From here on the level can end once; a further call would give the rewards again and start a
    // second end routine.
    if (mLevelEnded) return;
    const Level_Data* level = CurrentLevelData();
    const bool hasObjectives = level && !level->Objectives.empty();
    const bool lost = gm.GameStatus == kLoose;

    if (gm.Objectives >= 1 && !lost) {
        if (hasObjectives)
            ActivateFinishPoint();
        else
            Log::Warning("No Objectives have been defined in the inspector !");
    } else if (gm.Objectives == 0) {
        ManageCanvas("Orvan");
        if (hasObjectives)
            ActivateFinishPoint();
        else
            Log::Warning("No Objectives have been defined in the inspector !");
        // Must run before the end routine starts, because WinReport lists the rewards collected
        // here.
        if (level && level->GiveReward) GiveRewards();
        DisableAudio();
        PlayEffect(SFX_Elements.LevelCompleteSFX);
        mLevelEnded = true;
        StartRoutine(OnLevelStatus());
    } else if (lost) {
        ManageCanvas("Orvan");
        DisableAudio();
        if (ReasonBased) SetGameOverReason(reasonIndex);
        // Decided now rather than when the panel appears: the flying form or the remaining time it
        // is judged by could change during the delay.
        mLoss = LossReason();
        PlayEffect(SFX_Elements.LevelFailedSFX);
        mLevelEnded = true;
        StartRoutine(OnLevelStatus());
    }
}

// Runs as a coroutine over several frames. Whether it shows a loss or a win depends on GameStatus
// as it stands when the routine begins.
engine::Routine Orvan_GameController::OnLevelStatus() {
    Orvan::GameManager& gm = Orvan::GameManager::Instance();
    // Stops the repeating GameTimer, so LevelTime no longer falls during the waits below.
    CancelInvoke();
    gm.PauseTimer();
    SetActive(SFX_Elements.CountDown, false);
    SetGeneralCanvasOrder(0);
    const std::string level = std::to_string(currentLevel);
    if (gm.GameStatus == kLoose) {
        co_await engine::Wait::Seconds(GameLooseDelay);
        DescribeEnd(Game_Elements.LevelFailed.Get(), PlayerText::LevelFailedTitle, Say(mLoss));
        SetActive(Game_Elements.LevelFailed, true);
        AnalyticsHook::Instance().EventEnd("Level " + level + " failed");
    } else {
        // Comes before WinReport, which names the level unlocked here, and before the delay, so
        // progress is already saved if the scene is left while waiting.
        UpdateLevel();
        const std::string report = WinReport();
        co_await engine::Wait::Seconds(GameWinDelay);
        // The last playable level has its own panel, as there is no next level to offer.
        if (currentLevel == PlayableLevels) {
            DescribeEnd(Game_Elements.FinalComplete.Get(), PlayerText::GameCompleteTitle,
                        Say(PlayerText::GameCompleteBody) + "\n" + report);
            SetActive(Game_Elements.FinalComplete, true);
            AnalyticsHook::Instance().EventEnd("Game " + level + " Complete");
        } else {
            DescribeEnd(Game_Elements.LevelComplete.Get(), PlayerText::LevelCompleteTitle, report);
            SetActive(Game_Elements.LevelComplete, true);
            AnalyticsHook::Instance().EventEnd("Level " + level + " win");
        }
    }
    engine::Audio::SetPaused(true);
    co_await engine::Wait::Seconds(0.7);
    if (SceneObject* flying = GetScene().FindWithTag("FlyingControl")) flying->SetActive(false);
    // The clock is stopped after the last wait, so this routine does not freeze time while it
    // still has a delay to sit out.
    engine::Time::SetScale(0);
    ShowAds(SequenceID);
}

// One tick of the countdown. A paused timer returns before anything is touched, so both the time
// and its label stay as they were.
void Orvan_GameController::GameTimer() {
    if (TimerPaused) return;
    Orvan::GameManager& gm = Orvan::GameManager::Instance();
    // Time falls only while the level is undecided, so the remainder at a win is kept for the
    // rewards and the report. The step comes before the display: a level of 01:30 shows 01:29
    // after its first tick.
    if (LevelTime >= 0 && gm.GameStatus != kLoose && gm.Objectives >= 1) LevelTime -= 1;
    const std::int32_t t = TruncateToInt(LevelTime);
    // 89 seconds split into 1 minute and 29 seconds, written as "01:29".
    minutes = t / 60;
    seconds = t % 60;
    time = TwoDigits(minutes) + ":" + TwoDigits(seconds);
    SetText(Game_Elements.Timer_txt, time);
    // The last 15 seconds turn the label red and switch the countdown sound on, unless the
    // objectives are already done.
    if (LevelTime > 0 && LevelTime <= 15) {
        if (engine::Text* label = Game_Elements.Timer_txt.Get())
            label->color = engine::Color::Red();
        SetActive(SFX_Elements.CountDown, true);
        if (gm.Objectives <= 0) SetActive(SFX_Elements.CountDown, false);
    } else if (LevelTime == 0 && gm.GameStatus != kLoose && gm.Objectives >= 1) {
        // Whole seconds less 1 per tick land on exactly 0, so the equality test is met. The tick
        // that goes from 1 to 0 shows "00:00" and reports the loss itself.
        SetActive(SFX_Elements.CountDown, false);
        gm.GameLoose(0);
    }
}

void Orvan_GameController::SetGameOverReason(std::int32_t reasonIndex) {
    if (States.empty() || reasonIndex < 0 || static_cast<std::size_t>(reasonIndex) >= States.size())
        Log::Error("Game over reason for index " + std::to_string(reasonIndex) +
                   " does not exist !");
}

void Orvan_GameController::GiveRewards() {
    const Level_Data* level = CurrentLevelData();
    if (!level) return;
    if (level->RewardLevels.empty()) {
        Log::Error("No rewards have been defined in the inspector !");
        return;
    }
    // Emptied first, so that a repeated call lists the rewards once. The bands are then tested one
    // by one, and overlapping bands each add theirs.
    mRewardsReached.clear();
    for (std::size_t i = 0; i < level->RewardLevels.size(); ++i) CalculateRewardAmount(i);
}

void Orvan_GameController::CalculateRewardAmount(std::size_t index) {
    const Level_Data* level = CurrentLevelData();
    if (!level || index >= level->RewardLevels.size()) return;
    const float total = LevelSeconds(*level);
    // No level time gives no share of it (an untimed level configured without time: 0).
    TimePerct = total != 0 ? LevelTime / total * 100.0f : 0.0f;
    // Cutting to a whole percent closes the gaps between bands: 45.5 of 60 seconds is 75.8 %,
    // taken as 75, which a band from 51 to 75 includes, both ends counting.
    const std::int32_t p = TruncateToInt(TimePerct);
    const Reward_Data& band = level->RewardLevels[index];
    if (band.MinTime <= p && p <= band.MaxTime) {
        for (std::size_t j = 0; j < band.RewardInfo.size(); ++j) {
            reward = band.RewardInfo[j].RewardAmount;
            const RewardTypes type = band.RewardInfo[j].RewardType;
            if (type == RewardTypes::Coins || type == RewardTypes::Other) {
                Log::Info("Reward # " + std::to_string(j) + "-> " + std::to_string(reward) + " " +
                          RewardTypeName(type));
                mRewardsReached.push_back(std::to_string(reward) + " " + RewardTypeName(type));
            }
        }
    }
}

void Orvan_GameController::UpdateLevel() {
    if (!SaveData::Instance) {
        Log::Error("No saved progress is loaded; the unlocked level cannot be raised !");
        return;
    }
    SaveData& data = *SaveData::Instance;
    // Progress rises only when the highest unlocked level is the one being won. With 4 saved,
    // winning level 4 saves 5, while replaying level 2 changes nothing.
    if (currentLevel != data.Level) return;
    // Raising the largest 32-bit value would overflow, which is undefined for signed integers.
    if (data.Level == std::numeric_limits<std::int32_t>::max()) {
        Log::Error("Level->" + std::to_string(data.Level) +
                   " is the highest level that can be saved ! Nothing is saved.");
        return;
    }
    ++data.Level;
    mUnlocked = data.Level;
    Orvan_SaveLoad::SaveProgress();
}

void Orvan_GameController::DisableAudio() {
    for (const engine::Ref<SceneObject>& music : SFX_Elements.BGMusicLoops) SetActive(music, false);
}

void Orvan_GameController::ShowAds(std::int32_t id) {
    Orvan_AdsManager::ShowInterstitial(id, "Game Play - Level : " + std::to_string(currentLevel));
}

// Stops time and sound and puts the general canvas at order 0. ResumeGame sets the same things
// back and must be kept in step with it.
void Orvan_GameController::PauseGame() {
    ManageCanvas("Orvan");
    ManageFlyingCanvas(false);
    ShowAds(SequenceID);
    SetGeneralCanvasOrder(0);
    engine::Time::SetScale(0);
    engine::Audio::SetPaused(true);
}

void Orvan_GameController::ResumeGame() {
    const TransformationFlags* flags = Transformation();
    // The robot uses the Orvan canvas, other forms the Tarvo one. Without transformation flags the
    // choice also falls to Tarvo.
    ManageCanvas(flags && flags->IsRobotCurrent() ? "Orvan" : "Tarvo");
    engine::Time::SetScale(1);
    SetGeneralCanvasOrder(1);
    ManageFlyingCanvas(true);
    engine::Audio::SetPaused(false);
}

namespace {
// The file of the active scene when it was read from one outside the build list (a level
// designer's own), else empty.
std::string ActiveSceneFile() {
    // A negative build index means the active scene is not in the build list, and then its path is
    // needed to load it again.
    if (engine::SceneManager::ActiveBuildIndex() >= 0) return {};
    return engine::Engine::Get().ActiveScene().Path();
}
}  // namespace

// Leaves the GameManager's level number alone, so the reloaded scene's OnStart picks the same
// level. If no load begins, the loading screen is taken away again so the player is not stuck
// behind it.
void Orvan_GameController::RetryLevel() {
    SetActive(Game_Elements.LoadingScreen, true);
    if (!ReloadLevel()) SetActive(Game_Elements.LoadingScreen, false);
}

void Orvan_GameController::NextLevel() {
    if (currentLevel == PlayableLevels) return;
    // A reference into the GameManager, not a copy: the number must be raised before loading
    // because the next scene's OnStart reads it from there.
    std::int32_t& level = Orvan::GameManager::Instance().CurrentLevel;
    ++level;
    SetActive(Game_Elements.LoadingScreen, true);
    // A scene read from a file loads itself again with the raised number, while one from the build
    // list goes on to NextScene.
    const std::string file = ActiveSceneFile();
    const bool loading = file.empty() ? LoadScene(NextScene) : engine::SceneManager::LoadFile(file);
    if (loading) return;
    // Nothing is loading: the level stays where it was, so that a second press does not skip.
    --level;
    SetActive(Game_Elements.LoadingScreen, false);
}

void Orvan_GameController::MainMenu() {
    SetActive(Game_Elements.LoadingScreen, true);
    if (!LoadScene(PreviousScene)) SetActive(Game_Elements.LoadingScreen, false);
}

// Returns whether a load has begun; RetryLevel uses this to decide if the loading screen stays.
// The build index is preferred, the file path is the fallback.
bool Orvan_GameController::ReloadLevel() {
    const int index = engine::SceneManager::ActiveBuildIndex();
    if (index >= 0) return engine::SceneManager::Load(index);
    if (const std::string file = ActiveSceneFile(); !file.empty())
        return engine::SceneManager::LoadFile(file);
    Log::Error("The active scene is not in the build list and cannot be reloaded !");
    return false;
}

void Orvan_GameController::SetGeneralCanvasOrder(int order) {
    if (SceneObject* object = GenralCanvas.Get())
        if (auto* canvas = object->GetComponent<engine::Canvas>()) canvas->sortOrder = order;
}

void Orvan_GameController::PlayEffect(const engine::AudioClipRef& clip) {
    if (SceneObject* object = FX_AudioSource.Get())
        if (auto* source = object->GetComponent<engine::AudioSource>()) source->PlayOneShot(clip);
}

TransformationFlags* Orvan_GameController::Transformation() const {
    // The cast gives null both for an unassigned reference and for an object of another type, so
    // one message covers both. Callers have to allow for null.
    auto* flags = dynamic_cast<TransformationFlags*>(transformManager.Get());
    if (!flags)
        Log::Error(
            "No TransformManager with the transformation flags has been assigned in the "
            "inspector !");
    return flags;
}

PlayerText Orvan_GameController::LossReason() const {
    // Time is checked first, so a level that ran out of time says so even when the player was
    // flying.
    if (isTimerEnabled && LevelTime <= 0) return PlayerText::LevelFailedTime;
    // The flying truck's loss comes as its wreck goes, after the last frame it was flown in.
    const HudControls* hud = GetScene().FindComponent<HudControls>();
    if (hud && hud->Shown() == HudForm::Flying) return PlayerText::LevelFailedFlyingTruck;
    return PlayerText::LevelFailedHealth;
}

std::string Orvan_GameController::WinReport() const {
    std::string report;
    // Puts a line break between entries but none before the first, so parts can be left out
    // without blank lines.
    const auto line = [&report](const std::string& text) {
        report += (report.empty() ? "" : "\n") + text;
    };
    if (isTimerEnabled)
        line(Say(PlayerText::LevelCompleteTime, {TwoDigits(TruncateToInt(LevelTime) / 60) + ":" +
                                                 TwoDigits(TruncateToInt(LevelTime) % 60)}));
    const Level_Data* level = CurrentLevelData();
    if (level && level->GiveReward) {
        std::string bands;
        for (const std::string& r : mRewardsReached) bands += (bands.empty() ? "" : ", ") + r;
        line(bands.empty() ? Say(PlayerText::LevelCompleteNoReward)
                           : Say(PlayerText::LevelCompleteRewards, {bands}));
    }
    // With 10 playable levels, a first win of level 10 unlocks 11, which is past the limit, so the
    // last-level line is used instead. Replaying an earlier level that unlocks nothing adds
    // neither line.
    if (mUnlocked > 0 && mUnlocked <= PlayableLevels)
        line(Say(PlayerText::LevelCompleteUnlocked, {std::to_string(mUnlocked)}));
    else if (currentLevel == PlayableLevels)
        line(Say(PlayerText::LevelCompleteLastLevel));
    return report;
}

// Finds the labels by the child names "Title" and "Details", which the panels must use. A missing
// panel, child or text component is skipped, and the rest is still written.
void Orvan_GameController::DescribeEnd(SceneObject* panel, PlayerText title,
                                       const std::string& details) {
    if (!panel) return;
    const auto write = [panel](const char* child, const std::string& text) {
        const SceneObject* object = panel->FindChild(child);
        if (engine::Text* label = object ? object->GetComponent<engine::Text>() : nullptr)
            label->text = text;
    };
    write("Title", Say(title));
    write("Details", details);
}

void Orvan_GameController::OpenExitDialog() {
    // A negative value means no scale is stored. Opening the dialog twice therefore keeps the
    // first scale instead of overwriting it with the 0 set here.
    if (mScaleBeforeExit < 0) {
        mScaleBeforeExit = engine::Time::Scale();
        engine::Time::SetScale(0);
        engine::Audio::SetPaused(true);
    }
    SetActive(Game_Elements.GameExit, true);
}

void Orvan_GameController::CloseExitDialog() {
    SetActive(Game_Elements.GameExit, false);
    // Closing without a stored scale hides the panel but leaves time and sound alone.
    if (mScaleBeforeExit < 0) return;
    // Restores what was there, not simply 1: a dialog opened at scale 1 lets the game run on, one
    // opened over a pause stored 0 and leaves the game paused.
    engine::Time::SetScale(mScaleBeforeExit);
    // Sound was running unless the game stood still already (a pause under the dialog).
    if (mScaleBeforeExit > 0) engine::Audio::SetPaused(false);
    // Back to the "nothing stored" mark, so that the next opening records the scale afresh.
    mScaleBeforeExit = -1;
}
