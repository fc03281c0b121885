#pragma once

#include <cstdint>

namespace player {

/// What the fight did so far in this engine's run, for the HUD to answer: counts only grow.
struct CombatEvents {
    std::uint64_t enemyHits = 0;  ///< hits that hurt an enemy (monster, truck, weapon-kit target)
    std::uint64_t playerHurts = 0;  ///< hits that hurt the player (any body, the flying truck)
};

/// The run's counts.
const CombatEvents& Combat();
/// An enemy took damage.
void NoteEnemyHit();
/// The player took damage.
void NotePlayerHurt();

}  // namespace player
