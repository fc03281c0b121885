// The physics world's queries: rays, sphere casts and sphere overlaps.

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/QueryCallbacks.h"
#include "engine/physics/detail/WorldImpl.h"

namespace engine {

using namespace physics_detail;

// Finds the nearest hit only. Without its all flag the callback keeps at most one hit, replaced by
// each nearer one, so the front element is the answer and an empty list is a miss.
std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction,
                                                float maxDistance, LayerMask mask,
                                                QueryTriggers triggers) {
    if (!ValidCast(direction, maxDistance)) return std::nullopt;
    mImpl->SyncForQuery();
    RayCallback cb;
    cb.mask = mask;
    cb.triggers = triggers;
    cb.world = &mImpl->World();
    cb.from = ToBt(origin);
    // Normalizing makes maxDistance a length in world units, whatever the length of the caller's
    // vector; the cap holds the end point within kUnlimitedDistance of the origin when a larger
    // limit is passed.
    cb.to = ToBt(origin + glm::normalize(direction) * std::min(maxDistance, kUnlimitedDistance));
    mImpl->World().rayTest(cb.from, cb.to, cb);
    if (cb.hits.empty()) return std::nullopt;
    return cb.hits.front();
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction,
                                                 float maxDistance, LayerMask mask,
                                                 QueryTriggers triggers) {
    std::vector<RaycastHit> hits;
    RaycastAll(origin, direction, hits, maxDistance, mask, triggers);
    return hits;
}

std::size_t PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction,
                                     std::vector<RaycastHit>& out, float maxDistance,
                                     LayerMask mask, QueryTriggers triggers) {
    // Emptied before the arguments are checked, so a rejected cast leaves no hits from an earlier
    // call. It also means the callback starts with an empty list after the swap below.
    out.clear();
    if (!ValidCast(direction, maxDistance)) return 0;
    mImpl->SyncForQuery();
    RayCallback cb;
    cb.all = true;
    cb.mask = mask;
    cb.triggers = triggers;
    cb.world = &mImpl->World();
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + glm::normalize(direction) * std::min(maxDistance, kUnlimitedDistance));
    // The callback fills the caller's buffer, so that its capacity carries over between calls.
    cb.hits.swap(out);
    mImpl->World().rayTest(cb.from, cb.to, cb);
    out.swap(cb.hits);
    const auto nearer = [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance < b.distance;
    };
    // Nearest first, equal distances in Bullet's order. A ray hits a few colliders: sorted in
    // place, without the buffer a stable sort takes from the heap.
    if (out.size() <= 16) {
        // Insertion sort. The strict comparison stops at an equal distance, which keeps ties in
        // order: 5, 2a, 2b becomes 2a, 5, 2b and then 2a, 2b, 5.
        for (std::size_t i = 1; i < out.size(); ++i)
            for (std::size_t j = i; j > 0 && nearer(out[j], out[j - 1]); --j)
                std::swap(out[j], out[j - 1]);
    } else {
        std::stable_sort(out.begin(), out.end(), nearer);
    }
    return out.size();
}

// Works in two passes: a contact test at the origin records the shapes the sphere already touches,
// then the sweep ignores those and keeps the nearest of the others. A collider overlapped at the
// start is therefore not reported as a hit at distance zero.
std::optional<RaycastHit> PhysicsWorld::SphereCast(const Vec3& origin, float radius,
                                                   const Vec3& direction, float maxDistance,
                                                   LayerMask mask, QueryTriggers triggers) {
    // Written as a negation so that a NaN radius is refused too; a plain radius <= 0 would let it
    // through.
    if (!ValidCast(direction, maxDistance) || !(radius > 0)) return std::nullopt;
    mImpl->SyncForQuery();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    probe.setWorldTransform(from);
    OverlapCollector start;
    start.probe = &probe;
    start.mask = mask;
    start.triggers = triggers;
    // The world's buffer, taken for the call: nothing is allocated once it has grown.
    start.parts.swap(mImpl->castStartParts);
    start.parts.clear();
    mImpl->ContactTest(probe, start, mask, triggers);

    const float length = std::min(maxDistance, kUnlimitedDistance);
    const btTransform to(btQuaternion::getIdentity(),
                         ToBt(origin + glm::normalize(direction) * length));
    SweepCallback cb;
    cb.mask = mask;
    cb.triggers = triggers;
    // The callback only points at this list, so the buffer must stay in start.parts until the
    // sweep has finished.
    cb.skip = &start.parts;
    cb.length = length;
    mImpl->World().convexSweepTest(&sphere, from, to, cb, 0);
    // Hands the buffer back with whatever capacity it gained. A return added between the two swaps
    // would lose that capacity for later casts.
    start.parts.swap(mImpl->castStartParts);
    return cb.hit;
}

std::vector<Ref<Collider>> PhysicsWorld::OverlapSphere(const Vec3& center, float radius,
                                                       LayerMask mask, QueryTriggers triggers) {
    std::vector<Ref<Collider>> out;
    OverlapSphere(center, radius, out, mask, triggers);
    return out;
}

// Colliders are marked as bits by rank and read back afterwards. One with several contact points
// or shapes still appears once, and the result comes out in rank order rather than in the order
// Bullet found the contacts.
std::size_t PhysicsWorld::OverlapSphere(const Vec3& center, float radius,
                                        std::vector<Ref<Collider>>& out, LayerMask mask,
                                        QueryTriggers triggers) {
    out.clear();
    // Refuses negative, NaN and infinite radii. Zero is accepted here, unlike in SphereCast, and
    // tests a single point.
    if (!(radius >= 0) || !std::isfinite(radius)) return 0;
    mImpl->SyncForQuery();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    // Nothing in Bullet's query calls back into the world: the world's bits serve the call.
    std::vector<std::uint64_t>& words = mImpl->hitWords;
    // The ranks must not change between marking and reading back, since a bit means nothing but a
    // position in this list.
    const std::vector<ColliderState*>& ranked = mImpl->ranks.ranked;
    // Sized to the ranks' room, which changes less often than their count.
    if (const std::size_t n = (ranked.capacity() >> 6) + 1; words.size() < n) words.resize(n);
    RankBits found;
    found.words = &words;
    found.ranked = &ranked;
    OverlapCollector cb;
    cb.probe = &probe;
    cb.mask = mask;
    cb.triggers = triggers;
    cb.colliders = &found;
    mImpl->ContactTest(probe, cb, mask, triggers);
    for (std::size_t w = found.low; w <= found.high && w < words.size(); ++w) {
        // Visits the set bits from lowest to highest, clearing one per turn. Bit 6 of word 1 gives
        // (1 << 6) | 6, so it stands for ranked[70].
        for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
            out.push_back(ranked[(w << 6) | std::countr_zero(bits)]->self);
        // The words are shared by later calls and must be all zero between them; a bit left set
        // would report a collider that was not touched.
        words[w] = 0;
    }
    return out.size();
}

}  // namespace engine
