#pragma once

// Private to engine/physics: the world's contact and trigger bookkeeping. Which pairs touch,
// which started or stopped touching in the last step, and the delivery of their enter and exit
// callbacks in scene order. Never include it from a public header.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collision.h"
#include "engine/physics/detail/BulletState.h"
#include "engine/physics/detail/SceneOrder.h"

namespace engine::physics_detail {

/// A pair of proxies that touch, keyed by their ids (lo < hi).
struct PairRecord {
    std::uint64_t lo = 0, hi = 0;
    bool trigger = false;
    Ref<Collider> colliderLo, colliderHi;
    Ref<Rigidbody> bodyLo, bodyHi;
};

struct PairEvent {
    PairRecord record;
    bool enter = true;
    // Entries of the world's contact buffer, seen from the lo side.
    std::size_t contactsBegin = 0, contactsEnd = 0;
    Vec3 velocityLo{0}, velocityHi{0};
    ColliderOrder orderA, orderB;  // sorted
};

/// The touching pairs of one world, and the scratch of a step's events, kept so that a steady
/// step allocates nothing.
struct ContactBook {
    std::vector<PairRecord> touching;  // sorted by (lo, hi)

    /// A manifold of a pair not touching before the step.
    struct Candidate {
        std::uint64_t lo, hi;
        const btPersistentManifold* manifold;
        bool loIsBody0;
        btScalar separation;
        std::uint32_t index;  // Bullet's order, which a pair's manifolds keep
    };
    std::vector<Candidate> candidates;  // manifolds of pairs not touching before
    std::vector<std::uint8_t> stillTouching;  // per entry of `touching`
    struct PairSlot {
        std::uint64_t lo = 0, hi = 0;
        std::uint32_t entry = 0;  // index + 1 into `touching`, 0 when free
    };
    std::vector<PairSlot> pairSlots;
    bool pairIndexDirty = true;
    std::vector<PairRecord> nextTouching;
    std::vector<PairEvent> events;
    std::vector<std::uint32_t> eventOrder;
    std::vector<ContactPoint> eventContacts;
    std::vector<Ref<Component>> receivers;  // a stack: callbacks may deliver again
    std::vector<ContactPoint> sideContacts;
    std::size_t buffersFor = 0;  // the object count the buffers were last sized to

    /// Forgets every pair of the proxy `id` (it left Bullet's world).
    void Purge(std::uint64_t id);
    /// Sizes the buffers to `world` as it grows (see the definition).
    void Reserve(btCollisionWorld& world);
    /// Compares the manifolds of the step just run with the pairs touching before it: the
    /// pairs that stopped and started touching become the step's events, in delivery order.
    void Collect(btCollisionDispatcher& dispatcher);
    /// Calls OnCollisionEnter/Exit and OnTriggerEnter/Exit for the collected events.
    void Deliver();

private:
    /// A body's velocity at the start of the step just run (a kinematic body's current one).
    static Vec3 StartVelocity(const Ref<Rigidbody>& r);
    static std::size_t PairHash(std::uint64_t lo, std::uint64_t hi);
    void RebuildPairIndex();
    std::ptrdiff_t FindTouching(std::uint64_t lo, std::uint64_t hi) const;
    void AddExit(std::vector<PairEvent>& events, const PairRecord& record);
    void AddEnter(std::vector<PairEvent>& events, std::vector<PairRecord>& next,
                  const std::vector<Candidate>& group, std::size_t begin, std::size_t end);
    template <class Fn>
    void ForReceivers(Collider& c, const Ref<Rigidbody>& body, Fn&& fn);
};

}  // namespace engine::physics_detail
