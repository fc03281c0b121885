// Rigid bodies entering and leaving a physics world, and their fields as Bullet's settings.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/WorldImpl.h"

namespace engine {

using namespace physics_detail;

namespace {
// Bullet treats mass 0 as immovable, so a dynamic body's mass is held above it.
constexpr float kMinimumMass = 1e-7f;
}  // namespace

void PhysicsWorld::Impl::RemoveBodyFromWorld(BodyState& b) {
    if (b.inWorld && b.body) {
        World().removeRigidBody(b.body.get());
        layers.MarkDirty();
    }
    b.inWorld = false;
}

void PhysicsWorld::Impl::AddBodyToWorld(BodyState& b) {
    if (b.inWorld || !b.body || !bullet) return;
    // Bullet takes the group and mask at insertion, so b.info must be up to date by now.
    World().addRigidBody(b.body.get(), FilterGroup(b.info), FilterMask(b.info));
    layers.MarkDirty();
    b.inWorld = true;
}

void PhysicsWorld::Impl::ApplySettings(Rigidbody& rb, BodyState& b, bool force) {
    BodySettings now{rb.mass,       rb.drag,        rb.angularDrag,
                     rb.useGravity, rb.isKinematic, rb.constraints};
    // A body just added needs force: its fields may equal the default settings although Bullet has
    // received none of them.
    if (!force && now == b.applied) return;
    if (now.mass != b.applied.mass && now.mass <= 0)
        Log::Error("Rigidbody on \"" + rb.Object().Name() + "\": mass " + std::to_string(now.mass) +
                   " is not positive");
    // A kinematic switch takes the body out before its flags change and puts it back at the end,
    // with filters worked out afresh.
    const bool reAdd = b.inWorld && (now.isKinematic != b.applied.isKinematic);
    if (reAdd) RemoveBodyFromWorld(b);
    btRigidBody& body = *b.body;
    const float mass = std::max(now.mass, kMinimumMass);
    if (now.isKinematic) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // localInertia is for unit mass: 1/6 on an axis becomes 2 at mass 12.
        body.setMassProps(mass, b.localInertia * mass);
        // Only a forced change leaves DISABLE_DEACTIVATION; with activate() alone a once kinematic
        // body would never sleep again.
        if (b.applied.isKinematic || force) body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
    body.updateInertiaTensor();
    // Per-step drag factor 1 / (1 + drag × dt) expressed as Bullet's damping per second.
    const float dt = Time::FixedDelta() > 0 ? Time::FixedDelta() : 0.02f;
    // Bullet scales velocity by (1 - damping)^dt each step, so the per-step factor is raised to
    // 1/dt here. Drag 1 at dt 0.02 gives 1/1.02 = 0.980 per step and a damping of about 0.63.
    auto damping = [dt](float drag) {
        if (drag <= 0) return btScalar(0);
        const double perStep = 1.0 / (1.0 + static_cast<double>(drag) * dt);
        return static_cast<btScalar>(1.0 - std::pow(perStep, 1.0 / dt));
    };
    body.setDamping(damping(now.drag), damping(now.angularDrag));
    if (now.useGravity) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(gravity));
    } else {
        // Without this flag Bullet would give the body the world's gravity again on insertion.
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    auto axis = [&](RigidbodyConstraints flag) {
        // A factor of 0 blocks an axis: freezing only position Y gives (1, 0, 1).
        return HasFlag(now.constraints, flag) ? 0.f : 1.f;
    };
    body.setLinearFactor(btVector3(axis(RigidbodyConstraints::FreezePositionX),
                                   axis(RigidbodyConstraints::FreezePositionY),
                                   axis(RigidbodyConstraints::FreezePositionZ)));
    body.setAngularFactor(btVector3(axis(RigidbodyConstraints::FreezeRotationX),
                                    axis(RigidbodyConstraints::FreezeRotationY),
                                    axis(RigidbodyConstraints::FreezeRotationZ)));
    // Must precede AddBodyToWorld, which computes the filters from b.info.
    b.info.dynamic = !now.isKinematic;
    b.applied = now;
    if (reAdd) AddBodyToWorld(b);
}

void PhysicsWorld::AddBody(Rigidbody& rb) {
    if (!rb.mState) rb.mState = std::make_unique<BodyState>();
    BodyState& b = *rb.mState;
    // A body already in a world, this one or another, has to be removed there first.
    if (b.world) return;
    b.world = this;
    b.self = rb;
    rb.Object().WatchTransform(true);
    const btTransform pose = PoseOf(rb.Object());
    // Mass and inertia are placeholders until ApplySettings below; the empty shape stands in until
    // the colliders are gathered.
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
    SetLayer(b.info, rb.Object().Layer());
    b.body->setUserPointer(&b.info);
    SetObjectId(*b.body, b.info.id);
    b.applied = BodySettings{};
    b.syncedVersion = rb.Object().TransformVersion();
    b.syncedPose = pose;
    b.shapeDirty = true;
    b.solids.clear();
    // Moves and acceleration left from an earlier stay in a world must not act on the new body.
    b.movePosition.reset();
    b.moveRotation.reset();
    b.pendingAngularAcceleration = Vec3(0);
    mImpl->ApplySettings(rb, b, true);
    mImpl->AddBodyToWorld(b);
    b.listIndex = mImpl->bodies.size();
    mImpl->bodies.push_back(&rb);
    // Makes colliders look for their owner again, as this body may now be the nearest one above
    // them.
    mImpl->topologyDirty = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& rb) {
    if (!rb.mState || rb.mState->world != this) return;
    BodyState& b = *rb.mState;
    mImpl->RemoveBodyFromWorld(b);
    mImpl->contacts.Purge(b.info.id);
    // These colliders stay listed in the world but belong to no body until ResolveOwners attaches
    // them again.
    for (const Ref<Collider>& r : b.solids)
        if (Collider* c = r.Get()) {
            c->mState->inCompound = false;
            c->mState->owner.Reset();
        }
    b.solids.clear();
    b.compound.reset();
    // Freed only after leaving the Bullet world, which holds a plain pointer to it.
    b.body.reset();
    b.world = nullptr;
    rb.Object().WatchTransform(false);
    // The slot is emptied, not erased, so the listIndex of other bodies stays right; loops over
    // the list skip nulls.
    if (b.listIndex < mImpl->bodies.size() && mImpl->bodies[b.listIndex] == &rb)
        mImpl->bodies[b.listIndex] = nullptr;
    mImpl->needsCompact = true;
    mImpl->topologyDirty = true;
}

void PhysicsWorld::ApplyBodySettings(Rigidbody& rb) {
    if (!rb.mState || rb.mState->world != this) return;
    mImpl->ApplySettings(rb, *rb.mState, false);
}

}  // namespace engine
