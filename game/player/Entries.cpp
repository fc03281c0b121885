/*
 * Reads the stored character index afresh on each call.
 */
#include "game/player/Entries.h"

#include "engine/data/PersistentStore.h"

namespace player {

std::int32_t ActivePlayerNo() {
    return engine::PersistentStore::GetInt("ActivePlayerNo", 0);
}

}  // namespace player
