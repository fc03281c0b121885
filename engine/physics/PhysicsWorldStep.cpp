// The Bullet side of a physics world: its creation, bringing it up to date with the scene, the
// step, and the poses written back.

#include <algorithm>
#include <bit>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/WorldImpl.h"

namespace engine {

using namespace physics_detail;

namespace {
// Contact pools: four manifolds and algorithms per object, within Bullet's defaults (which
// zero 4.4 MB); beyond them Bullet falls back to the heap.
constexpr int kMinimumPool = 256;
constexpr int kMaximumPool = 4096;
constexpr int kPoolPerObject = 4;
}  // namespace

// Takes the current matrix version so that the first Sync does not see a change. The Bullet world
// itself waits for EnsureBullet.
PhysicsWorld::Impl::Impl() {
    matrixVersion = Physics::LayerMatrixVersion();
}

// Creates the Bullet world on first need, then adds the bodies that registered before it existed.
void PhysicsWorld::Impl::EnsureBullet() {
    if (bullet) return;
    CreateBullet();
    for (Rigidbody* rb : bodies)
        if (rb) AddBodyToWorld(*rb->mState);
}

void PhysicsWorld::Impl::CreateBullet() {
    const std::size_t objects = bodies.size() + colliders.size();
    // Rounds up to a power of two, then clamps: 100 objects want 400 and get 512, 10 objects get
    // 256 and 2000 get 4096. With no objects bit_ceil gives 1, which the clamp raises to 256.
    const std::size_t wanted = std::clamp<std::size_t>(std::bit_ceil(objects * kPoolPerObject),
                                                       kMinimumPool, kMaximumPool);
    btDefaultCollisionConstructionInfo sizes;
    sizes.m_defaultMaxPersistentManifoldPoolSize = static_cast<int>(wanted);
    sizes.m_defaultMaxCollisionAlgorithmPoolSize = static_cast<int>(wanted);
    bullet = std::make_unique<BulletWorld>(sizes);
    bullet->world.setGravity(ToBt(gravity));
    // Bullet stores only the pointer; the filter belongs to the same BulletWorld as the cache that
    // uses it.
    bullet->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&bullet->filter);
}

// Removes the null slots from both lists. Erasing shifts the later entries, so each listIndex is
// written again.
void PhysicsWorld::Impl::Compact() {
    if (!needsCompact) return;
    std::erase(bodies, nullptr);
    std::erase(colliders, nullptr);
    for (std::size_t i = 0; i < bodies.size(); ++i) bodies[i]->mState->listIndex = i;
    for (std::size_t i = 0; i < colliders.size(); ++i) colliders[i]->mState->listIndex = i;
    // Room for hit boxes and shots switching on and off between two compactions.
    if (colliders.capacity() < 2 * colliders.size()) colliders.reserve(4 * colliders.size());
    // With 10 bodies and a capacity of 16, 16 is below 20, so room for 40 is reserved.
    if (bodies.capacity() < 2 * bodies.size()) bodies.reserve(4 * bodies.size());
    KeepRoom();
    needsCompact = false;
}

// `separate` takes at most one entry per collider, so matching the capacity of `colliders` lets
// Sync fill it without allocating.
void PhysicsWorld::Impl::KeepRoom() {
    if (ranks.ranked.capacity() < colliders.capacity()) ranks.ranked.reserve(colliders.capacity());
    if (separate.capacity() < colliders.capacity()) separate.reserve(colliders.capacity());
}

// Brings Bullet up to date in dependency order: collider shapes first, then owners, then bodies
// built from those shapes, and finally the separate colliders. Only a positive `stepDt` uses up
// pending angular accelerations and records the velocities at the start of the step.
void PhysicsWorld::Impl::Sync(float stepDt) {
    Compact();
    EnsureBullet();
    const bool matrixChanged = Physics::LayerMatrixVersion() != matrixVersion;
    matrixVersion = Physics::LayerMatrixVersion();

    // Colliders: shapes, hierarchy, layers.
    for (Collider* c : colliders) {
        if (!c) continue;
        ColliderState& s = *c->mState;
        const SceneObject* parent = c->Object().Parent();
        // A new parent can put the collider under another body, so owners are resolved again; an
        // empty handle stands for no parent.
        if ((parent ? parent->GetHandle() : Handle{}) != s.parent) topologyDirty = true;
        if (c->isTrigger != s.info.trigger) topologyDirty = true;
        const ShapeDesc d = c->Describe();
        if (!s.hasBuilt || !(d == s.built)) {
            const bool hadShape = s.shape != nullptr;
            RefreshShape(*c, s, d);
            // Gaining or losing a shape changes whether the collider can take part in a body or
            // stand alone.
            if (hadShape != (s.shape != nullptr)) topologyDirty = true;
        }
        if (s.objectInWorld && (matrixChanged || c->Object().Layer() != s.info.layer)) {
            // Bullet filters a pair when the broadphase creates it, so a changed layer or matrix
            // takes effect by removing the object and inserting it again.
            EraseObject(s);
            SetLayer(s.info, c->Object().Layer());
            InsertObject(s);
        }
        if (s.objectInWorld) separate.push_back(c);
    }
    if (topologyDirty) {
        // Resolving owners can move colliders between compounds and separate objects, so the list
        // gathered above is out of date and is collected afresh.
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
        // Comes after the collider pass, so the solids already have their new shapes.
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
                // A collider on the body's own object cannot move relative to it; a changed centre
                // arrives through RefreshShape instead.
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
            if (b.pendingAngularAcceleration != Vec3(0)) {
                // Acceleration times step is a velocity change: 2 rad/s² over 0.02 s adds 0.04
                // rad/s. The angular factor is 0 on frozen axes, so they gain nothing. Clearing
                // the value below limits it to one step.
                body.setAngularVelocity(body.getAngularVelocity() +
                                        ToBt(b.pendingAngularAcceleration * stepDt) *
                                            body.getAngularFactor());
                body.activate(true);
                b.pendingAngularAcceleration = Vec3(0);
            }
            // Saved before the solver changes the velocity, because contacts need the speed from
            // before the impact.
            b.stepStartVelocity = body.getLinearVelocity();
        }
    }

    // Separate colliders follow their objects.
    for (Collider* c : separate) {
        ColliderState& s = *c->mState;
        const SceneObject& o = c->Object();
        // An object with a parent can be carried along by it, so its world pose is compared; for a
        // root object the cheaper version number is enough.
        const bool moved =
            o.Parent() ? !(PoseOf(o) == s.syncedPose) : o.TransformVersion() != s.syncedVersion;
        if (moved) {
            PlaceColliderObject(*c, s);
            // Refreshes the broadphase box now, so a query straight after Sync finds the collider
            // at its new place.
            World().updateSingleAabb(s.object.get());
        }
    }
    separate.clear();
    // Read last, so later transform changes show up as a different epoch in SyncForQuery.
    syncedEpoch = SceneObject::WatchedTransformEpoch();
    changed = false;
}

