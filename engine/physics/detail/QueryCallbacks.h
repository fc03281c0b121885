#pragma once

// Private to engine/physics: the Bullet result callbacks behind the world's queries. Each keeps
// Bullet to the query's layers and trigger choice and turns Bullet's hits into the engine's.
// Never include it from a public header.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/physics/detail/BulletState.h"
#include "engine/physics/detail/Filters.h"
#include "engine/physics/detail/Proxy.h"

namespace engine::physics_detail {

/// Whether a cast along `direction` for `maxDistance` can hit anything.
inline bool ValidCast(const Vec3& direction, float maxDistance) {
    return maxDistance > 0 && glm::dot(direction, direction) > 1e-12f && std::isfinite(maxDistance);
}

// The colliders a query found, as bits of their rank in the world's scene order (see
// ColliderRanks): marking is one store per hit, and reading the words in order gives the hits
// in scene order without a sort, each once.
struct RankBits {
    std::vector<std::uint64_t>* words = nullptr;
    const std::vector<ColliderState*>* ranked = nullptr;
    std::size_t low = ~std::size_t{0}, high = 0;  // words touched

    void Mark(const ColliderState& s) {
        const std::size_t r = s.rank;
        if (r >= ranked->size() || (*ranked)[r] != &s) return;
        const std::size_t w = r >> 6;
        (*words)[w] |= std::uint64_t{1} << (r & 63);
        low = std::min(low, w);
        high = std::max(high, w);
    }
};

/// Raycast and RaycastAll: the nearest hit, or every hit.
struct RayCallback : btCollisionWorld::RayResultCallback {
    LayerMask mask = kAllLayers;
    QueryTriggers triggers = QueryTriggers::Collide;
    bool all = false;
    btVector3 from, to;
    btCollisionWorld* world = nullptr;
    std::vector<RaycastHit> hits;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return QueryAccepts(proxy, mask, triggers);
    }
    /// A ray that starts inside a collider does not hit it.
    bool StartsInside(const btCollisionObject* object, const btCollisionShape* part) const;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override;
};

/// The (object, shape) pairs that a sphere overlaps (casts skip them), or the colliders found.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    LayerMask mask = kAllLayers;
    QueryTriggers triggers = QueryTriggers::Collide;
    std::vector<ObjectPart> parts;
    // Colliders found (else the parts are listed).
    RankBits* colliders = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return QueryAccepts(proxy, mask, triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override;
};

/// SphereCast: the nearest hit of the swept sphere, past what it overlaps at its start.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    LayerMask mask = kAllLayers;
    QueryTriggers triggers = QueryTriggers::Collide;
    const std::vector<ObjectPart>* skip = nullptr;
    std::optional<RaycastHit> hit;
    float length = 0;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return QueryAccepts(proxy, mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normalInWorldSpace) override;
};

}  // namespace engine::physics_detail
