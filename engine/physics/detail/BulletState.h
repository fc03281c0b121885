#pragma once

// Private to engine/physics: the Bullet side of bodies and colliders. Never include it from a
// public header.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine::physics_detail {

/// A vector in Bullet's type.
inline btVector3 ToBt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
/// A rotation in Bullet's type.
inline btQuaternion ToBt(const Quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
/// A Bullet vector in the engine's type.
inline Vec3 FromBt(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
/// A Bullet rotation in the engine's type.
inline Quat FromBt(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

/// Whether a Bullet collision object is a body or a separate collider.
enum class ProxyKind : std::uint8_t { Collider, Body };

/// What a Bullet collision object stands for; its user pointer.
struct ProxyInfo {
    /// Body or separate collider.
    ProxyKind kind = ProxyKind::Collider;
    std::uint64_t id = 0;  ///< unique for the world's lifetime; pairs are keyed by it
    /// The object's physics layer, 0 to 31.
    int layer = 0;
    /// The bit of that layer.
    LayerMask layerBit = LayerMask::Of(0);
    /// The layers it collides with.
    LayerMask collidesWith = kAllLayers;
    bool trigger = false;  ///< a trigger collider
    bool dynamic = false;  ///< a simulated body, or a collider riding on one
    bool attached = false;  ///< a body, or a collider riding on one
    bool hasShape = true;  ///< false for a body with no solid collider
    const void* bodyKey = nullptr;  ///< the body it is or rides on
    Ref<Collider> collider;  ///< Collider kind: the collider
    Ref<Rigidbody> body;  ///< Body kind: the body; Collider kind: the body it rides on
};

/// A body's settings as last given to Bullet; -1 until first applied.
struct BodySettings {
    /// Kilograms.
    float mass = -1;
    /// Linear damping, 1/s.
    float drag = -1;
    /// Angular damping, 1/s.
    float angularDrag = -1;
    /// Pulled by gravity.
    bool useGravity = true;
    /// Moved by its transform only.
    bool isKinematic = false;
    /// Frozen axes.
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    friend bool operator==(const BodySettings&, const BodySettings&) = default;
};

/// Bullet side of a collider.
struct ColliderState {
    PhysicsWorld* world = nullptr;  ///< set while registered with a world
    /// Place in the world's collider list.
    std::size_t listIndex = 0;
    /// The collider this state belongs to.
    Ref<Collider> self;
    /// The same, for hot paths (the state lives and dies with its collider).
    Collider* collider = nullptr;
    /// Its object's scene sequence (fixed for the object's life), the first key of scene order.
    std::uint64_t sequence = 0;
    /// Its place in the world's colliders in scene order, while registered.
    std::uint32_t rank = 0;
    /// The triangles of a mesh shape.
    std::unique_ptr<btTriangleMesh> mesh;
    /// The built shape, or null before it is built.
    std::unique_ptr<btCollisionShape> shape;
    /// What the shape was built from.
    ShapeDesc built;
    /// Whether a shape was built (and `built` says from what).
    bool hasBuilt = false;
    Ref<Rigidbody> owner;  ///< resolved body, or empty
    bool inCompound = false;  ///< a solid part of the owner's shape
    std::unique_ptr<btCollisionObject> object;  ///< when separate from a body's shape
    /// Whether `object` is in the Bullet world.
    bool objectInWorld = false;
    /// The collision object's user data.
    ProxyInfo info;
    Handle parent;  ///< the parent when the owner was resolved
    /// The object's transform version last pushed to Bullet.
    std::uint64_t syncedVersion = ~std::uint64_t{0};
    /// The world pose last pushed to Bullet.
    btTransform syncedPose = btTransform::getIdentity();
    btTransform childPose = btTransform::getIdentity();  ///< within the owner's compound
};

/// Bullet side of a rigid body.
struct BodyState {
    /// The world it is in, or null.
    PhysicsWorld* world = nullptr;
    /// Place in the world's body list.
    std::size_t listIndex = 0;
    /// The body this state belongs to.
    Ref<Rigidbody> self;
    /// The Bullet body, while in a world.
    std::unique_ptr<btRigidBody> body;
    /// The solid colliders' shapes together.
    std::unique_ptr<btCompoundShape> compound;
    /// The shape of a body with no solid collider.
    btEmptyShape empty;
    std::vector<Ref<Collider>> solids;  ///< in compound order
    /// Whether the compound must be rebuilt.
    bool shapeDirty = true;
    /// Whether the Bullet body is in the Bullet world.
    bool inWorld = false;
    /// The body's user data.
    ProxyInfo info;
    /// Settings as last applied.
    BodySettings applied;
    /// Inertia per kilogram of the compound.
    btVector3 localInertia{1, 1, 1};
    /// The object's transform version last pushed to Bullet.
    std::uint64_t syncedVersion = ~std::uint64_t{0};
    /// The world pose last pushed to Bullet.
    btTransform syncedPose = btTransform::getIdentity();
    /// A MovePosition target for the next step.
    std::optional<Vec3> movePosition;
    /// A MoveRotation target for the next step.
    std::optional<Quat> moveRotation;
    /// Angular acceleration added for the next step (mass-free torque), rad/s².
    Vec3 pendingAngularAcceleration{0};
    /// Linear velocity at the start of the step, for relative contact velocities.
    btVector3 stepStartVelocity{0, 0, 0};
};

}  // namespace engine::physics_detail
