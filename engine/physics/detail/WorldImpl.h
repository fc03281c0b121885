#pragma once

// Private to engine/physics: PhysicsWorld's Bullet side, shared by the world's source files.
// PhysicsWorld.cpp is its public face; PhysicsWorldStep.cpp creates the Bullet world, syncs and
// steps it; PhysicsWorldBodies.cpp, PhysicsWorldColliders.cpp and PhysicsWorldShapes.cpp take
// bodies, colliders and their shapes in and out of it; the contacts, the layer groups and the
// query callbacks have headers of their own beside this one. Never include it from a public
// header.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/BulletState.h"
#include "engine/physics/detail/ContactBook.h"
#include "engine/physics/detail/Filters.h"
#include "engine/physics/detail/LayerGroups.h"
#include "engine/physics/detail/Proxy.h"
#include "engine/physics/detail/SceneOrder.h"

namespace engine {

namespace physics_detail {

/// An object's world pose in Bullet's type.
inline btTransform PoseOf(const SceneObject& o) {
    return btTransform(ToBt(glm::normalize(o.Rotation())), ToBt(o.Position()));
}

// Bullet's side of a world: made when the scene first needs it, its pools sized to what the
// scene has registered by then.
struct BulletWorld {
    explicit BulletWorld(const btDefaultCollisionConstructionInfo& sizes) : config(sizes) {}
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
};

}  // namespace physics_detail

struct PhysicsWorld::Impl {
    using BodyState = physics_detail::BodyState;
    using ColliderState = physics_detail::ColliderState;

    Scene* scene = nullptr;
    // Null until the scene first needs physics.
    std::unique_ptr<physics_detail::BulletWorld> bullet;
    Vec3 gravity = Physics::kDefaultGravity;

    // Registration order; null slots until compacted. Plain pointers: a body or collider leaves
    // the world before it is destroyed.
    std::vector<Rigidbody*> bodies;
    std::vector<Collider*> colliders;
    std::vector<Collider*> separate;  // Sync: colliders with objects of their own
    bool needsCompact = false;
    bool topologyDirty = true;
    bool changed = true;  // something a query must see was changed through a setter
    std::uint64_t nextId = 1;
    std::uint64_t syncedEpoch = ~std::uint64_t{0};
    std::uint64_t matrixVersion = 0;
    std::uint64_t steps = 0;

    physics_detail::ContactBook contacts;
    physics_detail::ColliderRanks ranks;
    physics_detail::LayerGroups layers;
    // Query scratch, kept so that a steady query allocates nothing.
    std::vector<std::uint64_t> hitWords;  // RankBits of the overlap query, zero between calls
    std::vector<physics_detail::ObjectPart> castStartParts;

    Impl();

    btDiscreteDynamicsWorld& World() {
        EnsureBullet();
        return bullet->world;
    }
    btCollisionDispatcher& Dispatcher() {
        EnsureBullet();
        return bullet->dispatcher;
    }

    // ---- the Bullet world, its sync and its step (PhysicsWorldStep.cpp) ----

    // Made at the first sync (a step or a query), when a scene built in code has usually added
    // what it starts with; the bodies registered so far go in first, in their order.
    void EnsureBullet();
    void CreateBullet();
    void Compact();
    // The lists of colliders in other orders hold no more than the registration list.
    void KeepRoom();
    // `stepDt` > 0: the step follows, so each body also takes its pending spin and notes its
    // velocity (in the same pass, while the body is in cache).
    void Sync(float stepDt = 0);
    void SyncForQuery();
    bool ObjectMoved(const SceneObject& o, const BodyState& b) const;
    void PushBodyPose(Rigidbody& rb, BodyState& b);
    void WriteBack();
    void Step(float dt);

    // ---- bodies (PhysicsWorldBodies.cpp) ----

    void RemoveBodyFromWorld(BodyState& b);
    void AddBodyToWorld(BodyState& b);
    void ApplySettings(Rigidbody& rb, BodyState& b, bool force);

    // ---- shapes (PhysicsWorldShapes.cpp) ----

    // Takes the body's shape apart (its parts are about to change); rebuilt at the next sync.
    void DetachBodyShape(BodyState& b);
    btTransform ChildPose(const BodyState& b, const Collider& c, const ColliderState& s);
    void RebuildBodyShape(Rigidbody& rb, BodyState& b);
    static void BuildShape(Collider& c, ColliderState& s, const ShapeDesc& d);
    // Replaces a collider's shape, first taking the old one out of every Bullet structure.
    void RefreshShape(Collider& c, ColliderState& s, const ShapeDesc& d);

    // ---- colliders (PhysicsWorldColliders.cpp) ----

    // Every separate collider's object enters and leaves Bullet's world here, so that the
    // layer groups know.
    void InsertObject(ColliderState& s);
    void EraseObject(ColliderState& s);
    void RemoveColliderObject(ColliderState& s);
    void AddColliderObject(Collider& c, ColliderState& s);
    void PlaceColliderObject(Collider& c, ColliderState& s);
    static Rigidbody* FindOwner(const Collider& c);
    void Detach(ColliderState& s);
    void Attach(Collider& c, ColliderState& s, Rigidbody* owner);
    void ResolveOwners();

    // ---- queries ----

    // Bullet's contactTest of `probe` against what the query accepts, with the same results.
    void ContactTest(btCollisionObject& probe, btCollisionWorld::ContactResultCallback& cb,
                     LayerMask mask, QueryTriggers triggers) {
        layers.ContactTest(World(), probe, cb, mask, triggers);
    }
};

}  // namespace engine
