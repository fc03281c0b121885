#pragma once

// Private to engine/physics: the scene order of colliders (object sequence, then place among
// the object's components), by which contacts are delivered, a body's solids are laid out and
// overlap hits are listed; and the world's registered colliders kept ranked in that order.
// Never include it from a public header.

#include <algorithm>
#include <compare>
#include <cstdint>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/detail/BulletState.h"

namespace engine::physics_detail {

inline std::size_t ComponentIndex(const Component& c) {
    const auto& list = c.Object().Components();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &c) return i;
    return list.size();
}

// Scene order of colliders: object sequence, then place among the object's components.
struct ColliderOrder {
    std::uint64_t sequence = 0;
    std::size_t index = 0;
    friend auto operator<=>(const ColliderOrder&, const ColliderOrder&) = default;
};
inline ColliderOrder OrderOf(const Collider& c) {
    return {c.Object().Sequence(), ComponentIndex(c)};
}

// In place: a pooled shot joins its body's compound every time it is spawned, and the keys are
// unique, so the order is the same as any sort's.
inline void SortColliders(std::vector<Ref<Collider>>& list) {
    std::erase_if(list, [](const Ref<Collider>& r) { return !r.Get(); });
    std::sort(list.begin(), list.end(), [](const Ref<Collider>& a, const Ref<Collider>& b) {
        return OrderOf(*a.Get()) < OrderOf(*b.Get());
    });
}

/// Every registered collider in scene order; each state knows its rank. Kept in order as
/// colliders come and go.
struct ColliderRanks {
    std::vector<ColliderState*> ranked;

    static bool RankedBefore(const ColliderState* a, const ColliderState* b) {
        if (a->sequence != b->sequence) return a->sequence < b->sequence;
        return ComponentIndex(*a->collider) < ComponentIndex(*b->collider);
    }
    void Renumber(std::size_t from) {
        for (std::size_t i = from; i < ranked.size(); ++i)
            ranked[i]->rank = static_cast<std::uint32_t>(i);
    }
    void Rank(ColliderState& s) {
        const auto at = std::upper_bound(ranked.begin(), ranked.end(), &s, &RankedBefore);
        const std::size_t from = static_cast<std::size_t>(at - ranked.begin());
        ranked.insert(at, &s);
        Renumber(from);
    }
    void Unrank(ColliderState& s) {
        if (s.rank >= ranked.size() || ranked[s.rank] != &s) return;
        ranked.erase(ranked.begin() + s.rank);
        Renumber(s.rank);
    }
};

}  // namespace engine::physics_detail
