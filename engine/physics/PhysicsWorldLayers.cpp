// The per-layer object groups of a physics world and the few-layers query path.

#include <bit>

#include "engine/physics/detail/Filters.h"
#include "engine/physics/detail/LayerGroups.h"

namespace engine::physics_detail {

namespace {
// A query tests its layers' objects one by one when they are at most this share of the world.
constexpr std::size_t kFewObjectsRatio = 4;
}  // namespace

void LayerGroups::Index(const btCollisionWorld& world) {
    if (!dirty) return;
    const btCollisionObjectArray& all = world.getCollisionObjectArray();
    std::array<std::uint32_t, 33> next{};
    for (int i = 0; i < all.size(); ++i)
        if (const int l = QueryLayerOf(all[i]); l >= 0) ++next[static_cast<std::size_t>(l) + 1];
    for (std::size_t l = 1; l < next.size(); ++l) next[l] += next[l - 1];
    start = next;
    // Room to spare, so that objects switching on and off stay off the heap.
    if (objects.capacity() < next[32]) objects.reserve(2 * next[32]);
    objects.resize(next[32]);
    for (int i = 0; i < all.size(); ++i)
        if (const int l = QueryLayerOf(all[i]); l >= 0) objects[next[l]++] = all[i];
    dirty = false;
}

void LayerGroups::ContactTest(btDiscreteDynamicsWorld& world, btCollisionObject& probe,
                              btCollisionWorld::ContactResultCallback& cb, LayerMask mask,
                              QueryTriggers triggers) {
    Index(world);
    std::size_t few = 0;
    for (std::uint32_t bits = mask.Bits(); bits != 0; bits &= bits - 1) {
        const int l = std::countr_zero(bits);
        few += start[l + 1] - start[l];
    }
    if (few * kFewObjectsRatio >= static_cast<std::size_t>(world.getNumCollisionObjects())) {
        world.contactTest(&probe, cb);
        return;
    }
    // The broadphase's own test: an object's leaf box against the probe's box.
    btVector3 aabbMin, aabbMax;
    probe.getCollisionShape()->getAabb(probe.getWorldTransform(), aabbMin, aabbMax);
    const btDbvtVolume bounds = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (std::uint32_t bits = mask.Bits(); bits != 0; bits &= bits - 1) {
        const int l = std::countr_zero(bits);
        for (std::uint32_t i = start[l]; i < start[l + 1]; ++i) {
            btCollisionObject* object = objects[i];
            const auto* proxy = static_cast<const btDbvtProxy*>(object->getBroadphaseHandle());
            if (!QueryAccepts(proxy, mask, triggers)) continue;
            if (!proxy->leaf || !Intersect(proxy->leaf->volume, bounds)) continue;
            world.contactPairTest(&probe, object, cb);
        }
    }
}

}  // namespace engine::physics_detail
