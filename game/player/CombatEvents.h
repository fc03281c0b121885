#pragma once

#include <cstdint>

namespace player {

/// What the fight did so far in this engine's run, for the HUD to answer: counts only grow.
struct CombatEvents {
    std::uint64_t enemyHits = 0;  ///< hits that hurt an enemy (monster, truck, weapon-kit target)
    std::uint64_t playerHurts = 0;  ///< hits that hurt the player (any body, the flying truck)
    std::uint64_t playerShots = 0;  ///< shots the player fired (robot and car)
    double damageTaken = 0;  ///< the player's health (and flying truck's hit points) lost
    std::uint64_t lastHitFrame = ~std::uint64_t{0};  ///< the frame and enemy of the last hit
    const void* lastHitEnemy = nullptr;
};

/// The run's counts.
const CombatEvents& Combat();
/// `enemy` took damage; its messages of one frame count as one hit.
void NoteEnemyHit(const void* enemy);
/// The player took `amount` of damage.
void NotePlayerHurt(double amount);
/// The player fired a shot.
void NotePlayerShot();

}  // namespace player
