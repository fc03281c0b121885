/*
 * Registers the level designer's records with the engine under their field names, and turns a
 * reward kind back into its name. The registrations run as one expression while the program's
 * static objects are initialised, before any scene code needs them. The order runs from the inside
 * out: the reward enum and the small records come first, then the records that contain them.
 * RewardTypeName looks its answer up in the enum's name table instead of keeping a second list.
 */
#include "game/framework/LevelRecords.h"

#include "engine/core/Registry.h"

namespace {
using engine::Registry;

// The && chain fixes the order and stops at the first registration that yields false, leaving the
// later ones undone. Keep a record below the types it holds: Reward_Info uses RewardTypes,
// Reward_Data holds Reward_Info, and Level_Data holds Reward_Data, PlayerSpawn, ItemSpawner and
// Objectives_Info. Required() applies to the field named just before it, so in PlayerSpawn it
// covers SpawnPoint but not PlayerIndex. The quoted names are independent of the C++ members, so
// renaming a member does not rename its field.
const bool kRegistered =
    Registry::Enum<RewardTypes>({{"Coins", RewardTypes::Coins}, {"Other", RewardTypes::Other}}) &&
    Registry::Record<PlayerSpawn>("PlayerSpawn")
        .Field("PlayerIndex", &PlayerSpawn::PlayerIndex)
        .Field("SpawnPoint", &PlayerSpawn::SpawnPoint)
        .Required() &&
    Registry::Record<ItemSpawner>("ItemSpawner")
        .Field("Item", &ItemSpawner::Item)
        .Required()
        .Field("SpawnPoint", &ItemSpawner::SpawnPoint)
        .Required() &&
    Registry::Record<Objectives_Info>("Objectives_Info")
        .Field("FinishPoint", &Objectives_Info::FinishPoint)
        .Field("Instruction", &Objectives_Info::Instruction) &&
    Registry::Record<Reward_Info>("Reward_Info")
        .Field("RewardType", &Reward_Info::RewardType)
        .Field("RewardAmount", &Reward_Info::RewardAmount) &&
    Registry::Record<Reward_Data>("Reward_Data")
        .Field("MinTime", &Reward_Data::MinTime)
        .Field("MaxTime", &Reward_Data::MaxTime)
        .Field("RewardInfo", &Reward_Data::RewardInfo) &&
    Registry::Record<Level_Data>("Level_Data")
        .Field("LevelObject", &Level_Data::LevelObject)
        .Required()
        .Field("PrimaryPlayer", &Level_Data::PrimaryPlayer)
        .Field("EnableSecondarySpawns", &Level_Data::EnableSecondarySpawns)
        .Field("SecondaryPlayers", &Level_Data::SecondaryPlayers)
        .Field("Items", &Level_Data::Items)
        .Field("Objectives", &Level_Data::Objectives)
        .Field("isTimeBased", &Level_Data::isTimeBased)
        .Field("StartWithVehicle", &Level_Data::StartWithVehicle)
        .Field("StartWithVehicleFly", &Level_Data::StartWithVehicleFly)
        .Field("description", &Level_Data::description)
        .Field("Minutes", &Level_Data::Minutes)
        .Field("Seconds", &Level_Data::Seconds)
        .Field("GiveReward", &Level_Data::GiveReward)
        .Field("RewardLevels", &Level_Data::RewardLevels) &&
    Registry::Record<GameOver>("GameOver")
        .Field("Icon", &GameOver::Icon)
        .Field("Reason", &GameOver::Reason) &&
    Registry::Record<Game_Dialogues>("Game_Dialogues")
        .Field("LevelComplete", &Game_Dialogues::LevelComplete)
        .Required()
        .Field("FinalComplete", &Game_Dialogues::FinalComplete)
        .Required()
        .Field("LevelFailed", &Game_Dialogues::LevelFailed)
        .Required()
        .Field("ReasonObject", &Game_Dialogues::ReasonObject)
        .Field("GameOverLogo", &Game_Dialogues::GameOverLogo)
        .Field("GameOverText", &Game_Dialogues::GameOverText)
        .Field("GameExit", &Game_Dialogues::GameExit)
        .Required()
        .Field("PauseMenu", &Game_Dialogues::PauseMenu)
        .Required()
        .Field("HelpScreen", &Game_Dialogues::HelpScreen)
        .Required()
        .Field("LoadingScreen", &Game_Dialogues::LoadingScreen)
        .Required()
        .Field("Timer", &Game_Dialogues::Timer)
        .Required()
        .Field("Timer_txt", &Game_Dialogues::Timer_txt)
        .Required()
        .Field("InstructionText", &Game_Dialogues::InstructionText)
        .Required() &&
    Registry::Record<SFX_Objects>("SFX_Objects")
        .Field("BGMusicLoops", &SFX_Objects::BGMusicLoops)
        .Required()
        .Field("LevelCompleteSFX", &SFX_Objects::LevelCompleteSFX)
        .Field("LevelFailedSFX", &SFX_Objects::LevelFailedSFX)
        .Field("CountDown", &SFX_Objects::CountDown)
        .Required() &&
    Registry::Record<Player_Attributes>("Player_Attributes")
        .Field("PlayerObject", &Player_Attributes::PlayerObject)
        .Required()
        .Field("PlayerControls", &Player_Attributes::PlayerControls)
        .Required();
}  // namespace

// Compares the value with each entry of the enum's table, so RewardTypes::Other gives "Other" and
// a cast number such as 7 falls through to the empty text. Do not call it from another file's
// static initialisers, which may run before the registration above.
std::string RewardTypeName(RewardTypes type) {
    for (const auto& [name, value] : engine::EnumInfo<RewardTypes>::Values())
        if (value == type) return name;
    return {};
}
