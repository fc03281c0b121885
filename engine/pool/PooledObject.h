#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class ObjectPool;

/// Put on every instance by its pool, so the instance can be given back without naming the pool.
/// A copy of an instance made outside the pool carries a fresh one that belongs to no pool.
class PooledObject : public Component {
public:
    /// The pool that made this instance, or null (a copy, or the pool is gone).
    ObjectPool* Pool() const;

private:
    friend class ObjectPool;
    Ref<Component> mPool;  // an ObjectPool
    std::uint32_t mIndex = 0;  // slot in the pool
};

}  // namespace engine
