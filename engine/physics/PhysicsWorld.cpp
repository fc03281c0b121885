/*
 * Keeps a Bullet dynamics world in step with a scene's Rigidbody and Collider components, runs the
 * fixed step and answers ray, sphere-cast and overlap queries. AddBody and AddCollider register
 * components and mark what is out of date; Sync later turns that into Bullet shapes, objects and
 * poses. A step runs Sync, Bullet's simulation and WriteBack into the scene objects, then
 * CollectEvents compares the touching pairs with those known before and Deliver calls the
 * components. Queries go through SyncForQuery first, so that they see changes made since the last
 * sync. ProxyInfo and ColliderState, reached through Bullet's user pointers, lead from a Bullet
 * hit back to the component.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/BulletState.h"

namespace engine {

using namespace physics_detail;

namespace {

// Registration is a side effect of initialising this constant; the factory then makes a new world
// for the scene it is called with.
const bool kRegistered = RegisterSceneSystem([](Scene& scene) -> std::unique_ptr<SceneSystem> {
    return std::make_unique<PhysicsWorld>(scene);
});

// A trigger pair starts touching at zero separation; any pair stays touching while Bullet keeps
// a contact point for it, so resting contacts do not flicker between entry and exit.
constexpr btScalar kEnterSeparation = 0;
// Overlap queries accept points this far apart, metres (Bullet reports near misses too).
constexpr btScalar kOverlapSlop = 1e-5f;
// Bullet takes a mass of 0 to mean a static body, so ApplySettings raises zero and negative masses
// to this value for bodies that are simulated.
constexpr float kMinimumMass = 1e-7f;
// A query tests its layers' objects one by one when they are at most this share of the world.
constexpr std::size_t kFewObjectsRatio = 4;

// The proxy id is kept in the object too, so that the contact scan need not follow the user
// pointer of every manifold's bodies.
void SetObjectId(btCollisionObject& object, std::uint64_t id) {
    // Bullet's user indices are ints, so the 64-bit id is split: the low half goes to index 2, the
    // high half to index 3. The id 0x100000002 is stored as 2 and 1, and ObjectId must join the
    // halves the same way round.
    object.setUserIndex2(static_cast<int>(static_cast<std::uint32_t>(id)));
    object.setUserIndex3(static_cast<int>(static_cast<std::uint32_t>(id >> 32)));
}
std::uint64_t ObjectId(const btCollisionObject& object) {
    // Each half becomes unsigned before it is widened. A negative int widened directly would fill
    // the upper 32 bits with ones and spoil the id.
    return static_cast<std::uint32_t>(object.getUserIndex2()) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(object.getUserIndex3())) << 32;
}

// Bodies and separate colliders both store the address of a ProxyInfo as their user pointer, so
// one cast serves both. Objects without a user pointer, such as the probes made for queries, give
// null.
ProxyInfo* InfoOf(const btCollisionObject* object) {
    return object ? static_cast<ProxyInfo*>(object->getUserPointer()) : nullptr;
}

// Position and rotation only. The object's scale is baked into the shape by BuildShape and into
// the centre offset, so it has no place in Bullet's transforms.
btTransform PoseOf(const SceneObject& o) {
    return btTransform(ToBt(glm::normalize(o.Rotation())), ToBt(o.Position()));
}

// The pair filter reads what it needs from the broadphase proxies themselves: the filter group
// carries the layer number and the flags below, the filter mask the layers collided with.
constexpr int kLayerBits = 0x1f;
// An object without this bit may stay in Bullet's world but takes part in no pair and no query:
// PairFilter and QueryAccepts both refuse it.
constexpr int kHasShapeBit = 1 << 5;
constexpr int kTriggerBit = 1 << 6;
constexpr int kDynamicBit = 1 << 7;
constexpr int kAttachedBit = 1 << 8;
constexpr int kRiderBit = 1 << 9;  // a separate collider riding on a body: compare the bodies
constexpr int kKnownBit = 1 << 10;  // set by the engine on every object it adds

// The result is a snapshot: Bullet keeps it on the broadphase proxy when the object is added, so a
// change of layer, trigger or dynamic state counts only after the object is removed and added
// again. A dynamic body with a shape on layer 3 gives 3 + 1024 (known) + 32 (shape) + 128
// (dynamic) + 256 (attached) = 1443.
int FilterGroup(const ProxyInfo& info) {
    int group = (info.layer & kLayerBits) | kKnownBit;
    // The five-bit mask above would turn a layer number such as 35 into 3. An object whose
    // layerBit is empty therefore loses its shape bit and stays out of pairs and queries
    // altogether.
    if (info.hasShape && info.layerBit.Bits() != 0) group |= kHasShapeBit;
    if (info.trigger) group |= kTriggerBit;
    if (info.dynamic) group |= kDynamicBit;
    if (info.attached) group |= kAttachedBit;
    if (info.kind == ProxyKind::Collider && info.bodyKey) group |= kRiderBit;
    return group;
}

// The 32 layers fill the whole int, sign bit included, which is why PairFilter casts the mask back
// to unsigned before shifting it.
int FilterMask(const ProxyInfo& info) {
    return static_cast<int>(info.collidesWith.Bits());
}

// Whether a query with `mask` and `triggers` looks at this proxy.
bool QueryAccepts(const btBroadphaseProxy* proxy, LayerMask mask, QueryTriggers triggers) {
    const int g = proxy->m_collisionFilterGroup;
    if (!(g & kKnownBit) || !(g & kHasShapeBit)) return false;
    // The mask is shifted by the object's layer number. With mask 0x8, layer 3 gives (8 >> 3) & 1
    // = 1 and passes, while layer 4 gives 0 and is refused.
    if (!((mask.Bits() >> (g & kLayerBits)) & 1u)) return false;
    return !((g & kTriggerBit) && triggers == QueryTriggers::Ignore);
}

// Decides which broadphase pairs go on to the narrow phase. The answer does not depend on which
// proxy comes first, and the group and mask words settle it except for riders, which need their
// ProxyInfo.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const int g0 = p0->m_collisionFilterGroup, g1 = p1->m_collisionFilterGroup;
        // ANDing the two groups demands the bit on both sides at once; the ORs further down ask
        // for it on at least one.
        if (!(g0 & g1 & kKnownBit)) return false;
        if (!(g0 & g1 & kHasShapeBit)) return false;
        const auto m0 = static_cast<std::uint32_t>(p0->m_collisionFilterMask);
        const auto m1 = static_cast<std::uint32_t>(p1->m_collisionFilterMask);
        // Both sides must agree: each mask has to contain the other object's layer.
        if (!((m0 >> (g1 & kLayerBits)) & 1u) || !((m1 >> (g0 & kLayerBits)) & 1u)) return false;
        // A separate collider carries the same bodyKey as the body it belongs to and as that
        // body's other separate colliders. Such pairs are dropped, so that a body does not touch
        // itself. Pairs without a rider are spared the two pointer reads.
        if ((g0 | g1) & kRiderBit) {
            const ProxyInfo* a = InfoOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
            const ProxyInfo* b = InfoOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
            if (!a || !b || (a->bodyKey && a->bodyKey == b->bodyKey)) return false;
        }
        // A trigger pair needs a body on at least one side, kinematic or not; a solid pair needs a
        // dynamic one. So two triggers without bodies do not pair, nor does a solid kinematic body
        // with a static wall.
        if ((g0 | g1) & kTriggerBit) return ((g0 | g1) & kAttachedBit) != 0;
        return ((g0 | g1) & kDynamicBit) != 0;
    }
};

// The shape that identifies a collider: the compound child, else the object's own shape.
const btCollisionShape* KeyShape(const btCollisionObject* object, const btCollisionShape* part) {
    // For a triangle mesh Bullet can report the single triangle it tested as the shape. A key has
    // to be the same for the whole collider, hence the object's own shape for anything but a
    // compound.
    const btCollisionShape* own = object->getCollisionShape();
    return own->isCompound() ? part : own;
}

// BuildShape stores the ColliderState in the shape's user pointer. A body's compound gets no such
// pointer, so it gives null here and its children have to be asked instead.
ColliderState* StateOfShape(const btCollisionShape* shape) {
    return shape ? static_cast<ColliderState*>(shape->getUserPointer()) : nullptr;
}

Collider* ColliderOfShape(const btCollisionShape* shape) {
    const ColliderState* s = StateOfShape(shape);
    return s ? s->collider : nullptr;
}

// Linear search. A component that is not in the list gets the list's size, which sorts behind all
// real places.
std::size_t ComponentIndex(const Component& c) {
    const auto& list = c.Object().Components();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &c) return i;
    return list.size();
}

// The colliders a query found, as bits of their rank in the world's scene order (see
// Impl::ranked): marking is one store per hit, and reading the words in order gives the hits
// in scene order without a sort, each once.
struct RankBits {
    // Must have room for the highest rank before Mark is called, which does not check it.
    // OverlapSphere sizes the words beforehand and zeroes them again while reading.
    std::vector<std::uint64_t>* words = nullptr;
    const std::vector<ColliderState*>* ranked = nullptr;
    // Starts as an empty range, with low at the largest value and high at 0, so that a loop from
    // low to high does nothing when no collider was marked.
    std::size_t low = ~std::size_t{0}, high = 0;  // words touched

    void Mark(const ColliderState& s) {
        const std::size_t r = s.rank;
        // A state whose slot in `ranked` holds something else, for example one belonging to
        // another world, is ignored instead of marking the wrong collider.
        if (r >= ranked->size() || (*ranked)[r] != &s) return;
        // Rank 130 goes to word 130 >> 6 = 2, bit 130 & 63 = 2.
        const std::size_t w = r >> 6;
        (*words)[w] |= std::uint64_t{1} << (r & 63);
        low = std::min(low, w);
        high = std::max(high, w);
    }
};

// The state of the collider behind a query hit, as ResolveCollider finds it.
ColliderState* ResolveState(const btCollisionObject* object, const btCollisionShape* part,
                            int child) {
    if (!object->getUserPointer()) return nullptr;
    const btCollisionShape* own = object->getCollisionShape();
    // A body with a single collider at its origin uses that collider's shape directly (see
    // RebuildBodyShape), so the shape itself leads to the state.
    if (!own->isCompound()) return StateOfShape(own);
    const auto* compound = static_cast<const btCompoundShape*>(own);
    // Tried from the most exact clue to the least: the reported shape, then the child index, then
    // the first child. The last resort still gives some collider when Bullet names no usable part.
    if (part && part != own)
        if (ColliderState* s = StateOfShape(part)) return s;
    if (child >= 0 && child < compound->getNumChildShapes())
        return StateOfShape(compound->getChildShape(child));
    return compound->getNumChildShapes() > 0 ? StateOfShape(compound->getChildShape(0)) : nullptr;
}

// The collider behind a hit on `object`; `part` is the shape Bullet reports (may be null) and
// `child` the compound child index (-1 when unknown).
Collider* ResolveCollider(const btCollisionObject* object, const btCollisionShape* part,
                          int child) {
    const ProxyInfo* info = InfoOf(object);
    if (!info) return nullptr;
    // A separate collider is named in its own info. Only bodies, whose shape may stand for several
    // colliders, need the search below.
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

// Scene order of colliders: object sequence, then place among the object's components.
struct ColliderOrder {
    // The defaulted comparison goes through the members in the order they are declared, so
    // sequence must stay ahead of index.
    std::uint64_t sequence = 0;
    std::size_t index = 0;
    friend auto operator<=>(const ColliderOrder&, const ColliderOrder&) = default;
};
ColliderOrder OrderOf(const Collider& c) {
    return {c.Object().Sequence(), ComponentIndex(c)};
}

// In place: a pooled shot joins its body's compound every time it is spawned, and the keys are
// unique, so the order is the same as any sort's.
void SortColliders(std::vector<Ref<Collider>>& list) {
    // Dead references have to go first, because the comparison below dereferences both sides
    // without a check.
    std::erase_if(list, [](const Ref<Collider>& r) { return !r.Get(); });
    std::sort(list.begin(), list.end(), [](const Ref<Collider>& a, const Ref<Collider>& b) {
        return OrderOf(*a.Get()) < OrderOf(*b.Get());
    });
}

// The child shape a query hit (the whole shape unless it is a compound with that child).
const btCollisionShape* HitPart(const btCollisionShape* own, int child) {
    // Callers pass Bullet's m_triangleIndex, which is the child number for a compound but a
    // triangle number for a mesh. The index is therefore used on compounds alone, and only within
    // their range.
    if (own->isCompound() && child >= 0 &&
        child < static_cast<const btCompoundShape*>(own)->getNumChildShapes())
        return static_cast<const btCompoundShape*>(own)->getChildShape(child);
    return own;
}

// A hit normal in world space.
btVector3 HitNormal(const btCollisionObject* object, const btVector3& normal, bool inWorldSpace) {
    // Only the rotation is applied: a normal is a direction and must not be shifted by the
    // object's position.
    return inWorldSpace ? normal : object->getWorldTransform().getBasis() * normal;
}

}  // namespace

/// A pair of proxies that touch, keyed by their ids (lo < hi).
struct PairRecord {
    // A world hands out ids by counting up and does not use one twice, so a record cannot match
    // the pair of some later object.
    std::uint64_t lo = 0, hi = 0;
    bool trigger = false;
    // References, not pointers: a collider or body may be destroyed between the entry and the
    // exit, and Get then gives null.
    Ref<Collider> colliderLo, colliderHi;
    Ref<Rigidbody> bodyLo, bodyHi;
};

struct PairEvent {
    // A copy, because `touching` is swapped for a new list before the events are delivered.
    PairRecord record;
    bool enter = true;
    // Entries of the world's contact buffer, seen from the lo side.
    std::size_t contactsBegin = 0, contactsEnd = 0;
    Vec3 velocityLo{0}, velocityHi{0};
    // The smaller of the two orders is kept in orderA whichever side it came from, so the proxy
    // ids have no influence on the order of delivery.
    ColliderOrder orderA, orderB;  // sorted
};

// Bullet's side of a world: made when the scene first needs it, its pools sized to what the
// scene has registered by then.
struct BulletWorld {
    explicit BulletWorld(const btDefaultCollisionConstructionInfo& sizes) : config(sizes) {}
    // The order of these members matters: the dispatcher reads its pool sizes from config when it
    // is built, and the world takes the addresses of the four members above it. Destruction runs
    // the other way, so the world goes before what it points to.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
};

// Contact pools: four manifolds and algorithms per object, within Bullet's defaults (which
// zero 4.4 MB); beyond them Bullet falls back to the heap.
constexpr int kMinimumPool = 256;
constexpr int kMaximumPool = 4096;
constexpr int kPoolPerObject = 4;

struct PhysicsWorld::Impl {
    Scene* scene = nullptr;
    std::unique_ptr<BulletWorld> bullet;  // null until the scene first needs physics
    Vec3 gravity = Physics::kDefaultGravity;

    // Makes the Bullet world if there is none yet. Code that must not create one tests `bullet`
    // directly, as AddBodyToWorld and SetGravity do.
    btDiscreteDynamicsWorld& World() {
        EnsureBullet();
        return bullet->world;
    }
    btCollisionDispatcher& Dispatcher() {
        EnsureBullet();
        return bullet->dispatcher;
    }
    // Made at the first sync (a step or a query), when a scene built in code has usually added
    // what it starts with; the bodies registered so far go in first, in their order.
    void EnsureBullet() {
        if (bullet) return;
        // Sets `bullet` before the loop below, since AddBodyToWorld does nothing while it is null.
        CreateBullet();
        for (Rigidbody* rb : bodies)
            if (rb) AddBodyToWorld(*rb->mState);
    }
    void CreateBullet() {
        const std::size_t objects = bodies.size() + colliders.size();
        // 10 bodies and 30 colliders ask for 40 × 4 = 160 entries, rounded up to 256. 500 objects
        // ask for 2000, rounded up to 2048. Larger worlds stop at 4096, and an empty one still
        // gets 256.
        const std::size_t wanted = std::clamp<std::size_t>(std::bit_ceil(objects * kPoolPerObject),
                                                           kMinimumPool, kMaximumPool);
        btDefaultCollisionConstructionInfo sizes;
        sizes.m_defaultMaxPersistentManifoldPoolSize = static_cast<int>(wanted);
        sizes.m_defaultMaxCollisionAlgorithmPoolSize = static_cast<int>(wanted);
        bullet = std::make_unique<BulletWorld>(sizes);
        bullet->world.setGravity(ToBt(gravity));
        // Set before the first object goes in, because Bullet asks the filter at the moment a pair
        // is formed.
        bullet->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&bullet->filter);
    }

    // Registration order; null slots until compacted. Plain pointers: a body or collider leaves
    // the world before it is destroyed.
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    // Filled during a Sync and cleared at its end; a member only so that its capacity is kept.
    std::vector<Collider*> separate;  // Sync: colliders with objects of their own
    bool needsCompact = false;
    // Which collider belongs to which body must be worked out again. ResolveOwners does so and
    // clears the flag.
    bool topologyDirty = true;
    bool changed = true;  // something a query must see was changed through a setter
    // Starts at 1 because 0 means that a collider has no id yet (see Attach).
    std::uint64_t nextId = 1;
    // The transform epoch seen at the last sync or step. SyncForQuery syncs again when the current
    // one differs.
    std::uint64_t syncedEpoch = ~std::uint64_t{0};
    std::uint64_t matrixVersion = 0;
    std::uint64_t steps = 0;
    std::vector<PairRecord> touching;  // sorted by (lo, hi)

    // Per-step scratch, kept so that a steady step allocates nothing.
    struct Candidate;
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
    // Every registered collider in scene order (object sequence, then place among the
    // object's components); each state knows its rank. Kept in order as colliders come and go.
    std::vector<ColliderState*> ranked;
    std::vector<std::uint64_t> hitWords;  // RankBits of the overlap query, zero between calls
    // The queryable objects by layer (layer l's from layerStart[l] to layerStart[l + 1]),
    // rebuilt after objects come, go or change layer. A query on a few layers tests those
    // alone: the broadphase would hand it every object in its box (a monster's view of the
    // player's layer spans the whole crowd).
    std::vector<btCollisionObject*> layerObjects;
    // 33 entries for 32 layers: the last one is the total, so that layer 31 has an end to its
    // range like the others.
    std::array<std::uint32_t, 33> layerStart{};
    bool layersDirty = true;

    void IndexLayers() {
        if (!layersDirty) return;
        const btCollisionObjectArray& all = World().getCollisionObjectArray();
        // Gives -1 for objects that QueryAccepts would refuse under any mask, which keeps them out
        // of the index.
        auto layerOf = [](const btCollisionObject* o) {
            const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
            const int g = proxy ? proxy->m_collisionFilterGroup : 0;
            return (g & kKnownBit) && (g & kHasShapeBit) ? g & kLayerBits : -1;
        };
        // A counting sort. Counts are stored one slot up, so the running sum turns next[l] into
        // the start of layer l: two objects on layer 0 and three on layer 1 give 0, 2, 5, 5 and so
        // on.
        std::array<std::uint32_t, 33> next{};
        for (int i = 0; i < all.size(); ++i)
            if (const int l = layerOf(all[i]); l >= 0) ++next[static_cast<std::size_t>(l) + 1];
        for (std::size_t l = 1; l < next.size(); ++l) next[l] += next[l - 1];
        // Copied before the objects are placed, because the last loop moves next[l] past each one
        // and so loses the starts.
        layerStart = next;
        // Room to spare, so that objects switching on and off stay off the heap.
        if (layerObjects.capacity() < next[32]) layerObjects.reserve(2 * next[32]);
        layerObjects.resize(next[32]);
        for (int i = 0; i < all.size(); ++i)
            if (const int l = layerOf(all[i]); l >= 0) layerObjects[next[l]++] = all[i];
        layersDirty = false;
    }

    // Bullet's contactTest of `probe` against what the query accepts, with the same results.
    void ContactTest(btCollisionObject& probe, btCollisionWorld::ContactResultCallback& cb,
                     LayerMask mask, QueryTriggers triggers) {
        btDiscreteDynamicsWorld& world = World();
        IndexLayers();
        std::size_t few = 0;
        // bits & (bits - 1) clears the lowest set bit, so the loop visits just the layers in the
        // mask: 0b1010 gives layer 1, then layer 3.
        for (std::uint32_t bits = mask.Bits(); bits != 0; bits &= bits - 1) {
            const int l = std::countr_zero(bits);
            few += layerStart[l + 1] - layerStart[l];
        }
        // In a world of 200 objects, 49 candidates give 196 and are tested one by one below, while
        // 50 give 200 and go to Bullet's broadphase.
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
            for (std::uint32_t i = layerStart[l]; i < layerStart[l + 1]; ++i) {
                btCollisionObject* object = layerObjects[i];
                const auto* proxy = static_cast<const btDbvtProxy*>(object->getBroadphaseHandle());
                // contactPairTest does not ask the callback's needsCollision, as contactTest does,
                // so the filter has to be applied here. The index has already settled the layer,
                // which leaves the trigger setting to decide.
                if (!QueryAccepts(proxy, mask, triggers)) continue;
                if (!proxy->leaf || !Intersect(proxy->leaf->volume, bounds)) continue;
                world.contactPairTest(&probe, object, cb);
            }
        }
    }

    // Compares the sequence kept in the state and searches the component lists only when two
    // colliders share a sequence.
    static bool RankedBefore(const ColliderState* a, const ColliderState* b) {
        if (a->sequence != b->sequence) return a->sequence < b->sequence;
        return ComponentIndex(*a->collider) < ComponentIndex(*b->collider);
    }
    // An insertion or removal shifts all that follows. Ranks must be put right at once, since
    // RankBits and Unrank rely on ranked[s.rank] being the state itself.
    void Renumber(std::size_t from) {
        for (std::size_t i = from; i < ranked.size(); ++i)
            ranked[i]->rank = static_cast<std::uint32_t>(i);
    }
    void Rank(ColliderState& s) {
        // A binary search, so the list must already be in order. A state placed behind rank 4 gets
        // rank 5, and the former 5 becomes 6.
        const auto at = std::upper_bound(ranked.begin(), ranked.end(), &s, &RankedBefore);
        const std::size_t from = static_cast<std::size_t>(at - ranked.begin());
        ranked.insert(at, &s);
        Renumber(from);
    }
    void Unrank(ColliderState& s) {
        // Makes sure the slot really holds this state, so that a stale rank cannot erase another
        // collider's entry.
        if (s.rank >= ranked.size() || ranked[s.rank] != &s) return;
        ranked.erase(ranked.begin() + s.rank);
        Renumber(s.rank);
    }
    std::vector<std::pair<const btCollisionObject*, const btCollisionShape*>> castStartParts;

    // Starts from the present version, so that the first sync does not take every object out and
    // back in for a matrix that has not changed since.
    Impl() { matrixVersion = Physics::LayerMatrixVersion(); }

    // Changes the info only. An object already in Bullet's world keeps its old group and mask,
    // which is why Sync takes it out before this call and puts it back after.
    void SetLayer(ProxyInfo& info, int layer) {
        info.layer = layer;
        info.layerBit = Physics::LayerBit(layer);
        info.collidesWith = Physics::LayerCollisionMask(layer);
    }

    // Forgets the pairs of an object that is leaving, without an exit event. If the same collider
    // is attached again and still touches, the next step reports a new entry.
    void Purge(std::uint64_t id) {
        if (std::erase_if(touching, [id](const PairRecord& p) { return p.lo == id || p.hi == id; }))
            pairIndexDirty = true;
    }

    // ---- bodies ----

    void RemoveBodyFromWorld(BodyState& b) {
        if (b.inWorld && b.body) {
            World().removeRigidBody(b.body.get());
            layersDirty = true;
        }
        b.inWorld = false;
    }
    void AddBodyToWorld(BodyState& b) {
        // Before Bullet's world exists this leaves inWorld false, and EnsureBullet adds the body
        // later. That also means RemoveBodyFromWorld cannot bring a world into being.
        if (b.inWorld || !b.body || !bullet) return;
        World().addRigidBody(b.body.get(), FilterGroup(b.info), FilterMask(b.info));
        layersDirty = true;
        b.inWorld = true;
    }

    // Takes the body's shape apart (its parts are about to change); rebuilt at the next sync.
    void DetachBodyShape(BodyState& b) {
        RemoveBodyFromWorld(b);
        // The body must point at another shape before its compound, or the collider shape it used
        // directly, is freed. Bullet also needs a shape that is not null to add a body to the
        // world.
        if (b.body) b.body->setCollisionShape(&b.empty);
        b.compound.reset();
        b.shapeDirty = true;
    }

    btTransform ChildPose(const BodyState& b, const Collider& c, const ColliderState& s) {
        // The centre is scaled because the shape already has the scale baked in: a centre of (0,
        // 1, 0) at scale 2 gives an offset of (0, 2, 0).
        const btTransform offset(btQuaternion::getIdentity(), ToBt(s.built.center * s.built.scale));
        const SceneObject& bodyObject = b.self->Object();
        // On the body's own object the two poses would cancel except for rounding. Returning early
        // gives the exact offset, which RebuildBodyShape compares with the identity.
        if (&c.Object() == &bodyObject) return offset;
        return PoseOf(bodyObject).inverse() * PoseOf(c.Object()) * offset;
    }

    // Picks one of three shapes: the empty one when there are no solid colliders, a collider's own
    // shape when it is the only one and sits exactly at the body's origin, and a compound in all
    // other cases. Taking the body out and putting it back also renews its filter group, which
    // depends on hasShape.
    void RebuildBodyShape(Rigidbody& rb, BodyState& b) {
        RemoveBodyFromWorld(b);
        b.compound.reset();
        std::erase_if(b.solids, [](const Ref<Collider>& r) { return !r; });
        btCollisionShape* shape = &b.empty;
        if (b.solids.size() == 1) {
            Collider& c = *b.solids[0];
            ColliderState& s = *c.mState;
            s.childPose = ChildPose(b, c, s);
            if (s.childPose == btTransform::getIdentity()) shape = s.shape.get();
        }
        if (shape == &b.empty && !b.solids.empty()) {
            b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
            // Child i of the compound is solids[i]. Sync relies on this when it updates the
            // children's poses, so both lists must keep the same order.
            for (const Ref<Collider>& r : b.solids) {
                ColliderState& s = *r->mState;
                s.childPose = ChildPose(b, *r, s);
                b.compound->addChildShape(s.childPose, s.shape.get());
            }
            shape = b.compound.get();
        }
        b.body->setCollisionShape(shape);
        b.info.hasShape = shape != &b.empty;
        if (b.info.hasShape) {
            // Worked out for a mass of 1 and multiplied by the real mass in ApplySettings, so that
            // a new mass does not need the shape again.
            b.localInertia = btVector3(0, 0, 0);
            shape->calculateLocalInertia(1, b.localInertia);
        } else {
            // The inertia of a unit cube of mass 1, (1 + 1) / 12 = 1/6 about each axis. Zero
            // inertia would keep Bullet from turning the body at all.
            b.localInertia = btVector3(1, 1, 1) / 6;
        }
        b.shapeDirty = false;
        // Forced, because the new inertia has to reach Bullet even when no field of the component
        // has changed.
        ApplySettings(rb, b, true);
        AddBodyToWorld(b);
    }

    // Compares the component's fields with those last applied and, if one differs, hands all of
    // them to Bullet. `force` skips the comparison after a new body or a new shape.
    void ApplySettings(Rigidbody& rb, BodyState& b, bool force) {
        BodySettings now{rb.mass,       rb.drag,        rb.angularDrag,
                         rb.useGravity, rb.isKinematic, rb.constraints};
        if (!force && now == b.applied) return;
        // Comparing with the applied mass keeps a bad value from being logged again on every sync.
        if (now.mass != b.applied.mass && now.mass <= 0)
            Log::Error("Rigidbody on \"" + rb.Object().Name() + "\": mass " +
                       std::to_string(now.mass) + " is not positive");
        // The filter group carries the dynamic bit and is read on insertion. Switching between
        // kinematic and simulated therefore takes the body out first and adds it again once
        // info.dynamic is updated at the end.
        const bool reAdd = b.inWorld && (now.isKinematic != b.applied.isKinematic);
        if (reAdd) RemoveBodyFromWorld(b);
        btRigidBody& body = *b.body;
        const float mass = std::max(now.mass, kMinimumMass);
        if (now.isKinematic) {
            body.setCollisionFlags(body.getCollisionFlags() |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
            // Zero mass makes the body immovable for the solver, the old velocities are dropped,
            // and DISABLE_DEACTIVATION keeps Bullet from putting the body to sleep between moves.
            body.setMassProps(0, btVector3(0, 0, 0));
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            body.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            body.setCollisionFlags(body.getCollisionFlags() &
                                   ~btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setMassProps(mass, b.localInertia * mass);
            // The plain setActivationState would not replace the DISABLE_DEACTIVATION set while
            // the body was kinematic, and the body could then not fall asleep again.
            if (b.applied.isKinematic || force) body.forceActivationState(ACTIVE_TAG);
            body.activate(true);
        }
        body.updateInertiaTensor();
        // Per-step drag factor 1 / (1 + drag × dt) expressed as Bullet's damping per second.
        const float dt = Time::FixedDelta() > 0 ? Time::FixedDelta() : 0.02f;
        // Bullet multiplies velocity by (1 - damping)^dt in a step. With drag 1 and dt 0.02 a step
        // should keep 1 / 1.02 = 0.980 of it, so damping is 1 - (1 / 1.02)^50, about 0.63.
        // Negative drag counts as none.
        auto damping = [dt](float drag) {
            if (drag <= 0) return btScalar(0);
            const double perStep = 1.0 / (1.0 + static_cast<double>(drag) * dt);
            return static_cast<btScalar>(1.0 - std::pow(perStep, 1.0 / dt));
        };
        body.setDamping(damping(now.drag), damping(now.angularDrag));
        // The flag stops Bullet from giving the body the world's gravity when it is added or when
        // that gravity changes. setGravity comes after setMassProps because Bullet turns the
        // acceleration into a force with the mass it holds at that moment.
        if (now.useGravity) {
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(ToBt(gravity));
        } else {
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(btVector3(0, 0, 0));
        }
        // A frozen axis gets the factor 0, which cancels impulses and forces along or about it; a
        // free one gets 1. Sync multiplies the pending spin by the same factor.
        auto axis = [&](RigidbodyConstraints flag) {
            return HasFlag(now.constraints, flag) ? 0.f : 1.f;
        };
        body.setLinearFactor(btVector3(axis(RigidbodyConstraints::FreezePositionX),
                                       axis(RigidbodyConstraints::FreezePositionY),
                                       axis(RigidbodyConstraints::FreezePositionZ)));
        body.setAngularFactor(btVector3(axis(RigidbodyConstraints::FreezeRotationX),
                                        axis(RigidbodyConstraints::FreezeRotationY),
                                        axis(RigidbodyConstraints::FreezeRotationZ)));
        b.info.dynamic = !now.isKinematic;
        b.applied = now;
        if (reAdd) AddBodyToWorld(b);
    }

    // ---- colliders ----

    // Every separate collider's object enters and leaves Bullet's world here, so that the
    // layer index knows.
    void InsertObject(ColliderState& s) {
        World().addCollisionObject(s.object.get(), FilterGroup(s.info), FilterMask(s.info));
        layersDirty = true;
    }
    void EraseObject(ColliderState& s) {
        World().removeCollisionObject(s.object.get());
        layersDirty = true;
    }

    void RemoveColliderObject(ColliderState& s) {
        if (s.objectInWorld) {
            EraseObject(s);
            // Purged here and not in EraseObject: a layer change or a new shape goes through
            // EraseObject and InsertObject and keeps the touching pairs, so that it does not by
            // itself cause an exit and an entry.
            Purge(s.info.id);
        }
        s.objectInWorld = false;
    }

    void AddColliderObject(Collider& c, ColliderState& s) {
        // Without a shape, for example after a rejected mesh, the collider stays registered but
        // gets no object, and objectInWorld stays false.
        if (!s.shape) return;
        if (!s.object) {
            s.object = std::make_unique<btCollisionObject>();
            // Points at the info inside the state. AddCollider overwrites that info in place, so
            // the pointer stays good when the object is used again.
            s.object->setUserPointer(&s.info);
        }
        s.object->setCollisionShape(s.shape.get());
        // Written on each insertion, since a collider that was registered anew has a new id while
        // its Bullet object is the old one.
        SetObjectId(*s.object, s.info.id);
        // Static even for a collider that rides on a moving body: the simulation does not move
        // this object, Sync places it after its scene object.
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (s.info.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        s.object->setCollisionFlags(flags);
        PlaceColliderObject(c, s);
        InsertObject(s);
        s.objectInWorld = true;
    }

    void PlaceColliderObject(Collider& c, ColliderState& s) {
        const SceneObject& o = c.Object();
        const btTransform pose = PoseOf(o);
        const btTransform offset(btQuaternion::getIdentity(), ToBt(s.built.center * s.built.scale));
        s.object->setWorldTransform(pose * offset);
        // Version and pose are the scene object's own, without the centre offset, because Sync
        // compares them with the object.
        s.syncedVersion = o.TransformVersion();
        s.syncedPose = pose;
    }

    // Leaves the shape null when the description cannot be used, yet still records it as built.
    // The complaint is then logged once and the build tried again only after the description
    // changes.
    void BuildShape(Collider& c, ColliderState& s, const ShapeDesc& d) {
        // The mesh shape reads the triangles in s.mesh, so it has to be freed before them.
        s.shape.reset();
        s.mesh.reset();
        // Absolute, so that a mirrored object does not get negative extents. The mesh case takes
        // the signed scale instead, which really mirrors its vertices.
        const Vec3 scale = glm::abs(d.scale);
        const float maxScale = std::max(scale.x, std::max(scale.y, scale.z));
        switch (d.type) {
            case ShapeType::Box:
                // Bullet's box takes half extents: size (2, 1, 1) at scale (1, 3, 1) gives (1,
                // 1.5, 0.5).
                s.shape = std::make_unique<btBoxShape>(ToBt(glm::abs(d.size) * scale * 0.5f));
                break;
            case ShapeType::Sphere:
                // The sphere stays round under uneven scale by taking the largest axis: radius 0.5
                // at scale (1, 2, 3) gives 1.5.
                s.shape = std::make_unique<btSphereShape>(std::abs(d.radius) * maxScale);
                break;
            case ShapeType::Capsule: {
                // A direction outside 0 to 2 is logged and treated as 1, the Y axis, so that the
                // collider still has a shape.
                const int axis = d.direction >= 0 && d.direction <= 2 ? d.direction : 1;
                if (axis != d.direction)
                    Log::Error("CapsuleCollider on \"" + c.Object().Name() + "\": direction " +
                               std::to_string(d.direction) + " is not 0, 1 or 2");
                const float axisScale = scale[axis];
                // The radius follows the larger of the two scales across the capsule's axis, while
                // the height follows the scale along it.
                const float other = axis == 0   ? std::max(scale.y, scale.z)
                                    : axis == 1 ? std::max(scale.x, scale.z)
                                                : std::max(scale.x, scale.y);
                const float radius = std::abs(d.radius) * other;
                // Bullet's height leaves out the two round caps. Height 2 with radius 0.5 leaves a
                // cylinder of 2 - 2 × 0.5 = 1; height 0.5 with the same radius would give -0.5 and
                // is raised to 0, which makes a sphere.
                const float cylinder = std::max(0.0f, std::abs(d.height) * axisScale - 2 * radius);
                if (axis == 0)
                    s.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
                else if (axis == 1)
                    s.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
                else
                    s.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
                break;
            }
            case ShapeType::Mesh: {
                const auto* mc = dynamic_cast<const MeshCollider*>(&c);
                if (!mc) break;
                const std::size_t n = mc->vertices.size();
                auto mesh = std::make_unique<btTriangleMesh>();
                // An index count that is not a multiple of 3, or a single index outside the
                // vertices, rejects the whole mesh, so the collider does not end up with part of
                // its triangles.
                bool bad = mc->triangles.size() % 3 != 0;
                for (std::size_t i = 0; !bad && i + 2 < mc->triangles.size(); i += 3) {
                    const int ia = mc->triangles[i], ib = mc->triangles[i + 1],
                              ic = mc->triangles[i + 2];
                    if (ia < 0 || ib < 0 || ic < 0 || static_cast<std::size_t>(ia) >= n ||
                        static_cast<std::size_t>(ib) >= n || static_cast<std::size_t>(ic) >= n) {
                        bad = true;
                        break;
                    }
                    mesh->addTriangle(ToBt(mc->vertices[ia] * d.scale),
                                      ToBt(mc->vertices[ib] * d.scale),
                                      ToBt(mc->vertices[ic] * d.scale));
                }
                if (bad) {
                    Log::Error("MeshCollider on \"" + c.Object().Name() +
                               "\": triangle indices are not triples of vertex indices");
                    break;
                }
                if (mesh->getNumTriangles() == 0) {
                    Log::Warning("MeshCollider on \"" + c.Object().Name() + "\" has no triangles");
                    break;
                }
                // Bullet's shape does not own its triangles and points into this mesh, so the
                // state must hold it for as long as the shape lives.
                s.mesh = std::move(mesh);
                s.shape = std::make_unique<btBvhTriangleMeshShape>(s.mesh.get(), true);
                break;
            }
            case ShapeType::Plane:
                // A plane through the object's origin with +Y as its normal. Size and scale play
                // no part; the object's rotation tilts it.
                s.shape = std::make_unique<btStaticPlaneShape>(btVector3(0, 1, 0), 0);
                break;
        }
        // The way back from a Bullet hit to the collider, read by StateOfShape.
        if (s.shape) s.shape->setUserPointer(&s);
        s.built = d;
        s.hasBuilt = true;
    }

    // Replaces a collider's shape, first taking the old one out of every Bullet structure.
    void RefreshShape(Collider& c, ColliderState& s, const ShapeDesc& d) {
        // The owner's compound, or the body itself, refers to the old shape, so the body's shape
        // is taken apart before BuildShape frees it. Sync rebuilds it later in the same pass.
        BodyState* owner = s.inCompound && s.owner ? s.owner->mState.get() : nullptr;
        if (owner) DetachBodyShape(*owner);
        const bool hadObject = s.objectInWorld;
        if (hadObject) {
            EraseObject(s);
            s.objectInWorld = false;
        }
        // Cleared even while the object is outside the world, because BuildShape is about to free
        // the shape it points to.
        if (s.object) s.object->setCollisionShape(nullptr);
        BuildShape(c, s, d);
        if (hadObject) AddColliderObject(c, s);
        if (!s.shape && s.inCompound) topologyDirty = true;
    }

    // Walks the components in place: a list of them per collider would allocate on every
    // change of the world's make-up (hit boxes switch on and off with each attack).
    // Compares registered types, not C++ casts: every collider is resolved again after a
    // body or a shot comes or goes (Rigidbody is final).
    static Rigidbody* FindOwner(const Collider& c) {
        static const TypeInfo& body = Registry::TypeOf<Rigidbody>();
        // Starts at the collider's own object and goes up through the parents, so the nearest body
        // wins. A body that is not in a world is passed over and the search goes on.
        for (const SceneObject* o = &c.Object(); o; o = o->Parent())
            for (const auto& component : o->Components())
                if (&component->Type() == &body) {
                    auto* rb = static_cast<Rigidbody*>(component.get());
                    if (rb->InWorld()) return rb;
                }
        return nullptr;
    }

    // Undoes Attach in both its forms. The id stays in the info, so that the next Attach uses it
    // again.
    void Detach(ColliderState& s) {
        if (s.inCompound) {
            // The owner may already have been destroyed or removed from its world; then there is
            // no compound left to correct.
            if (Rigidbody* rb = s.owner.Get(); rb && rb->mState && rb->mState->world) {
                BodyState& b = *rb->mState;
                DetachBodyShape(b);
                std::erase_if(b.solids,
                              [&](const Ref<Collider>& r) { return r.Get() == s.self.Get(); });
            }
        }
        RemoveColliderObject(s);
        s.inCompound = false;
        s.owner.Reset();
    }

    // A solid box, sphere or capsule under a body joins that body's compound. Everything else gets
    // a Bullet object of its own: Bullet switches contact response per object, so a trigger cannot
    // sit inside a solid one, and its triangle mesh and plane shapes are meant for objects that
    // are not simulated.
    void Attach(Collider& c, ColliderState& s, Rigidbody* owner) {
        const ShapeType type = s.built.type;
        const bool part =
            owner && !c.isTrigger && s.shape && type != ShapeType::Mesh && type != ShapeType::Plane;
        s.owner = owner ? Ref<Rigidbody>(owner) : Ref<Rigidbody>();
        // Set for parts of a compound too, since Sync compares it with isTrigger to notice a
        // change.
        s.info.trigger = c.isTrigger;
        if (part) {
            BodyState& b = *owner->mState;
            DetachBodyShape(b);
            b.solids.push_back(c);
            // Makes the order of the compound's children independent of the order in which the
            // colliders were attached.
            SortColliders(b.solids);
            s.inCompound = true;
            return;
        }
        s.info.kind = ProxyKind::Collider;
        s.info.collider = c;
        s.info.body = s.owner;
        s.info.attached = owner != nullptr;
        // False even when the owner is simulated, so a solid separate collider makes contact with
        // dynamic bodies only.
        s.info.dynamic = false;
        // The address of the owner's state serves as the key for comparing bodies; AddBody stores
        // the same address in the body's own info.
        s.info.bodyKey = owner ? owner->mState.get() : nullptr;
        s.info.hasShape = s.shape != nullptr;
        SetLayer(s.info, c.Object().Layer());
        if (s.info.id == 0) s.info.id = nextId++;
        AddColliderObject(c, s);
    }

    void ResolveOwners() {
        for (Collider* c : colliders) {
            if (!c) continue;
            ColliderState& s = *c->mState;
            Rigidbody* want = FindOwner(*c);
            const SceneObject* parent = c->Object().Parent();
            s.parent = parent ? parent->GetHandle() : Handle{};
            const bool attachedNow = s.inCompound || s.objectInWorld;
            // Colliders whose place is unchanged are left alone, because Detach would purge their
            // touching pairs and make them report entries again. The attached flag is needed as
            // well: an owner that was destroyed reads as null, the same as a `want` of null.
            if (attachedNow && want == s.owner.Get() && c->isTrigger == s.info.trigger &&
                (s.inCompound || s.info.attached == (want != nullptr)))
                continue;
            Detach(s);
            Attach(*c, s, want);
        }
        topologyDirty = false;
    }

    void Compact() {
        if (!needsCompact) return;
        std::erase(bodies, nullptr);
        std::erase(colliders, nullptr);
        // RemoveBody and RemoveCollider clear their slot through listIndex without a search, so it
        // has to follow when the slots move up.
        for (std::size_t i = 0; i < bodies.size(); ++i) bodies[i]->mState->listIndex = i;
        for (std::size_t i = 0; i < colliders.size(); ++i) colliders[i]->mState->listIndex = i;
        // Room for hit boxes and shots switching on and off between two compactions.
        if (colliders.capacity() < 2 * colliders.size()) colliders.reserve(4 * colliders.size());
        if (bodies.capacity() < 2 * bodies.size()) bodies.reserve(4 * bodies.size());
        KeepRoom();
        needsCompact = false;
    }
    // The lists of colliders in other orders hold no more than the registration list.
    void KeepRoom() {
        if (ranked.capacity() < colliders.capacity()) ranked.reserve(colliders.capacity());
        if (separate.capacity() < colliders.capacity()) separate.reserve(colliders.capacity());
    }

    // `stepDt` > 0: the step follows, so each body also takes its pending spin and notes its
    // velocity (in the same pass, while the body is in cache).
    void Sync(float stepDt = 0) {
        // The order of the passes matters. Shapes come first, since Attach needs them to choose
        // between the compound and a separate object; then owners, which decide each body's
        // solids; then bodies, whose compounds are built from those solids.
        Compact();
        EnsureBullet();
        const bool matrixChanged = Physics::LayerMatrixVersion() != matrixVersion;
        matrixVersion = Physics::LayerMatrixVersion();

        // Colliders: shapes, hierarchy, layers.
        for (Collider* c : colliders) {
            if (!c) continue;
            ColliderState& s = *c->mState;
            const SceneObject* parent = c->Object().Parent();
            if ((parent ? parent->GetHandle() : Handle{}) != s.parent) topologyDirty = true;
            if (c->isTrigger != s.info.trigger) topologyDirty = true;
            const ShapeDesc d = c->Describe();
            // A collider seen for the first time is built here. One that was switched off and on
            // keeps its shape as long as its description still matches.
            if (!s.hasBuilt || !(d == s.built)) {
                const bool hadShape = s.shape != nullptr;
                RefreshShape(*c, s, d);
                // Gaining or losing the shape changes how a collider can be attached. A mere
                // change of size is dealt with by RefreshShape and the rebuild of the body.
                if (hadShape != (s.shape != nullptr)) topologyDirty = true;
            }
            if (s.objectInWorld && (matrixChanged || c->Object().Layer() != s.info.layer)) {
                EraseObject(s);
                SetLayer(s.info, c->Object().Layer());
                InsertObject(s);
            }
            if (s.objectInWorld) separate.push_back(c);
        }
        // ResolveOwners can add and remove separate objects, so the list gathered in the loop
        // above is thrown away and made again.
        if (topologyDirty) {
            ResolveOwners();
            separate.clear();
            for (Collider* c : colliders)
                if (c && c->mState->objectInWorld) separate.push_back(c);
        }

        // Bodies: fields, shapes, layers, poses.
        for (Rigidbody* rb : bodies) {
            if (!rb) continue;
            BodyState& b = *rb->mState;
            ApplySettings(*rb, b, false);
            if (b.shapeDirty) RebuildBodyShape(*rb, b);
            const SceneObject& o = rb->Object();
            if (matrixChanged || o.Layer() != b.info.layer) {
                RemoveBodyFromWorld(b);
                SetLayer(b.info, o.Layer());
                AddBodyToWorld(b);
            }
            if (b.compound) {
                // Colliders on objects below the body may have moved relative to it.
                for (int i = 0; i < b.compound->getNumChildShapes(); ++i) {
                    Collider* c = b.solids[static_cast<std::size_t>(i)].Get();
                    if (!c || &c->Object() == &o) continue;
                    ColliderState& s = *c->mState;
                    const btTransform pose = ChildPose(b, *c, s);
                    if (!(pose == s.childPose)) {
                        s.childPose = pose;
                        b.compound->updateChildTransform(i, pose, true);
                    }
                }
            }
            PushBodyPose(*rb, b);
            if (stepDt > 0) {
                btRigidBody& body = *b.body;
                // Acceleration gathered since the last step turns into velocity once: 6 over a
                // step of 0.02 adds 0.12, and frozen axes add nothing. A sync for a query has
                // stepDt 0 and leaves the value for the next step.
                if (b.pendingAngularAcceleration != Vec3(0)) {
                    body.setAngularVelocity(body.getAngularVelocity() +
                                            ToBt(b.pendingAngularAcceleration * stepDt) *
                                                body.getAngularFactor());
                    body.activate(true);
                    b.pendingAngularAcceleration = Vec3(0);
                }
                // Noted before Bullet resolves the contacts, so that events can report the speed
                // before the bounce (see StartVelocity).
                b.stepStartVelocity = body.getLinearVelocity();
            }
        }

        // Separate colliders follow their objects.
        for (Collider* c : separate) {
            ColliderState& s = *c->mState;
            const SceneObject& o = c->Object();
            const bool moved =
                o.Parent() ? !(PoseOf(o) == s.syncedPose) : o.TransformVersion() != s.syncedVersion;
            if (moved) {
                PlaceColliderObject(*c, s);
                // Refreshes the object's box in the broadphase at once; a query that runs before
                // the next step would otherwise look for it in the old place.
                World().updateSingleAabb(s.object.get());
            }
        }
        separate.clear();
        // Read last, so that whatever this pass has taken in does not trigger another sync.
        syncedEpoch = SceneObject::WatchedTransformEpoch();
        changed = false;
    }

    // For an object without a parent the version counter is enough. Under a parent the world pose
    // is worked out and compared with the one last exchanged with Bullet.
    bool ObjectMoved(const SceneObject& o, const BodyState& b) const {
        return o.Parent() ? !(PoseOf(o) == b.syncedPose) : o.TransformVersion() != b.syncedVersion;
    }

    // Brings the scene's wishes into Bullet: a requested move takes precedence, then a change of
    // the object's own transform. With neither, the body keeps the pose the simulation gave it.
    void PushBodyPose(Rigidbody& rb, BodyState& b) {
        SceneObject& o = rb.Object();
        btRigidBody& body = *b.body;
        btTransform target;
        if (b.movePosition || b.moveRotation) {
            // A request may name only a position or only a rotation. The other half comes from the
            // body's present pose, or from the object if that was moved as well.
            target = body.getWorldTransform();
            if (ObjectMoved(o, b)) target = PoseOf(o);
            if (b.movePosition) target.setOrigin(ToBt(*b.movePosition));
            if (b.moveRotation) target.setRotation(ToBt(glm::normalize(*b.moveRotation)));
            b.movePosition.reset();
            b.moveRotation.reset();
            // The object catches up after the step (write-back compares against this).
            b.syncedVersion = o.TransformVersion();
            // getWorldTransform still gives the old pose here, as the new one is set further down.
            // Recording the target instead would make WriteBack see no difference and leave the
            // object behind.
            b.syncedPose = o.Parent() ? PoseOf(o) : body.getWorldTransform();
        } else if (ObjectMoved(o, b)) {
            target = PoseOf(o);
            b.syncedVersion = o.TransformVersion();
            b.syncedPose = target;
        } else {
            return;
        }
        body.setWorldTransform(target);
        // Bullet works out a kinematic body's velocity from the gap between its interpolation
        // transform and its world transform. Moving both for a simulated body closes the gap;
        // leaving the first behind for a kinematic one lets contacts feel its motion.
        if (!b.applied.isKinematic) {
            // A placed simulated body jumps there; a kinematic one travels during the step.
            body.setInterpolationWorldTransform(target);
            body.activate(true);
        }
        if (b.inWorld) World().updateSingleAabb(&body);
    }

    void WriteBack() {
        for (Rigidbody* rb : bodies) {
            if (!rb) continue;
            BodyState& b = *rb->mState;
            const btTransform& t = b.body->getWorldTransform();
            SceneObject& o = rb->Object();
            // An exact comparison: a body that did not move, such as a sleeping one, leaves its
            // object and the object's version untouched.
            if (t == b.syncedPose) continue;
            o.SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
            // Read after the write. Otherwise the next sync would take the simulation's own motion
            // for a move made by the scene and push it back into the body.
            b.syncedVersion = o.TransformVersion();
            // Under a parent the pose is read back from the object, since going through the
            // parent's transform can round it, and ObjectMoved compares for exact equality.
            b.syncedPose = o.Parent() ? PoseOf(o) : t;
        }
    }

    // A missing body counts as standing still. A kinematic body's velocity is worked out by Bullet
    // during the step, so its present value is used; a simulated one gives the value noted before
    // the step.
    Vec3 StartVelocity(const Ref<Rigidbody>& r) const {
        const Rigidbody* rb = r.Get();
        if (!rb || !rb->mState || !rb->mState->body) return Vec3(0);
        const BodyState& b = *rb->mState;
        if (b.applied.isKinematic) return FromBt(b.body->getLinearVelocity());
        return FromBt(b.stepStartVelocity);
    }

    void Step(float dt) {
        if (!bullet && bodies.empty() && colliders.empty()) {
            ++steps;  // nothing to simulate: no Bullet world for a scene without physics
            return;
        }
        Sync(dt);
        // With 0 substeps Bullet advances once by exactly dt and carries no remainder over to the
        // next call.
        World().stepSimulation(dt, 0, dt);
        ++steps;
        WriteBack();
        // WriteBack has moved objects, so the epoch is taken again; a query after the step then
        // need not sync for the step's own results. This comes before Deliver, so moves made in
        // callbacks still count.
        syncedEpoch = SceneObject::WatchedTransformEpoch();
        ReserveContactBuffers();
        CollectEvents();
        Deliver();
    }

    // Sized to the world as it grows rather than to each new peak, so that a crowd packing
    // tighter during play does not reach the heap: a crowd keeps up to about two touching
    // pairs per object, and a step's new and ended pairs are a fraction of them.
    std::size_t contactBuffersFor = 0;
    void ReserveContactBuffers() {
        const auto objects = static_cast<std::size_t>(World().getNumCollisionObjects());
        if (objects <= contactBuffersFor) return;
        // For 100 objects this becomes 150, with room for 300 pairs, 75 changes and bit_ceil(600)
        // = 1024 index slots. Nothing more is reserved until the world holds more than 150
        // objects.
        contactBuffersFor = objects + objects / 2;
        const std::size_t pairs = 2 * contactBuffersFor, changes = contactBuffersFor / 2;
        touching.reserve(pairs);
        nextTouching.reserve(pairs);
        stillTouching.reserve(pairs);
        candidates.reserve(changes);
        events.reserve(changes);
        eventOrder.reserve(changes);
        pairSlots.reserve(std::bit_ceil(2 * pairs));
        World().getCollisionObjectArray().reserve(static_cast<int>(2 * contactBuffersFor));
    }

    // ---- contacts ----

    struct Candidate {
        std::uint64_t lo, hi;
        // Owned by Bullet's dispatcher and good only until its world changes, so candidates are
        // used up within CollectEvents, before callbacks run.
        const btPersistentManifold* manifold;
        bool loIsBody0;
        btScalar separation;
        std::uint32_t index;  // Bullet's order, which a pair's manifolds keep
    };

    // Solid contacts count from the first point Bullet's solver acts on (it may still be a
    // hair apart); triggers only once the shapes actually meet.
    static btScalar EnterSeparation(const Candidate& c) {
        // Neither can be null: CollectEvents has skipped manifolds whose objects have no user
        // pointer.
        const ProxyInfo* a = InfoOf(c.manifold->getBody0());
        const ProxyInfo* b = InfoOf(c.manifold->getBody1());
        // The large value lets a solid pair enter with whatever contact point Bullet keeps; a
        // trigger pair needs a distance of 0 or less.
        return a->trigger || b->trigger ? kEnterSeparation : BT_LARGE_FLOAT;
    }

    static Ref<Collider> SideCollider(const ProxyInfo& info, const btCollisionObject* object,
                                      const btPersistentManifold& m, bool body0) {
        if (info.kind == ProxyKind::Collider) return info.collider;
        // For a body with several colliders the first contact point names the part that stands for
        // the whole pair, and the record keeps it until the exit. With no points, -1 leaves the
        // choice to ResolveCollider.
        const int child = m.getNumContacts() > 0 ? (body0 ? m.getContactPoint(0).m_index0
                                                          : m.getContactPoint(0).m_index1)
                                                 : -1;
        return Ref<Collider>(ResolveCollider(object, nullptr, child));
    }

    // Where each touching pair sits in `touching`: open addressing on the pair's ids, rebuilt
    // only when the set of touching pairs changed.
    static std::size_t PairHash(std::uint64_t lo, std::uint64_t hi) {
        std::uint64_t h = lo * 0x9E3779B97F4A7C15ull ^ (hi + 0x632BE59BD9B4E019ull);
        h *= 0xC2B2AE3D27D4EB4Full;
        // Folds the high bits into the low ones, since the low bits are all that the slot mask
        // keeps.
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
    void RebuildPairIndex() {
        // A power of two, so that a mask can replace the division, and at least twice the number
        // of pairs, so that a free slot ends each probe. 20 pairs need 40 slots and get 64.
        std::size_t capacity = 16;
        while (capacity < touching.size() * 2) capacity <<= 1;
        if (pairSlots.capacity() < capacity) pairSlots.reserve(2 * capacity);  // room to grow
        pairSlots.assign(capacity, PairSlot{});
        for (std::size_t i = 0; i < touching.size(); ++i) {
            std::size_t slot = PairHash(touching[i].lo, touching[i].hi) & (capacity - 1);
            while (pairSlots[slot].entry != 0) slot = (slot + 1) & (capacity - 1);
            pairSlots[slot] = {touching[i].lo, touching[i].hi, static_cast<std::uint32_t>(i + 1)};
        }
        pairIndexDirty = false;
    }
    std::ptrdiff_t FindTouching(std::uint64_t lo, std::uint64_t hi) const {
        // Relies on RebuildPairIndex having run: an empty table would make the mask wrap round.
        // CollectEvents sees to it, as pairIndexDirty starts out true.
        const std::size_t mask = pairSlots.size() - 1;
        for (std::size_t slot = PairHash(lo, hi) & mask;; slot = (slot + 1) & mask) {
            const PairSlot& e = pairSlots[slot];
            if (e.entry == 0) return -1;
            if (e.lo == lo && e.hi == hi) return static_cast<std::ptrdiff_t>(e.entry - 1);
        }
    }

    // Pairs that keep touching are found through the index; only new ones are sorted and
    // grouped. Events are ordered afterwards, so the manifolds' order does not matter.
    void CollectEvents() {
        candidates.clear();
        events.clear();
        eventContacts.clear();
        // The set may have changed at the end of the last step or through Purge since then, and
        // the lookups below need an index that matches `touching`.
        if (pairIndexDirty) RebuildPairIndex();
        if (stillTouching.capacity() < touching.size()) stillTouching.reserve(2 * touching.size());
        stillTouching.assign(touching.size(), 0);
        btCollisionDispatcher& dispatcher = Dispatcher();
        const int count = dispatcher.getNumManifolds();
        for (int i = 0; i < count; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const int points = m->getNumContacts();
            // Bullet keeps a manifold while two bounding boxes overlap; without contact points the
            // shapes themselves do not meet.
            if (points == 0) continue;
            const btCollisionObject* o0 = m->getBody0();
            const btCollisionObject* o1 = m->getBody1();
            if (!o0->getUserPointer() || !o1->getUserPointer()) continue;
            const std::uint64_t id0 = ObjectId(*o0), id1 = ObjectId(*o1);
            const bool loIsBody0 = id0 < id1;
            const std::uint64_t lo = loIsBody0 ? id0 : id1;
            const std::uint64_t hi = loIsBody0 ? id1 : id0;
            if (const std::ptrdiff_t at = FindTouching(lo, hi); at >= 0) {
                stillTouching[static_cast<std::size_t>(at)] = 1;
                continue;
            }
            // The deepest point decides for the manifold: distances of 0.02 and -0.01 give -0.01.
            btScalar separation = m->getContactPoint(0).getDistance();
            for (int p = 1; p < points; ++p)
                separation = std::min(separation, m->getContactPoint(p).getDistance());
            candidates.push_back(
                {lo, hi, m, loIsBody0, separation, static_cast<std::uint32_t>(candidates.size())});
        }
        // A pair's manifolds keep Bullet's order, as its contact points do (a stable sort would
        // take a buffer from the heap each step).
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
            if (x.lo != y.lo) return x.lo < y.lo;
            return x.hi != y.hi ? x.hi < y.hi : x.index < y.index;
        });

        std::vector<PairRecord>& next = nextTouching;
        next.clear();
        // A local that hides the member of the same name; that one concerns queries, this one the
        // set of touching pairs.
        bool changed = false;
        for (std::size_t i = 0; i < touching.size(); ++i) {
            if (stillTouching[i]) {
                next.push_back(touching[i]);
            } else {
                AddExit(events, touching[i]);
                changed = true;
            }
        }
        // Sorting has put the manifolds of a pair next to each other, so each pass takes one whole
        // pair, from i up to end.
        for (std::size_t i = 0; i < candidates.size();) {
            std::size_t end = i;
            btScalar separation = candidates[i].separation;
            while (end < candidates.size() && candidates[end].lo == candidates[i].lo &&
                   candidates[end].hi == candidates[i].hi) {
                separation = std::min(separation, candidates[end].separation);
                ++end;
            }
            // A trigger pair that is near but not yet overlapping is not recorded, so it comes up
            // as a candidate again in the next step.
            if (separation <= EnterSeparation(candidates[i])) {
                AddEnter(events, next, candidates, i, end);
                changed = true;
            }
            i = end;
        }
        // If nothing changed, `next` holds the same pairs in the same places, so `touching` and
        // its index can stay as they are.
        if (changed) {
            touching.swap(next);
            pairIndexDirty = true;
        }

        // Sorted by index: an event is large and most steps have few.
        eventOrder.resize(events.size());
        for (std::size_t i = 0; i < events.size(); ++i)
            eventOrder[i] = static_cast<std::uint32_t>(i);
        std::sort(eventOrder.begin(), eventOrder.end(), [&](std::uint32_t i, std::uint32_t j) {
            const PairEvent& x = events[i];
            const PairEvent& y = events[j];
            if (x.orderA != y.orderA) return x.orderA < y.orderA;
            if (x.orderB != y.orderB) return x.orderB < y.orderB;
            return x.enter < y.enter;  // an exit before an entry of the same pair
        });
    }

    // A collider that no longer exists gets the zero order and sorts to the front; Deliver then
    // skips the event.
    static void SetOrders(PairEvent& e) {
        const Collider* a = e.record.colliderLo.Get();
        const Collider* b = e.record.colliderHi.Get();
        ColliderOrder oa = a ? OrderOf(*a) : ColliderOrder{};
        ColliderOrder ob = b ? OrderOf(*b) : ColliderOrder{};
        if (ob < oa) std::swap(oa, ob);
        e.orderA = oa;
        e.orderB = ob;
    }

    // Leaves the contact range empty, so an exit reaches the components without contact points.
    void AddExit(std::vector<PairEvent>& events, const PairRecord& record) {
        PairEvent e;
        e.record = record;
        e.enter = false;
        e.velocityLo = StartVelocity(record.bodyLo);
        e.velocityHi = StartVelocity(record.bodyHi);
        SetOrders(e);
        events.push_back(std::move(e));
    }

    void AddEnter(std::vector<PairEvent>& events, std::vector<PairRecord>& next,
                  const std::vector<Candidate>& group, std::size_t begin, std::size_t end) {
        const Candidate& first = group[begin];
        const btPersistentManifold& m = *first.manifold;
        const btCollisionObject* loObject = first.loIsBody0 ? m.getBody0() : m.getBody1();
        const btCollisionObject* hiObject = first.loIsBody0 ? m.getBody1() : m.getBody0();
        const ProxyInfo& lo = *InfoOf(loObject);
        const ProxyInfo& hi = *InfoOf(hiObject);
        PairRecord record;
        record.lo = first.lo;
        record.hi = first.hi;
        record.trigger = lo.trigger || hi.trigger;
        record.colliderLo = SideCollider(lo, loObject, m, first.loIsBody0);
        record.colliderHi = SideCollider(hi, hiObject, m, !first.loIsBody0);
        record.bodyLo = lo.body;
        record.bodyHi = hi.body;
        // Recorded even when one of the colliders cannot be found, so that the pair counts as
        // touching and is not treated as new in each step. It merely causes no event.
        next.push_back(record);
        if (!record.colliderLo || !record.colliderHi) return;

        PairEvent e;
        e.record = record;
        e.enter = true;
        e.velocityLo = StartVelocity(record.bodyLo);
        e.velocityHi = StartVelocity(record.bodyHi);
        // Indices into the shared buffer, not pointers, because the buffer may move as later
        // events add to it.
        e.contactsBegin = eventContacts.size();
        // A trigger's event carries no contact data: its range stays empty and only the other
        // collider is passed on.
        if (!record.trigger) {
            for (std::size_t g = begin; g < end; ++g) {
                const btPersistentManifold& gm = *group[g].manifold;
                const bool loIs0 = group[g].loIsBody0;
                for (int p = 0; p < gm.getNumContacts(); ++p) {
                    const btManifoldPoint& pt = gm.getContactPoint(p);
                    ContactPoint cp;
                    // Bullet keeps a surface point on each body; the middle between them is the
                    // same seen from either side.
                    cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                    // Bullet's normal points from body 1 toward body 0.
                    const Vec3 n = FromBt(pt.m_normalWorldOnB);
                    // Stored normals point toward the lo collider, hence the sign change when lo
                    // is body 1. Deliver flips them for the other side.
                    cp.normal = loIs0 ? n : -n;
                    cp.separation = pt.getDistance();
                    const btCollisionObject* o0 = gm.getBody0();
                    const btCollisionObject* o1 = gm.getBody1();
                    Collider* c0 = InfoOf(o0)->kind == ProxyKind::Collider
                                       ? InfoOf(o0)->collider.Get()
                                       : ResolveCollider(o0, nullptr, pt.m_index0);
                    Collider* c1 = InfoOf(o1)->kind == ProxyKind::Collider
                                       ? InfoOf(o1)->collider.Get()
                                       : ResolveCollider(o1, nullptr, pt.m_index1);
                    cp.thisCollider = loIs0 ? c0 : c1;
                    cp.otherCollider = loIs0 ? c1 : c0;
                    eventContacts.push_back(std::move(cp));
                }
            }
        }
        e.contactsEnd = eventContacts.size();
        SetOrders(e);
        events.push_back(std::move(e));
    }

    static bool Live(const Collider* c) {
        return c && c->InWorld() && c->Object().ActiveInHierarchy();
    }

    // Calls `fn` for each active, enabled component of the collider's object, then of its body's
    // object. The list is taken first (a callback may add or destroy components), on a shared
    // stack so that nothing is allocated once it has grown.
    template <class Fn>
    void ForReceivers(Collider& c, const Ref<Rigidbody>& body, Fn&& fn) {
        SceneObject* own = &c.Object();
        // Held as a reference to the object before any callback runs, since the callbacks may
        // destroy the body.
        Ref<SceneObject> bodyObject = body ? Ref<SceneObject>(&body->Object()) : Ref<SceneObject>();
        // Each call works above its own base and cuts the stack back to it at the end, so a
        // delivery nested inside a callback leaves the outer entries in place.
        const std::size_t base = receivers.size();
        auto take = [&](const SceneObject* o) {
            if (!o->ActiveInHierarchy()) return;
            for (const auto& comp : o->Components()) receivers.emplace_back(comp.get());
        };
        take(own);
        const std::size_t ownEnd = receivers.size();
        const Ref<SceneObject> ownRef(own);
        auto run = [&](std::size_t from, std::size_t to) {
            // By index, as a nested call may grow the vector and move its contents. The checks are
            // made just before each call, because an earlier callback may have destroyed or
            // disabled the component.
            for (std::size_t i = from; i < to; ++i)
                if (Component* comp = receivers[i].Get(); comp && comp->IsActiveAndEnabled())
                    fn(*comp);
        };
        run(base, ownEnd);
        // The body's object is listed only now: the calls above may have switched it off.
        if (SceneObject* bo = bodyObject.Get(); bo && bo != ownRef.Get()) {
            const std::size_t bodyBegin = receivers.size();
            take(bo);
            run(bodyBegin, receivers.size());
        }
        receivers.resize(base);
    }

    void Deliver() {
        // Taken out of the world while callbacks run: one may step or query the world again.
        std::vector<PairEvent> list;
        std::vector<std::uint32_t> order;
        std::vector<ContactPoint> contacts;
        list.swap(events);
        order.swap(eventOrder);
        contacts.swap(eventContacts);
        Collision col;
        col.contacts.swap(sideContacts);
        for (std::uint32_t index : order) {
            const PairEvent& e = list[index];
            const PairRecord& r = e.record;
            const Collider* lo = r.colliderLo.Get();
            const Collider* hi = r.colliderHi.Get();
            if (!lo || !hi) continue;
            // The side whose collider comes first in scene order hears first.
            const int firstSide = OrderOf(*hi) < OrderOf(*lo) ? 1 : 0;
            for (int turn = 0; turn < 2; ++turn) {
                const int side = turn == 0 ? firstSide : 1 - firstSide;
                Collider* self = (side == 0 ? r.colliderLo : r.colliderHi).Get();
                Collider* other = (side == 0 ? r.colliderHi : r.colliderLo).Get();
                // Earlier callbacks may have switched either collider off.
                if (!Live(self) || !Live(other)) break;
                const Ref<Rigidbody>& selfBody = side == 0 ? r.bodyLo : r.bodyHi;
                const Ref<Collider> otherRef = side == 0 ? r.colliderHi : r.colliderLo;
                if (r.trigger) {
                    const bool enter = e.enter;
                    ForReceivers(*self, selfBody, [&](Component& comp) {
                        // Looked up again for each component, as the callback before may have
                        // destroyed the other collider.
                        if (Collider* o = otherRef.Get()) {
                            if (enter)
                                comp.OnTriggerEnter(*o);
                            else
                                comp.OnTriggerExit(*o);
                        }
                    });
                } else {
                    const Ref<Rigidbody>& otherBody = side == 0 ? r.bodyHi : r.bodyLo;
                    col.collider = otherRef;
                    col.rigidbody = otherBody;
                    col.object = Ref<SceneObject>();
                    // The other body's object if there is one, else the object that holds the
                    // collider itself.
                    if (Rigidbody* rb = otherBody.Get())
                        col.object = Ref<SceneObject>(&rb->Object());
                    else if (Collider* oc = otherRef.Get())
                        col.object = Ref<SceneObject>(&oc->Object());
                    // A new copy for each side, because the second side's normals and colliders
                    // are swapped in place just below.
                    col.contacts.assign(
                        contacts.begin() + static_cast<std::ptrdiff_t>(e.contactsBegin),
                        contacts.begin() + static_cast<std::ptrdiff_t>(e.contactsEnd));
                    if (side == 1)
                        for (ContactPoint& cp : col.contacts) {
                            cp.normal = -cp.normal;
                            std::swap(cp.thisCollider, cp.otherCollider);
                        }
                    // The other side's velocity as seen from the listener. If lo moves at (2, 0,
                    // 0) and hi stands still, lo is told (-2, 0, 0) and hi (2, 0, 0).
                    col.relativeVelocity =
                        side == 0 ? e.velocityHi - e.velocityLo : e.velocityLo - e.velocityHi;
                    const bool enter = e.enter;
                    const Collision& view = col;
                    ForReceivers(*self, selfBody, [&](Component& comp) {
                        if (enter)
                            comp.OnCollisionEnter(view);
                        else
                            comp.OnCollisionExit(view);
                    });
                }
            }
        }
        // Emptied first, so that the buffers handed back below hold no old events, only capacity.
        list.clear();
        order.clear();
        contacts.clear();
        col.contacts.clear();
        // The members may have grown new buffers if a callback stepped the world. The larger
        // buffer of each two is kept.
        if (events.capacity() < list.capacity()) events.swap(list);
        if (eventOrder.capacity() < order.capacity()) eventOrder.swap(order);
        if (eventContacts.capacity() < contacts.capacity()) eventContacts.swap(contacts);
        if (sideContacts.capacity() < col.contacts.capacity()) sideContacts.swap(col.contacts);
    }

    void SyncForQuery() {
        // Going over every component is only worth it when something changed. Sync runs with
        // stepDt 0 here, so pending spin waits for a real step.
        if (changed || topologyDirty || needsCompact ||
            syncedEpoch != SceneObject::WatchedTransformEpoch() ||
            matrixVersion != Physics::LayerMatrixVersion())
            Sync();
    }
};

// ---- queries ----

namespace {

// Serves both ray queries: `all` chooses between gathering each hit and keeping only the nearest
// so far.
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

    // A ray that starts inside a collider does not hit it.
    bool StartsInside(const btCollisionObject* object, const btCollisionShape* part) const {
        // Bullet tests shapes, not points, against each other, so a tiny sphere stands for the
        // start of the ray.
        btSphereShape point(1e-4f);
        btCollisionObject probe;
        probe.setCollisionShape(&point);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), from));
        struct Inside : btCollisionWorld::ContactResultCallback {
            const btCollisionObject* target;
            const btCollisionShape* part;
            bool inside = false;
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                                     int, const btCollisionObjectWrapper* w1, int, int) override {
                const btCollisionObjectWrapper* other =
                    w0->getCollisionObject() == target ? w0 : w1;
                // Bullet reports near misses with a positive distance, so only a negative one
                // counts as inside. In a compound it must also be the child the ray hit: starting
                // inside a neighbouring child does not cancel this hit.
                if (cp.getDistance() < 0 &&
                    (!part || KeyShape(target, other->getCollisionShape()) == part))
                    inside = true;
                return 0;
            }
        } cb;
        cb.target = object;
        cb.part = part;
        world->contactPairTest(&probe, const_cast<btCollisionObject*>(object), cb);
        return cb.inside;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                             bool normalInWorldSpace) override {
        const btCollisionObject* object = r.m_collisionObject;
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const btCollisionShape* own = object->getCollisionShape();
        const btCollisionShape* part = HitPart(own, child);
        // The extra contact test is made only for hits at the very start of the ray. Meshes and
        // planes are concave to Bullet and have no inside to start in, so their hits stand.
        if (r.m_hitFraction <= 1e-6f && !own->isConcave() && StartsInside(object, part))
            return m_closestHitFraction;
        RaycastHit hit;
        const btVector3 point = from.lerp(to, r.m_hitFraction);
        btVector3 normal = HitNormal(object, r.m_hitNormalLocal, normalInWorldSpace);
        // A zero normal is passed on as it is, since normalising it would divide by zero.
        if (normal.length2() > 0) normal.normalize();
        hit.point = FromBt(point);
        hit.normal = FromBt(normal);
        // The fraction runs from 0 to 1 over the whole ray: 0.2 of a ray 50 long is a distance of
        // 10.
        hit.distance = (to - from).length() * r.m_hitFraction;
        Collider* c = ResolveCollider(object, part, child);
        hit.collider = c;
        if (const ProxyInfo* info = InfoOf(object)) hit.rigidbody = info->body;
        // Returning the unchanged closest fraction keeps Bullet from shortening the ray, so
        // colliders farther along are still reported.
        if (all) {
            hits.push_back(hit);
            m_collisionObject = object;
            return m_closestHitFraction;
        }
        // Each kept hit shortens the ray for Bullet, so one reported later is nearer and replaces
        // it.
        hits.assign(1, hit);
        m_collisionObject = object;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

// Refuses zero, negative, infinite and NaN distances, and directions too short to normalise: a
// length of 1e-7 squares to 1e-14, below the limit of 1e-12.
bool ValidCast(const Vec3& direction, float maxDistance) {
    return maxDistance > 0 && glm::dot(direction, direction) > 1e-12f && std::isfinite(maxDistance);
}

}  // namespace

namespace {
// The worlds alive now, by scene: queries find the active scene's world without a dynamic_cast
// per system on every call.
std::vector<std::pair<const Scene*, PhysicsWorld*>>& LiveWorlds() {
    // Local to the function, so that it is ready at the first call whatever the order of static
    // initialisation.
    static std::vector<std::pair<const Scene*, PhysicsWorld*>> worlds;
    return worlds;
}
}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : mImpl(std::make_unique<Impl>()) {
    mImpl->scene = &scene;
    LiveWorlds().emplace_back(&scene, this);
}

PhysicsWorld::~PhysicsWorld() {
    std::erase_if(LiveWorlds(), [this](const auto& w) { return w.second == this; });
    // The components' states must let go of this world before Impl and Bullet's world are freed.
    // Copies are walked because the removals write to the original lists.
    for (Rigidbody* rb : std::vector<Rigidbody*>(mImpl->bodies))
        if (rb) RemoveBody(*rb);
    for (Collider* c : std::vector<Collider*>(mImpl->colliders))
        if (c) RemoveCollider(*c);
}

PhysicsWorld* PhysicsWorld::Of(const Scene& scene) {
    for (const auto& [owner, world] : LiveWorlds())
        if (owner == &scene) return world;
    return nullptr;
}

void PhysicsWorld::FixedStep(float dt) {
    Step(dt);
}

void PhysicsWorld::Step(float dt) {
    // A step of no length is ignored altogether: it delivers no events and does not raise the step
    // count.
    if (dt <= 0) return;
    mImpl->Step(dt);
}

void PhysicsWorld::SyncTransforms() {
    mImpl->Sync();
}

Vec3 PhysicsWorld::Gravity() const {
    return mImpl->gravity;
}

void PhysicsWorld::SetGravity(const Vec3& g) {
    mImpl->gravity = g;
    // A Bullet world that does not exist yet is not made for this; CreateBullet picks up the
    // stored value.
    if (mImpl->bullet) mImpl->bullet->world.setGravity(ToBt(g));
    // Bullet only updates awake bodies; sleeping ones would keep the old gravity.
    for (Rigidbody* rb : mImpl->bodies)
        if (rb && rb->mState->applied.useGravity) rb->mState->body->setGravity(ToBt(g));
}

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
    // The direction is normalised so that maxDistance is a length in the world, whatever the
    // length of the vector passed in.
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
    // Emptied before the arguments are checked, so a refused cast does not leave the caller with
    // old hits.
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
        // An insertion sort that moves a hit only past strictly farther ones, so equal distances
        // keep their order just as in the stable sort below.
        for (std::size_t i = 1; i < out.size(); ++i)
            for (std::size_t j = i; j > 0 && nearer(out[j], out[j - 1]); --j)
                std::swap(out[j], out[j - 1]);
    } else {
        std::stable_sort(out.begin(), out.end(), nearer);
    }
    return out.size();
}

namespace {

// The (object, shape) pairs that a sphere overlaps; casts skip them.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    LayerMask mask = kAllLayers;
    QueryTriggers triggers = QueryTriggers::Collide;
    std::vector<std::pair<const btCollisionObject*, const btCollisionShape*>> parts;
    // Colliders found (else the parts are listed).
    RankBits* colliders = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return QueryAccepts(proxy, mask, triggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        if (cp.getDistance() > kOverlapSlop) return 0;
        // Bullet may pass the probe as either object. The child index has to come from the same
        // side as the other object: i1 for w1, i0 for w0.
        const bool firstIsProbe = w0->getCollisionObject() == probe;
        const btCollisionObjectWrapper* other = firstIsProbe ? w1 : w0;
        const btCollisionObject* object = other->getCollisionObject();
        if (colliders) {
            const ColliderState* s =
                ResolveState(object, other->getCollisionShape(), firstIsProbe ? i1 : i0);
            if (s && s->collider) colliders->Mark(*s);
        } else {
            // A shape with several contact points is listed several times, which does no harm:
            // SweepCallback only looks for a match.
            parts.emplace_back(object, KeyShape(object, other->getCollisionShape()));
        }
        return 0;
    }
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    LayerMask mask = kAllLayers;
    QueryTriggers triggers = QueryTriggers::Collide;
    // Must be set before the sweep, as addSingleResult dereferences it without a check.
    const std::vector<std::pair<const btCollisionObject*, const btCollisionShape*>>* skip = nullptr;
    std::optional<RaycastHit> hit;
    float length = 0;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return QueryAccepts(proxy, mask, triggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normalInWorldSpace) override {
        const btCollisionObject* object = r.m_hitCollisionObject;
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        const btCollisionShape* own = object->getCollisionShape();
        const btCollisionShape* part = HitPart(own, child);
        // Returning the closest fraction unchanged lets the sweep go on behind a shape that the
        // sphere overlapped at its start.
        for (const auto& s : *skip)
            if (s.first == object && s.second == part) return m_closestHitFraction;
        btVector3 normal = HitNormal(object, r.m_hitNormalLocal, normalInWorldSpace);
        if (normal.length2() > 0) normal.normalize();
        RaycastHit h;
        // Despite its name, Bullet gives this point in world space for a sweep, so it is not
        // transformed.
        h.point = FromBt(r.m_hitPointLocal);
        h.normal = FromBt(normal);
        h.distance = length * r.m_hitFraction;
        h.collider = ResolveCollider(object, part, child);
        if (const ProxyInfo* info = InfoOf(object)) h.rigidbody = info->body;
        hit = h;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

}  // namespace

std::optional<RaycastHit> PhysicsWorld::SphereCast(const Vec3& origin, float radius,
                                                   const Vec3& direction, float maxDistance,
                                                   LayerMask mask, QueryTriggers triggers) {
    // Written as a negation so that a NaN radius is refused along with zero and negative ones.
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
    // Finds what the sphere overlaps before it moves. The sweep skips those shapes, so a cast that
    // starts inside a collider does not hit it, in line with Raycast.
    mImpl->ContactTest(probe, start, mask, triggers);

    const float length = std::min(maxDistance, kUnlimitedDistance);
    const btTransform to(btQuaternion::getIdentity(),
                         ToBt(origin + glm::normalize(direction) * length));
    SweepCallback cb;
    cb.mask = mask;
    cb.triggers = triggers;
    cb.skip = &start.parts;
    cb.length = length;
    mImpl->World().convexSweepTest(&sphere, from, to, cb, 0);
    // Given back only after the sweep, because cb.skip points at this vector while Bullet runs.
    start.parts.swap(mImpl->castStartParts);
    return cb.hit;
}

std::vector<Ref<Collider>> PhysicsWorld::OverlapSphere(const Vec3& center, float radius,
                                                       LayerMask mask, QueryTriggers triggers) {
    std::vector<Ref<Collider>> out;
    OverlapSphere(center, radius, out, mask, triggers);
    return out;
}

std::size_t PhysicsWorld::OverlapSphere(const Vec3& center, float radius,
                                        std::vector<Ref<Collider>>& out, LayerMask mask,
                                        QueryTriggers triggers) {
    out.clear();
    // A radius of 0 is allowed and asks what lies at the point; negative, NaN and infinite values
    // give an empty result.
    if (!(radius >= 0) || !std::isfinite(radius)) return 0;
    mImpl->SyncForQuery();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    // Nothing in Bullet's query calls back into the world: the world's bits serve the call.
    std::vector<std::uint64_t>& words = mImpl->hitWords;
    // Sized to the ranks' room, which changes less often than their count.
    if (const std::size_t n = (mImpl->ranked.capacity() >> 6) + 1; words.size() < n)
        words.resize(n);
    RankBits found;
    found.words = &words;
    found.ranked = &mImpl->ranked;
    OverlapCollector cb;
    cb.probe = &probe;
    cb.mask = mask;
    cb.triggers = triggers;
    cb.colliders = &found;
    mImpl->ContactTest(probe, cb, mask, triggers);
    // Reads only the range of words that was marked. Word 2 with bit 2 turns back into rank (2 <<
    // 6) | 2 = 130.
    for (std::size_t w = found.low; w <= found.high && w < words.size(); ++w) {
        for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
            out.push_back(mImpl->ranked[(w << 6) | std::countr_zero(bits)]->self);
        // The next query counts on finding only zeros, so each word is cleared as soon as it has
        // been read.
        words[w] = 0;
    }
    return out.size();
}

std::size_t PhysicsWorld::CollisionObjectCount() const {
    // Gives 0 while there is no Bullet world instead of making one.
    return mImpl->bullet ? static_cast<std::size_t>(mImpl->bullet->world.getNumCollisionObjects())
                         : 0;
}

std::size_t PhysicsWorld::BodyCount() const {
    std::size_t n = 0;
    for (const Rigidbody* rb : mImpl->bodies)
        if (rb) ++n;
    return n;
}

std::size_t PhysicsWorld::ColliderCount() const {
    std::size_t n = 0;
    // Counts the colliders in effect as of the last sync. One registered since then, or one
    // without a usable shape, is left out.
    for (const Collider* c : mImpl->colliders)
        if (c && (c->mState->inCompound || c->mState->objectInWorld)) ++n;
    return n;
}

std::uint64_t PhysicsWorld::StepCount() const {
    return mImpl->steps;
}

void PhysicsWorld::AddBody(Rigidbody& rb) {
    // The state outlives a removal from the world, so a body that is registered again reuses it,
    // and everything tied to the old registration is reset below.
    if (!rb.mState) rb.mState = std::make_unique<BodyState>();
    BodyState& b = *rb.mState;
    if (b.world) return;
    b.world = this;
    b.self = rb;
    // Must be matched by the WatchTransform(false) in RemoveBody.
    rb.Object().WatchTransform(true);
    const btTransform pose = PoseOf(rb.Object());
    // Begins with mass 1, the empty shape and a unit cube's inertia; ApplySettings gives the real
    // mass and the next sync builds the shape. There is no motion state, because PushBodyPose and
    // WriteBack carry the poses themselves.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &b.empty, btVector3(1, 1, 1) / 6);
    info.m_startWorldTransform = pose;
    b.body = std::make_unique<btRigidBody>(info);
    b.info = ProxyInfo{};
    b.info.kind = ProxyKind::Body;
    b.info.id = mImpl->nextId++;
    b.info.attached = true;
    b.info.bodyKey = &b;
    b.info.body = rb;
    b.info.hasShape = false;
    mImpl->SetLayer(b.info, rb.Object().Layer());
    b.body->setUserPointer(&b.info);
    SetObjectId(*b.body, b.info.id);
    b.applied = BodySettings{};
    b.syncedVersion = rb.Object().TransformVersion();
    b.syncedPose = pose;
    b.shapeDirty = true;
    b.solids.clear();
    b.movePosition.reset();
    b.moveRotation.reset();
    b.pendingAngularAcceleration = Vec3(0);
    mImpl->ApplySettings(rb, b, true);
    mImpl->AddBodyToWorld(b);
    b.listIndex = mImpl->bodies.size();
    mImpl->bodies.push_back(&rb);
    // Colliders on this object and below it may now belong to this body, which the next sync has
    // to find out.
    mImpl->topologyDirty = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    if (!rb.mState || rb.mState->world != this) return;
    BodyState& b = *rb.mState;
    mImpl->RemoveBodyFromWorld(b);
    mImpl->Purge(b.info.id);
    // The colliders stay registered. With inCompound cleared, the next ResolveOwners attaches each
    // one anew, to a body further up or with an object of its own.
    for (const Ref<Collider>& r : b.solids)
        if (Collider* c = r.Get()) {
            c->mState->inCompound = false;
            c->mState->owner.Reset();
        }
    b.solids.clear();
    b.compound.reset();
    b.body.reset();
    b.world = nullptr;
    rb.Object().WatchTransform(false);
    // The slot is set to null, not erased, so that the other bodies' listIndex values hold until
    // Compact closes the gaps.
    if (b.listIndex < mImpl->bodies.size() && mImpl->bodies[b.listIndex] == &rb)
        mImpl->bodies[b.listIndex] = nullptr;
    mImpl->needsCompact = true;
    mImpl->topologyDirty = true;
}

void PhysicsWorld::AddCollider(Collider& c) {
    if (!c.mState) c.mState = std::make_unique<ColliderState>();
    ColliderState& s = *c.mState;
    if (s.world) return;
    s.world = this;
    s.self = c;
    c.Object().WatchTransform(true);
    s.collider = &c;
    s.sequence = c.Object().Sequence();
    // A shape built before (the collider was switched off and on, as hit boxes are on every
    // attack) is kept while its description holds: the next sync compares.
    s.owner.Reset();
    s.inCompound = false;
    // With the id back at 0, Attach hands out a new one, so that pairs from an earlier
    // registration cannot match.
    s.info = ProxyInfo{};
    s.info.trigger = c.isTrigger;
    s.parent = Handle{};
    s.listIndex = mImpl->colliders.size();
    mImpl->colliders.push_back(&c);
    mImpl->KeepRoom();
    // Needs s.collider and s.sequence, set above, since RankedBefore reads both.
    mImpl->Rank(s);
    mImpl->topologyDirty = true;
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    if (!c.mState || c.mState->world != this) return;
    ColliderState& s = *c.mState;
    mImpl->Detach(s);
    mImpl->Unrank(s);
    // The Bullet object and shape stay with the collider (out of every world) for its next
    // switch-on; the collider's state frees them.
    s.world = nullptr;
    c.Object().WatchTransform(false);
    if (s.listIndex < mImpl->colliders.size() && mImpl->colliders[s.listIndex] == &c)
        mImpl->colliders[s.listIndex] = nullptr;
    mImpl->needsCompact = true;
    mImpl->topologyDirty = true;
}

// SyncForQuery does not look at the components' fields, so a setter whose effect a query must see
// has to raise this flag.
void PhysicsWorld::MarkChanged() {
    mImpl->changed = true;
}

// Hands changed fields to Bullet at once instead of at the next sync. It does nothing for a body
// of another world, or when no field differs from what was last applied.
void PhysicsWorld::ApplyBodySettings(Rigidbody& rb) {
    if (!rb.mState || rb.mState->world != this) return;
    mImpl->ApplySettings(rb, *rb.mState, false);
}

}  // namespace engine
