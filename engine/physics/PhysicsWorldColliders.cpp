// Colliders entering and leaving a physics world: as parts of their body's shape, or as Bullet
// objects of their own; and the body each one belongs to.

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/WorldImpl.h"

namespace engine {

using namespace physics_detail;

void PhysicsWorld::Impl::InsertObject(ColliderState& s) {
    World().addCollisionObject(s.object.get(), FilterGroup(s.info), FilterMask(s.info));
    layers.MarkDirty();
}

void PhysicsWorld::Impl::EraseObject(ColliderState& s) {
    World().removeCollisionObject(s.object.get());
    layers.MarkDirty();
}

void PhysicsWorld::Impl::RemoveColliderObject(ColliderState& s) {
    if (s.objectInWorld) {
        EraseObject(s);
        contacts.Purge(s.info.id);
    }
    s.objectInWorld = false;
}

void PhysicsWorld::Impl::AddColliderObject(Collider& c, ColliderState& s) {
    if (!s.shape) return;
    if (!s.object) {
        s.object = std::make_unique<btCollisionObject>();
        s.object->setUserPointer(&s.info);
    }
    s.object->setCollisionShape(s.shape.get());
    SetObjectId(*s.object, s.info.id);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (s.info.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    s.object->setCollisionFlags(flags);
    PlaceColliderObject(c, s);
    InsertObject(s);
    s.objectInWorld = true;
}

void PhysicsWorld::Impl::PlaceColliderObject(Collider& c, ColliderState& s) {
    const SceneObject& o = c.Object();
    const btTransform pose = PoseOf(o);
    const btTransform offset(btQuaternion::getIdentity(), ToBt(s.built.center * s.built.scale));
    s.object->setWorldTransform(pose * offset);
    s.syncedVersion = o.TransformVersion();
    s.syncedPose = pose;
}

// Walks the components in place: a list of them per collider would allocate on every change of
// the world's make-up (hit boxes switch on and off with each attack). Compares registered types,
// not C++ casts: every collider is resolved again after a body or a shot comes or goes
// (Rigidbody is final).
Rigidbody* PhysicsWorld::Impl::FindOwner(const Collider& c) {
    static const TypeInfo& body = Registry::TypeOf<Rigidbody>();
    for (const SceneObject* o = &c.Object(); o; o = o->Parent())
        for (const auto& component : o->Components())
            if (&component->Type() == &body) {
                auto* rb = static_cast<Rigidbody*>(component.get());
                if (rb->InWorld()) return rb;
            }
    return nullptr;
}

void PhysicsWorld::Impl::Detach(ColliderState& s) {
    if (s.inCompound) {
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

void PhysicsWorld::Impl::Attach(Collider& c, ColliderState& s, Rigidbody* owner) {
    const ShapeType type = s.built.type;
    const bool part =
        owner && !c.isTrigger && s.shape && type != ShapeType::Mesh && type != ShapeType::Plane;
    s.owner = owner ? Ref<Rigidbody>(owner) : Ref<Rigidbody>();
    s.info.trigger = c.isTrigger;
    if (part) {
        BodyState& b = *owner->mState;
        DetachBodyShape(b);
        b.solids.push_back(c);
        SortColliders(b.solids);
        s.inCompound = true;
        return;
    }
    s.info.kind = ProxyKind::Collider;
    s.info.collider = c;
    s.info.body = s.owner;
    s.info.attached = owner != nullptr;
    s.info.dynamic = false;
    s.info.bodyKey = owner ? owner->mState.get() : nullptr;
    s.info.hasShape = s.shape != nullptr;
    SetLayer(s.info, c.Object().Layer());
    if (s.info.id == 0) s.info.id = nextId++;
    AddColliderObject(c, s);
}

void PhysicsWorld::Impl::ResolveOwners() {
    for (Collider* c : colliders) {
        if (!c) continue;
        ColliderState& s = *c->mState;
        Rigidbody* want = FindOwner(*c);
        const SceneObject* parent = c->Object().Parent();
        s.parent = parent ? parent->GetHandle() : Handle{};
        const bool attachedNow = s.inCompound || s.objectInWorld;
        if (attachedNow && want == s.owner.Get() && c->isTrigger == s.info.trigger &&
            (s.inCompound || s.info.attached == (want != nullptr)))
            continue;
        Detach(s);
        Attach(*c, s, want);
    }
    topologyDirty = false;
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
    s.info = ProxyInfo{};
    s.info.trigger = c.isTrigger;
    s.parent = Handle{};
    s.listIndex = mImpl->colliders.size();
    mImpl->colliders.push_back(&c);
    mImpl->KeepRoom();
    mImpl->ranks.Rank(s);
    mImpl->topologyDirty = true;
}

void PhysicsWorld::RemoveCollider(Collider& c) {
    if (!c.mState || c.mState->world != this) return;
    ColliderState& s = *c.mState;
    mImpl->Detach(s);
    mImpl->ranks.Unrank(s);
    // The Bullet object and shape stay with the collider (out of every world) for its next
    // switch-on; the collider's state frees them.
    s.world = nullptr;
    c.Object().WatchTransform(false);
    if (s.listIndex < mImpl->colliders.size() && mImpl->colliders[s.listIndex] == &c)
        mImpl->colliders[s.listIndex] = nullptr;
    mImpl->needsCompact = true;
    mImpl->topologyDirty = true;
}

}  // namespace engine
