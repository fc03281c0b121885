/*
 * Places a given body at a level's start and remembers it, so that ActiveCurrentPlayer can switch
 * it on later. A null body or a missing placement changes nothing, and activePlayer keeps its
 * earlier value.
 */
#include "game/player/PlayerSpawnManager.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "game/player/Entries.h"

namespace {
const bool kRegistered =
    engine::Registry::Component<PlayerSpawnManager>("PlayerSpawnManager")
        .Field("playerPositions", &PlayerSpawnManager::playerPositions)
        .Field("activePlayer", &PlayerSpawnManager::activePlayer)
        .Operation("ActiveCurrentPlayer", &PlayerSpawnManager::ActiveCurrentPlayer);
}  // namespace

void PlayerSpawnManager::SetPlayerInitailPosition(engine::SceneObject* Player,
                                                  std::int32_t currentLevel) {
    if (!Player) return;
    // currentLevel is the array index itself; nothing is subtracted here.
    engine::SceneObject* start =
        player::Entry(*this, playerPositions, "playerPositions", currentLevel);
    if (!start) return;
    player::PlaceAt(*Player, *start);
    activePlayer = Player;
    // At index 1, the second entry, the body waits switched off until ActiveCurrentPlayer is
    // called.
    if (currentLevel == 1) Player->SetActive(false);
    engine::Log::Info("Player is Getting " + Player->Name());
}

void PlayerSpawnManager::ActiveCurrentPlayer() {
    player::SetActive(activePlayer, true);
}
