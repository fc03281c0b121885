#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;

/// One point of a solid contact, seen from the object that receives it.
struct ContactPoint {
    Vec3 point{0};  ///< world position, metres
    Vec3 normal{0, 1, 0};  ///< world unit vector from the other collider toward this one
    float separation = 0;  ///< metres; negative while the colliders overlap
    Ref<Collider> thisCollider;  ///< the receiving side's collider
    Ref<Collider> otherCollider;  ///< the other side's collider
};

/// A solid contact handed to OnCollisionEnter/Exit, seen from the receiving object.
struct Collision {
    /// The other object: the object of its rigid body when it has one, else of its collider.
    Ref<SceneObject> object;
    /// The other collider.
    Ref<Collider> collider;
    /// The other collider's rigid body; empty for static geometry.
    Ref<Rigidbody> rigidbody;
    /// Contact points (empty on exit).
    std::vector<ContactPoint> contacts;
    /// Velocity of the other object relative to this one at the start of the step, m/s.
    Vec3 relativeVelocity{0};
};

}  // namespace engine
