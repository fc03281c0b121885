// The public face of a scene's physics world: its registration as a scene system, its
// lifetime, the step's entry, gravity and the counts for checks. The Bullet side is
// PhysicsWorld::Impl (detail/WorldImpl.h), whose parts are the other PhysicsWorld*.cpp files.

#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/WorldImpl.h"

namespace engine {

using namespace physics_detail;

namespace {

// Registration is a side effect of initialising this constant; the factory then makes a new world
// for the scene it is called with.
const bool kRegistered = RegisterSceneSystem([](Scene& scene) -> std::unique_ptr<SceneSystem> {
    return std::make_unique<PhysicsWorld>(scene);
});

// The worlds alive now, by scene: queries find the active scene's world without a dynamic_cast
// per system on every call.
std::vector<std::pair<const Scene*, PhysicsWorld*>>& LiveWorlds() {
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

// SyncForQuery does not look at the components' fields, so a setter whose effect a query must see
// has to raise this flag.
void PhysicsWorld::MarkChanged() {
    mImpl->changed = true;
}

}  // namespace engine
