#pragma once

// Private to engine/physics: the filter that Bullet's broadphase proxies carry, the pair filter
// that reads it, and the test every query applies with it. Never include it from a public
// header.

#include <cstdint>

#include "engine/physics/Physics.h"
#include "engine/physics/detail/BulletState.h"
#include "engine/physics/detail/Proxy.h"

namespace engine::physics_detail {

// The pair filter reads what it needs from the broadphase proxies themselves: the filter group
// carries the layer number and the flags below, the filter mask the layers collided with.
inline constexpr int kLayerBits = 0x1f;
inline constexpr int kHasShapeBit = 1 << 5;
inline constexpr int kTriggerBit = 1 << 6;
inline constexpr int kDynamicBit = 1 << 7;
inline constexpr int kAttachedBit = 1 << 8;
// A separate collider riding on a body: compare the bodies.
inline constexpr int kRiderBit = 1 << 9;
inline constexpr int kKnownBit = 1 << 10;  // set by the engine on every object it adds

inline int FilterGroup(const ProxyInfo& info) {
    int group = (info.layer & kLayerBits) | kKnownBit;
    if (info.hasShape && info.layerBit.Bits() != 0) group |= kHasShapeBit;
    if (info.trigger) group |= kTriggerBit;
    if (info.dynamic) group |= kDynamicBit;
    if (info.attached) group |= kAttachedBit;
    if (info.kind == ProxyKind::Collider && info.bodyKey) group |= kRiderBit;
    return group;
}

inline int FilterMask(const ProxyInfo& info) {
    return static_cast<int>(info.collidesWith.Bits());
}

// Whether a query with `mask` and `triggers` looks at this proxy.
inline bool QueryAccepts(const btBroadphaseProxy* proxy, LayerMask mask, QueryTriggers triggers) {
    const int g = proxy->m_collisionFilterGroup;
    if (!(g & kKnownBit) || !(g & kHasShapeBit)) return false;
    if (!((mask.Bits() >> (g & kLayerBits)) & 1u)) return false;
    return !((g & kTriggerBit) && triggers == QueryTriggers::Ignore);
}

// The layer whose group a proxy's object is in, or -1 when no query sees it.
inline int QueryLayerOf(const btCollisionObject* o) {
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    const int g = proxy ? proxy->m_collisionFilterGroup : 0;
    return (g & kKnownBit) && (g & kHasShapeBit) ? g & kLayerBits : -1;
}

// Which pairs of proxies Bullet's broadphase keeps: both layers meet the other, never two parts
// of one body; a trigger pair needs a side on a body, a solid pair a simulated side.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const int g0 = p0->m_collisionFilterGroup, g1 = p1->m_collisionFilterGroup;
        if (!(g0 & g1 & kKnownBit)) return false;
        if (!(g0 & g1 & kHasShapeBit)) return false;
        const auto m0 = static_cast<std::uint32_t>(p0->m_collisionFilterMask);
        const auto m1 = static_cast<std::uint32_t>(p1->m_collisionFilterMask);
        if (!((m0 >> (g1 & kLayerBits)) & 1u) || !((m1 >> (g0 & kLayerBits)) & 1u)) return false;
        if ((g0 | g1) & kRiderBit) {
            const ProxyInfo* a = InfoOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
            const ProxyInfo* b = InfoOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
            if (!a || !b || (a->bodyKey && a->bodyKey == b->bodyKey)) return false;
        }
        if ((g0 | g1) & kTriggerBit) return ((g0 | g1) & kAttachedBit) != 0;
        return ((g0 | g1) & kDynamicBit) != 0;
    }
};

}  // namespace engine::physics_detail
