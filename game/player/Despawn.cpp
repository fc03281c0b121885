#include "game/player/Despawn.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/pool/ObjectPool.h"
#include "engine/pool/Pool.h"

namespace {
const bool kRegistered =
    engine::Registry::Component<Despawn>("Despawn").Field("Time", &Despawn::Time);
}  // namespace

void Despawn::OnSpawned() {
    // Several pools may share the name (one per template): the one that made this instance
    // takes it back.
    engine::ObjectPool* pool = engine::Pool::PoolOf(&Object());
    if (!pool || pool->poolName != kPoolName) {
        engine::Log::Error("Despawn on \"" + Object().Path() +
                           "\": not an instance of the pool \"" + std::string(kPoolName) + "\"");
        return;
    }
    pool->Despawn(Object(), Time);
}
