#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/SceneSystem.h"
#include "engine/physics/Physics.h"

namespace engine {

class Scene;
class Collider;
class Rigidbody;

/// The physics world of one scene (every scene gets one). It steps once per fixed step, by
/// exactly that step, then delivers contact and trigger callbacks ordered by the objects' scene
/// order. Deterministic for the same scene and inputs.
class PhysicsWorld : public SceneSystem {
public:
    /// An empty world for `scene`, which owns it; gravity (0, -9.81, 0).
    explicit PhysicsWorld(Scene& scene);
    /// Takes every body and collider out of the world first.
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The world of a scene (null only for a scene made without the physics module).
    static PhysicsWorld* Of(const Scene& scene);

    /// Frame-loop hook: Step(dt).
    void FixedStep(float dt) override;
    /// Pushes transforms, advances the simulation by `dt` seconds in one step, writes poses back
    /// and delivers the callbacks.
    void Step(float dt);
    /// Brings the simulation up to date with transforms, fields and colliders set since the last
    /// step (queries do this themselves).
    void SyncTransforms();

    /// Gravity, m/s², world frame; (0, -9.81, 0) at start.
    Vec3 Gravity() const;
    /// Sets gravity for every body, sleeping ones included.
    void SetGravity(const Vec3& metresPerSecondSquared);

    /// See Physics::Raycast.
    std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction,
                                      float maxDistance = kUnlimitedDistance,
                                      LayerMask mask = kAllLayers,
                                      QueryTriggers triggers = QueryTriggers::Collide);
    /// See Physics::RaycastAll.
    std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction,
                                       float maxDistance = kUnlimitedDistance,
                                       LayerMask mask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Collide);
    /// See Physics::RaycastAll; into `out` (cleared first, its capacity kept), returns the count.
    std::size_t RaycastAll(const Vec3& origin, const Vec3& direction, std::vector<RaycastHit>& out,
                           float maxDistance = kUnlimitedDistance, LayerMask mask = kAllLayers,
                           QueryTriggers triggers = QueryTriggers::Collide);
    /// See Physics::SphereCast.
    std::optional<RaycastHit> SphereCast(const Vec3& origin, float radius, const Vec3& direction,
                                         float maxDistance = kUnlimitedDistance,
                                         LayerMask mask = kAllLayers,
                                         QueryTriggers triggers = QueryTriggers::Collide);
    /// See Physics::OverlapSphere.
    std::vector<Ref<Collider>> OverlapSphere(const Vec3& center, float radius,
                                             LayerMask mask = kAllLayers,
                                             QueryTriggers triggers = QueryTriggers::Collide);
    /// See Physics::OverlapSphere; into `out` (cleared first), returns the count.
    std::size_t OverlapSphere(const Vec3& center, float radius, std::vector<Ref<Collider>>& out,
                              LayerMask mask = kAllLayers,
                              QueryTriggers triggers = QueryTriggers::Collide);

    /// Bullet collision objects in the world now (bodies and separate colliders), for checks.
    std::size_t CollisionObjectCount() const;
    /// Rigid bodies in the world now.
    std::size_t BodyCount() const;
    /// Colliders in the world now (as parts of bodies or on their own).
    std::size_t ColliderCount() const;
    /// Physics steps run so far.
    std::uint64_t StepCount() const;

    // Called by the components.
    /// Puts a body in the world; nothing when it already is in one.
    void AddBody(Rigidbody& body);
    /// Takes a body out of this world; nothing when it is not in it.
    void RemoveBody(Rigidbody& body);
    /// Puts a collider in the world; nothing when it already is in one.
    void AddCollider(Collider& collider);
    /// Takes a collider out of this world; nothing when it is not in it.
    void RemoveCollider(Collider& collider);
    /// Makes the next query bring the world up to date first.
    void MarkChanged();
    /// Applies a body's fields at once (the setters call it).
    void ApplyBodySettings(Rigidbody& body);

    /// The Bullet side, private to the physics module.
    struct Impl;

private:
    std::unique_ptr<Impl> mImpl;
};

}  // namespace engine
