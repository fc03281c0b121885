#pragma once

// Private to engine/physics: what a Bullet collision object stands for. Its id, its user
// pointer and its layer, and the way back from a Bullet hit (object, shape, compound child) to
// the engine's collider. Never include it from a public header.

#include <cstdint>
#include <utility>

#include "engine/physics/Physics.h"
#include "engine/physics/detail/BulletState.h"

namespace engine::physics_detail {

// The proxy id is kept in the object too, so that the contact scan need not follow the user
// pointer of every manifold's bodies.
inline void SetObjectId(btCollisionObject& object, std::uint64_t id) {
    object.setUserIndex2(static_cast<int>(static_cast<std::uint32_t>(id)));
    object.setUserIndex3(static_cast<int>(static_cast<std::uint32_t>(id >> 32)));
}
inline std::uint64_t ObjectId(const btCollisionObject& object) {
    return static_cast<std::uint32_t>(object.getUserIndex2()) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(object.getUserIndex3())) << 32;
}

inline ProxyInfo* InfoOf(const btCollisionObject* object) {
    return object ? static_cast<ProxyInfo*>(object->getUserPointer()) : nullptr;
}

/// Gives the proxy `layer`, with that layer's bit and the layers it collides with now.
inline void SetLayer(ProxyInfo& info, int layer) {
    info.layer = layer;
    info.layerBit = Physics::LayerBit(layer);
    info.collidesWith = Physics::LayerCollisionMask(layer);
}

// The shape that identifies a collider: the compound child, else the object's own shape.
inline const btCollisionShape* KeyShape(const btCollisionObject* object,
                                        const btCollisionShape* part) {
    const btCollisionShape* own = object->getCollisionShape();
    return own->isCompound() ? part : own;
}

/// A collision object and the shape of it that identifies a collider (see KeyShape).
using ObjectPart = std::pair<const btCollisionObject*, const btCollisionShape*>;

inline ColliderState* StateOfShape(const btCollisionShape* shape) {
    return shape ? static_cast<ColliderState*>(shape->getUserPointer()) : nullptr;
}

inline Collider* ColliderOfShape(const btCollisionShape* shape) {
    const ColliderState* s = StateOfShape(shape);
    return s ? s->collider : nullptr;
}

// The state of the collider behind a query hit, as ResolveCollider finds it.
inline ColliderState* ResolveState(const btCollisionObject* object, const btCollisionShape* part,
                                   int child) {
    if (!object->getUserPointer()) return nullptr;
    const btCollisionShape* own = object->getCollisionShape();
    if (!own->isCompound()) return StateOfShape(own);
    const auto* compound = static_cast<const btCompoundShape*>(own);
    if (part && part != own)
        if (ColliderState* s = StateOfShape(part)) return s;
    if (child >= 0 && child < compound->getNumChildShapes())
        return StateOfShape(compound->getChildShape(child));
    return compound->getNumChildShapes() > 0 ? StateOfShape(compound->getChildShape(0)) : nullptr;
}

// The collider behind a hit on `object`; `part` is the shape Bullet reports (may be null) and
// `child` the compound child index (-1 when unknown).
inline Collider* ResolveCollider(const btCollisionObject* object, const btCollisionShape* part,
                                 int child) {
    const ProxyInfo* info = InfoOf(object);
    if (!info) return nullptr;
    if (info->kind == ProxyKind::Collider) return info->collider.Get();
    const btCollisionShape* own = object->getCollisionShape();
    if (own->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(own);
        if (part && part != own)
            if (Collider* c = ColliderOfShape(part)) return c;
        if (child >= 0 && child < compound->getNumChildShapes())
            return ColliderOfShape(compound->getChildShape(child));
        return compound->getNumChildShapes() > 0 ? ColliderOfShape(compound->getChildShape(0))
                                                 : nullptr;
    }
    return ColliderOfShape(own);
}

}  // namespace engine::physics_detail
