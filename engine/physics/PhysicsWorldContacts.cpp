// Contact and trigger bookkeeping of a physics world: touching pairs, their entries and exits
// after each step, and the delivery of the callbacks.

#include <algorithm>
#include <bit>
#include <utility>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/ContactBook.h"
#include "engine/physics/detail/Proxy.h"

namespace engine::physics_detail {

namespace {

// A trigger pair starts touching at zero separation; any pair stays touching while Bullet keeps
// a contact point for it, so resting contacts do not flicker between entry and exit.
constexpr btScalar kEnterSeparation = 0;

// Solid contacts count from the first point Bullet's solver acts on (it may still be a hair
// apart); triggers only once the shapes actually meet.
btScalar EnterSeparation(const ContactBook::Candidate& c) {
    const ProxyInfo* a = InfoOf(c.manifold->getBody0());
    const ProxyInfo* b = InfoOf(c.manifold->getBody1());
    return a->trigger || b->trigger ? kEnterSeparation : BT_LARGE_FLOAT;
}

Ref<Collider> SideCollider(const ProxyInfo& info, const btCollisionObject* object,
                           const btPersistentManifold& m, bool body0) {
    if (info.kind == ProxyKind::Collider) return info.collider;
    const int child = m.getNumContacts() > 0
                          ? (body0 ? m.getContactPoint(0).m_index0 : m.getContactPoint(0).m_index1)
                          : -1;
    return Ref<Collider>(ResolveCollider(object, nullptr, child));
}

void SetOrders(PairEvent& e) {
    const Collider* a = e.record.colliderLo.Get();
    const Collider* b = e.record.colliderHi.Get();
    ColliderOrder oa = a ? OrderOf(*a) : ColliderOrder{};
    ColliderOrder ob = b ? OrderOf(*b) : ColliderOrder{};
    if (ob < oa) std::swap(oa, ob);
    e.orderA = oa;
    e.orderB = ob;
}

bool Live(const Collider* c) {
    return c && c->InWorld() && c->Object().ActiveInHierarchy();
}

}  // namespace

Vec3 ContactBook::StartVelocity(const Ref<Rigidbody>& r) {
    const Rigidbody* rb = r.Get();
    if (!rb || !rb->mState || !rb->mState->body) return Vec3(0);
    const BodyState& b = *rb->mState;
    if (b.applied.isKinematic) return FromBt(b.body->getLinearVelocity());
    return FromBt(b.stepStartVelocity);
}

void ContactBook::Purge(std::uint64_t id) {
    if (std::erase_if(touching, [id](const PairRecord& p) { return p.lo == id || p.hi == id; }))
        pairIndexDirty = true;
}

// Sized to the world as it grows rather than to each new peak, so that a crowd packing tighter
// during play does not reach the heap: a crowd keeps up to about two touching pairs per object,
// and a step's new and ended pairs are a fraction of them.
void ContactBook::Reserve(btCollisionWorld& world) {
    const auto objects = static_cast<std::size_t>(world.getNumCollisionObjects());
    if (objects <= buffersFor) return;
    buffersFor = objects + objects / 2;
    const std::size_t pairs = 2 * buffersFor, changes = buffersFor / 2;
    touching.reserve(pairs);
    nextTouching.reserve(pairs);
    stillTouching.reserve(pairs);
    candidates.reserve(changes);
    events.reserve(changes);
    eventOrder.reserve(changes);
    pairSlots.reserve(std::bit_ceil(2 * pairs));
    world.getCollisionObjectArray().reserve(static_cast<int>(2 * buffersFor));
}

// Where each touching pair sits in `touching`: open addressing on the pair's ids, rebuilt only
// when the set of touching pairs changed.
std::size_t ContactBook::PairHash(std::uint64_t lo, std::uint64_t hi) {
    std::uint64_t h = lo * 0x9E3779B97F4A7C15ull ^ (hi + 0x632BE59BD9B4E019ull);
    h *= 0xC2B2AE3D27D4EB4Full;
    return static_cast<std::size_t>(h ^ (h >> 31));
}

void ContactBook::RebuildPairIndex() {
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

std::ptrdiff_t ContactBook::FindTouching(std::uint64_t lo, std::uint64_t hi) const {
    const std::size_t mask = pairSlots.size() - 1;
    for (std::size_t slot = PairHash(lo, hi) & mask;; slot = (slot + 1) & mask) {
        const PairSlot& e = pairSlots[slot];
        if (e.entry == 0) return -1;
        if (e.lo == lo && e.hi == hi) return static_cast<std::ptrdiff_t>(e.entry - 1);
    }
}

// Pairs that keep touching are found through the index; only new ones are sorted and grouped.
// Events are ordered afterwards, so the manifolds' order does not matter.
void ContactBook::Collect(btCollisionDispatcher& dispatcher) {
    candidates.clear();
    events.clear();
    eventContacts.clear();
    if (pairIndexDirty) RebuildPairIndex();
    if (stillTouching.capacity() < touching.size()) stillTouching.reserve(2 * touching.size());
    stillTouching.assign(touching.size(), 0);
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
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
        btScalar separation = m->getContactPoint(0).getDistance();
        for (int p = 1; p < points; ++p)
            separation = std::min(separation, m->getContactPoint(p).getDistance());
        candidates.push_back(
            {lo, hi, m, loIsBody0, separation, static_cast<std::uint32_t>(candidates.size())});
    }
    // A pair's manifolds keep Bullet's order, as its contact points do (a stable sort would take
    // a buffer from the heap each step).
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
        if (x.lo != y.lo) return x.lo < y.lo;
        return x.hi != y.hi ? x.hi < y.hi : x.index < y.index;
    });

    std::vector<PairRecord>& next = nextTouching;
    next.clear();
    bool changed = false;
    for (std::size_t i = 0; i < touching.size(); ++i) {
        if (stillTouching[i]) {
            next.push_back(touching[i]);
        } else {
            AddExit(events, touching[i]);
            changed = true;
        }
    }
    for (std::size_t i = 0; i < candidates.size();) {
        std::size_t end = i;
        btScalar separation = candidates[i].separation;
        while (end < candidates.size() && candidates[end].lo == candidates[i].lo &&
               candidates[end].hi == candidates[i].hi) {
            separation = std::min(separation, candidates[end].separation);
            ++end;
        }
        if (separation <= EnterSeparation(candidates[i])) {
            AddEnter(events, next, candidates, i, end);
            changed = true;
        }
        i = end;
    }
    if (changed) {
        touching.swap(next);
        pairIndexDirty = true;
    }

    // Sorted by index: an event is large and most steps have few.
    eventOrder.resize(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) eventOrder[i] = static_cast<std::uint32_t>(i);
    std::sort(eventOrder.begin(), eventOrder.end(), [&](std::uint32_t i, std::uint32_t j) {
        const PairEvent& x = events[i];
        const PairEvent& y = events[j];
        if (x.orderA != y.orderA) return x.orderA < y.orderA;
        if (x.orderB != y.orderB) return x.orderB < y.orderB;
        return x.enter < y.enter;  // an exit before an entry of the same pair
    });
}

