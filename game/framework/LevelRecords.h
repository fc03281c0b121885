#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/Widgets.h"

// The level designer's records, filled in the gameplay scene and read by the gameplay
// controller. A scene placement is a scene object whose position and rotation are used.

/// Kind of a reward.
enum class RewardTypes : std::int32_t { Coins = 0, Other = 1 };

/// The name of a reward kind ("Coins"), or empty for a number that names none.
std::string RewardTypeName(RewardTypes type);

/// A character at a spawn point.
struct PlayerSpawn {
    std::int32_t PlayerIndex = 0;  ///< index into the controller's Players
    engine::Ref<engine::SceneObject> SpawnPoint;  ///< placement the character takes
};

/// An object at a spawn point.
struct ItemSpawner {
    engine::Ref<engine::SceneObject> Item;
    engine::Ref<engine::SceneObject> SpawnPoint;
};

/// One objective of a level.
struct Objectives_Info {
    engine::Ref<engine::SceneObject> FinishPoint;  ///< may be empty
    std::string Instruction;  ///< shown while the objective is current
};

/// One reward of a band.
struct Reward_Info {
    RewardTypes RewardType = RewardTypes::Coins;
    std::int32_t RewardAmount = 0;
};

/// A reward band over the share of level time left at a win, in whole percent, bounds inclusive.
struct Reward_Data {
    std::int32_t MinTime = 0;
    std::int32_t MaxTime = 0;
    std::vector<Reward_Info> RewardInfo;
};

/// One level of the gameplay scene; level n is the record at position n - 1.
struct Level_Data {
    engine::Ref<engine::SceneObject> LevelObject;  ///< root of the level's own objects
    PlayerSpawn PrimaryPlayer;
    bool EnableSecondarySpawns = false;
    std::vector<PlayerSpawn> SecondaryPlayers;
    std::vector<ItemSpawner> Items;
    std::vector<Objectives_Info> Objectives;
    bool isTimeBased = false;
    bool StartWithVehicle = false;
    bool StartWithVehicleFly = false;
    std::string description;  ///< the briefing
    std::int32_t Minutes = 0;  ///< level time, whole minutes
    std::int32_t Seconds = 0;  ///< level time, further seconds
    bool GiveReward = false;
    std::vector<Reward_Data> RewardLevels;
};

/// One loss reason; the controller's States are indexed by the reason index.
struct GameOver {
    std::string Icon;  ///< picture resource path
    std::string Reason;
};

/// The gameplay scene's panels and labels.
struct Game_Dialogues {
    engine::Ref<engine::SceneObject> LevelComplete;
    engine::Ref<engine::SceneObject> FinalComplete;
    engine::Ref<engine::SceneObject> LevelFailed;
    engine::Ref<engine::SceneObject> ReasonObject;
    engine::Ref<engine::Image> GameOverLogo;
    engine::Ref<engine::Text> GameOverText;
    engine::Ref<engine::SceneObject> GameExit;
    engine::Ref<engine::SceneObject> PauseMenu;
    engine::Ref<engine::SceneObject> HelpScreen;
    engine::Ref<engine::SceneObject> LoadingScreen;
    engine::Ref<engine::SceneObject> Timer;
    engine::Ref<engine::Text> Timer_txt;
    engine::Ref<engine::Text> InstructionText;
};

/// The gameplay scene's sounds.
struct SFX_Objects {
    std::vector<engine::Ref<engine::SceneObject>> BGMusicLoops;
    engine::AudioClipRef LevelCompleteSFX;
    engine::AudioClipRef LevelFailedSFX;
    engine::Ref<engine::SceneObject> CountDown;
};

/// One playable character of the gameplay scene.
struct Player_Attributes {
    engine::Ref<engine::SceneObject> PlayerObject;  ///< active only for the current character
    engine::Ref<engine::PanelGroup> PlayerControls;  ///< shown only for the current character
};
