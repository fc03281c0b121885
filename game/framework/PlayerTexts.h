#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

/// What the game writes for the player at run time, looked up in one table so that a language
/// is one more table. `{}` in a text stands for the next value given to Say.
enum class PlayerText {
    ResetQuestion,  ///< the confirmation before the saved progress is erased
    LevelCompleteTitle,
    LevelCompleteTime,  ///< game time left at the end
    LevelCompleteRewards,  ///< the reward bands the level reports
    LevelCompleteNoReward,
    LevelCompleteUnlocked,  ///< the next level is open
    LevelCompleteLastLevel,
    LevelFailedTitle,
    LevelFailedHealth,
    LevelFailedTime,
    LevelFailedFlyingTruck,
    GameCompleteTitle,
    GameCompleteBody,
    SettingOn,
    SettingOff,
    CreditsPage,  ///< which page of the credits is shown, of how many
    CreditsUnreadable,
    Count
};

/// The text of `id` in the game's language, every `{}` replaced by the next of `values` in turn.
std::string Say(PlayerText id, std::initializer_list<std::string_view> values = {});
