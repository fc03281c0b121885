#pragma once

// Private to engine/physics: the world's queryable objects grouped by layer, and the query path
// that tests a few layers' objects one by one. Never include it from a public header.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/physics/detail/BulletState.h"

namespace engine::physics_detail {

/// The queryable objects by layer (layer l's from start[l] to start[l + 1]), rebuilt after
/// objects come, go or change layer. A query on a few layers tests those alone: the broadphase
/// would hand it every object in its box (a monster's view of the player's layer spans the
/// whole crowd).
struct LayerGroups {
    std::vector<btCollisionObject*> objects;
    std::array<std::uint32_t, 33> start{};
    bool dirty = true;

    /// Objects entered or left Bullet's world, or changed layer: group them again before the
    /// next query.
    void MarkDirty() { dirty = true; }
    /// Groups `world`'s objects again if they changed since the last time.
    void Index(const btCollisionWorld& world);
    /// Bullet's contactTest of `probe` against what the query accepts, with the same results.
    void ContactTest(btDiscreteDynamicsWorld& world, btCollisionObject& probe,
                     btCollisionWorld::ContactResultCallback& cb, LayerMask mask,
                     QueryTriggers triggers);
};

}  // namespace engine::physics_detail
