#include "game/player/CombatEvents.h"

#include "engine/core/Context.h"

namespace player {

namespace {
CombatEvents& State() {
    return engine::ContextState<CombatEvents>();
}
}  // namespace

const CombatEvents& Combat() {
    return State();
}

void NoteEnemyHit() {
    ++State().enemyHits;
}

void NotePlayerHurt() {
    ++State().playerHurts;
}

}  // namespace player
