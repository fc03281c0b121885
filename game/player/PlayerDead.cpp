/*
 * Turns both forms of the flight kit's death announcement into a lost level, reason 0.
 */
#include "game/player/PlayerDead.h"

#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "game/framework/GameManager.h"

namespace {
// Both handlers carry the name "OnDead", so the announcement is answered with or without a killer
// argument.
const bool kRegistered = engine::Registry::Component<PlayerDead>("PlayerDead")
                             .Operation("OnDead", &PlayerDead::OnDead)
                             .Operation("OnDead", &PlayerDead::OnDeadWithoutKiller);
}  // namespace

void PlayerDead::OnDead(engine::Ref<engine::SceneObject> /*killer*/) {
    Orvan::GameManager::Instance().GameLoose(0);
}

void PlayerDead::OnDeadWithoutKiller() {
    Orvan::GameManager::Instance().GameLoose(0);
}
