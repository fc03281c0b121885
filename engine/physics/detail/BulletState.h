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

inline btVector3 ToBt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline btQuaternion ToBt(const Quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Vec3 FromBt(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
inline Quat FromBt(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

enum class ProxyKind : std::uint8_t { Collider, Body };

/// What a Bullet collision object stands for; its user pointer.
struct ProxyInfo {
    ProxyKind kind = ProxyKind::Collider;
    std::uint64_t id = 0;  // unique for the world's lifetime; pairs are keyed by it
    int layer = 0;
    LayerMask layerBit = 1;
    LayerMask collidesWith = kAllLayers;
    bool trigger = false;  // a trigger collider
    bool dynamic = false;  // a simulated body, or a collider riding on one
    bool attached = false;  // a body, or a collider riding on one
    bool hasShape = true;  // false for a body with no solid collider
    const void* bodyKey = nullptr;  // the body it is or rides on
    Ref<Collider> collider;  // Collider kind: the collider
    Ref<Rigidbody> body;  // Body kind: the body; Collider kind: the body it rides on
};

struct BodySettings {
    float mass = -1;
    float drag = -1;
    float angularDrag = -1;
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    friend bool operator==(const BodySettings&, const BodySettings&) = default;
};

/// Bullet side of a collider.
struct ColliderState {
    PhysicsWorld* world = nullptr;  // set while registered with a world
    std::size_t listIndex = 0;
    Ref<Collider> self;
    std::unique_ptr<btTriangleMesh> mesh;
    std::unique_ptr<btCollisionShape> shape;
    ShapeDesc built;
    bool hasBuilt = false;
    Ref<Rigidbody> owner;  // resolved body, or empty
    bool inCompound = false;  // a solid part of the owner's shape
    std::unique_ptr<btCollisionObject> object;  // when separate from a body's shape
    bool objectInWorld = false;
    ProxyInfo info;
    Handle parent;  // the parent when the owner was resolved
    std::uint64_t syncedVersion = ~std::uint64_t{0};
    btTransform syncedPose = btTransform::getIdentity();
    btTransform childPose = btTransform::getIdentity();  // within the owner's compound
};

/// Bullet side of a rigid body.
struct BodyState {
    PhysicsWorld* world = nullptr;
    std::size_t listIndex = 0;
    Ref<Rigidbody> self;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<Ref<Collider>> solids;  // in compound order
    bool shapeDirty = true;
    bool inWorld = false;
    ProxyInfo info;
    BodySettings applied;
    btVector3 localInertia{1, 1, 1};
    std::uint64_t syncedVersion = ~std::uint64_t{0};
    btTransform syncedPose = btTransform::getIdentity();
    std::optional<Vec3> movePosition;
    std::optional<Quat> moveRotation;
    Vec3 pendingAngularAcceleration{0};
    btVector3 stepStartVelocity{0, 0, 0};
};

}  // namespace engine::physics_detail