// Runs the full Sync only if one of these cheap checks reports a change, so repeated queries on an
// unchanged scene cost little.
void PhysicsWorld::Impl::SyncForQuery() {
    if (changed || topologyDirty || needsCompact ||
        syncedEpoch != SceneObject::WatchedTransformEpoch() ||
        matrixVersion != Physics::LayerMatrixVersion())
        Sync();
}

bool PhysicsWorld::Impl::ObjectMoved(const SceneObject& o, const BodyState& b) const {
    return o.Parent() ? !(PoseOf(o) == b.syncedPose) : o.TransformVersion() != b.syncedVersion;
}

// A requested move wins over a moved object; with neither, the body keeps the pose the simulation
// gave it.
void PhysicsWorld::Impl::PushBodyPose(Rigidbody& rb, BodyState& b) {
    SceneObject& o = rb.Object();
    btRigidBody& body = *b.body;
    btTransform target;
    if (b.movePosition || b.moveRotation) {
        target = body.getWorldTransform();
        // A transform set by a script is the base, and the requests replace only their own part:
        // with MovePosition alone, the object's new rotation is kept.
        if (ObjectMoved(o, b)) target = PoseOf(o);
        if (b.movePosition) target.setOrigin(ToBt(*b.movePosition));
        if (b.moveRotation) target.setRotation(ToBt(glm::normalize(*b.moveRotation)));
        b.movePosition.reset();
        b.moveRotation.reset();
        // The object catches up after the step (write-back compares against this).
        b.syncedVersion = o.TransformVersion();
        // Holds the pose from before the move, not the target, since setWorldTransform comes
        // later. WriteBack then finds a difference and carries the object along.
        b.syncedPose = o.Parent() ? PoseOf(o) : body.getWorldTransform();
    } else if (ObjectMoved(o, b)) {
        target = PoseOf(o);
        b.syncedVersion = o.TransformVersion();
        // The object is already at the target, so WriteBack touches it only if the step moves the
        // body further.
        b.syncedPose = target;
    } else {
        return;
    }
    body.setWorldTransform(target);
    // Bullet derives a kinematic body's velocity from the gap between its interpolation and world
    // transforms, so the old interpolation pose must stay for it to push others.
    if (!b.applied.isKinematic) {
        // A placed simulated body jumps there; a kinematic one travels during the step.
        body.setInterpolationWorldTransform(target);
        body.activate(true);
    }
    if (b.inWorld) World().updateSingleAabb(&body);
}

// Copies poses to the objects, skipping bodies whose pose is exactly the last synced one, so
// resting bodies cause no transform changes.
void PhysicsWorld::Impl::WriteBack() {
    for (Rigidbody* rb : bodies) {
        if (!rb) continue;
        BodyState& b = *rb->mState;
        const btTransform& t = b.body->getWorldTransform();
        SceneObject& o = rb->Object();
        if (t == b.syncedPose) continue;
        o.SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
        // Read after the write, so the next Sync does not mistake this change for a move by a
        // script.
        b.syncedVersion = o.TransformVersion();
        // Under a parent the pose is read back, because conversion to local space and back can
        // round it; storing `t` could make the object look moved.
        b.syncedPose = o.Parent() ? PoseOf(o) : t;
    }
}

void PhysicsWorld::Impl::Step(float dt) {
    if (!bullet && bodies.empty() && colliders.empty()) {
        ++steps;  // nothing to simulate: no Bullet world for a scene without physics
        return;
    }
    Sync(dt);
    // With 0 substeps Bullet advances by exactly `dt` in one go, without splitting it or
    // interpolating.
    World().stepSimulation(dt, 0, dt);
    ++steps;
    WriteBack();
    // WriteBack has just moved objects, so the epoch is taken again; otherwise the next query
    // would run a needless Sync.
    syncedEpoch = SceneObject::WatchedTransformEpoch();
    contacts.Reserve(World());
    contacts.Collect(Dispatcher());
    // Delivered last, when the objects have their new poses and the contacts have been collected
    // from Bullet.
    contacts.Deliver();
}

}  // namespace engine
