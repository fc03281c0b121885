#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/ContextValue.h"

/// The saved progress: highest unlocked level, coin balance and the integrity value of the two.
/// The member order is the order of the saved JSON object.
class SaveData {
public:
    /// Level 1, no coins, no integrity value.
    SaveData() = default;
    /// The given level and coins, no integrity value.
    SaveData(std::int32_t levels, std::int32_t coins) : Level(levels), Coins(coins) {}

    std::int32_t Level = 1;  ///< highest level the player may start, counted from 1
    std::int32_t Coins = 0;  ///< coin balance
    std::string hashOfSaveData;  ///< 64 lowercase hexadecimal characters, or empty

    /// The current record; empty until the shared initialisation makes one, then kept for the
    /// rest of the run.
    static inline engine::ContextValue<std::unique_ptr<SaveData>, struct SaveDataInstance> Instance;
};