void ContactBook::AddExit(std::vector<PairEvent>& events, const PairRecord& record) {
    PairEvent e;
    e.record = record;
    e.enter = false;
    e.velocityLo = StartVelocity(record.bodyLo);
    e.velocityHi = StartVelocity(record.bodyHi);
    SetOrders(e);
    events.push_back(std::move(e));
}

void ContactBook::AddEnter(std::vector<PairEvent>& events, std::vector<PairRecord>& next,
                           const std::vector<Candidate>& group, std::size_t begin,
                           std::size_t end) {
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
    next.push_back(record);
    if (!record.colliderLo || !record.colliderHi) return;

    PairEvent e;
    e.record = record;
    e.enter = true;
    e.velocityLo = StartVelocity(record.bodyLo);
    e.velocityHi = StartVelocity(record.bodyHi);
    e.contactsBegin = eventContacts.size();
    if (!record.trigger) {
        for (std::size_t g = begin; g < end; ++g) {
            const btPersistentManifold& gm = *group[g].manifold;
            const bool loIs0 = group[g].loIsBody0;
            for (int p = 0; p < gm.getNumContacts(); ++p) {
                const btManifoldPoint& pt = gm.getContactPoint(p);
                ContactPoint cp;
                cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                // Bullet's normal points from body 1 toward body 0.
                const Vec3 n = FromBt(pt.m_normalWorldOnB);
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

// Calls `fn` for each active, enabled component of the collider's object, then of its body's
// object. The list is taken first (a callback may add or destroy components), on a shared stack
// so that nothing is allocated once it has grown.
template <class Fn>
void ContactBook::ForReceivers(Collider& c, const Ref<Rigidbody>& body, Fn&& fn) {
    SceneObject* own = &c.Object();
    Ref<SceneObject> bodyObject = body ? Ref<SceneObject>(&body->Object()) : Ref<SceneObject>();
    const std::size_t base = receivers.size();
    auto take = [&](const SceneObject* o) {
        if (!o->ActiveInHierarchy()) return;
        for (const auto& comp : o->Components()) receivers.emplace_back(comp.get());
    };
    take(own);
    const std::size_t ownEnd = receivers.size();
    const Ref<SceneObject> ownRef(own);
    auto run = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (Component* comp = receivers[i].Get(); comp && comp->IsActiveAndEnabled()) fn(*comp);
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

void ContactBook::Deliver() {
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
                if (Rigidbody* rb = otherBody.Get())
                    col.object = Ref<SceneObject>(&rb->Object());
                else if (Collider* oc = otherRef.Get())
                    col.object = Ref<SceneObject>(&oc->Object());
                col.contacts.assign(contacts.begin() + static_cast<std::ptrdiff_t>(e.contactsBegin),
                                    contacts.begin() + static_cast<std::ptrdiff_t>(e.contactsEnd));
                if (side == 1)
                    for (ContactPoint& cp : col.contacts) {
                        cp.normal = -cp.normal;
                        std::swap(cp.thisCollider, cp.otherCollider);
                    }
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
    list.clear();
    order.clear();
    contacts.clear();
    col.contacts.clear();
    if (events.capacity() < list.capacity()) events.swap(list);
    if (eventOrder.capacity() < order.capacity()) eventOrder.swap(order);
    if (eventContacts.capacity() < contacts.capacity()) eventContacts.swap(contacts);
    if (sideContacts.capacity() < col.contacts.capacity()) sideContacts.swap(col.contacts);
}

}  // namespace engine::physics_detail
