/*
 * Keeps one set of fight counters in the engine's context state; the Note functions raise them and
 * Combat() hands out a read-only view.
 */
#include "game/player/CombatEvents.h"

#include "engine/core/Context.h"
#include "engine/core/Time.h"

namespace player {

namespace {
CombatEvents& State() {
    return engine::ContextState<CombatEvents>();
}
}  // namespace

const CombatEvents& Combat() {
    return State();
}

void NoteEnemyHit(const void* enemy) {
    CombatEvents& s = State();
    const std::uint64_t frame = engine::Time::FrameCount();
    // A robot bullet delivers two messages; the player saw one hit.
    if (frame == s.lastHitFrame && enemy == s.lastHitEnemy) return;
    // Only the latest hit is remembered: A, B, A within one frame counts three.
    s.lastHitFrame = frame;
    s.lastHitEnemy = enemy;
    ++s.enemyHits;
}

void NotePlayerHurt(double amount) {
    ++State().playerHurts;
    State().damageTaken += amount;
}

void NotePlayerShot() {
    ++State().playerShots;
}

}  // namespace player
