#include "engine/pool/PooledObject.h"

#include "engine/core/Registry.h"
#include "engine/pool/ObjectPool.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<PooledObject>("PooledObject");
}  // namespace

ObjectPool* PooledObject::Pool() const {
    // Only a pool sets it, to itself (the tag is neither saved nor loaded).
    return static_cast<ObjectPool*>(mPool.Get());
}

}  // namespace engine
