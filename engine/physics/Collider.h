#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;
class MeshCollider;

namespace physics_detail {
struct ColliderState;
}

/// The kinds of collision shape.
enum class ShapeType { Box, Sphere, Capsule, Mesh, Plane };

/// What a collider's shape is made of, in its object's local frame before scaling.
struct ShapeDesc {
    /// Which kind of shape; the other fields apply as their notes say.
    ShapeType type = ShapeType::Box;
    Vec3 center{0};  ///< metres, local to the collider's object
    Vec3 size{1};  ///< box edge lengths, metres
    float radius = 0.5f;  ///< sphere and capsule radius, metres
    float height = 2;  ///< capsule height including both caps, metres
    int direction = 1;  ///< capsule axis: 0 x, 1 y, 2 z
    std::uint64_t meshRevision = 0;  ///< changes whenever a mesh's triangles change
    Vec3 scale{1};  ///< the object's world scale when the shape was described
    friend bool operator==(const ShapeDesc&, const ShapeDesc&) = default;
};

/// The base of every collider. A collider is in the physics world while it is enabled on an
/// active object; it belongs to the rigid body on its own object or the nearest one above it,
/// and is static geometry when there is none.
class Collider : public Component {
public:
    /// A trigger reports entries and exits but pushes nothing.
    bool isTrigger = false;

    /// Not yet in any world; it joins when enabled on an active object.
    Collider();
    /// Leaves the physics world if it is still in one.
    ~Collider() override;

    /// The rigid body this collider belongs to (its object's or the nearest above, if enabled);
    /// empty for static geometry.
    Ref<Rigidbody> AttachedRigidbody() const;
    /// Whether the collider is in its scene's physics world now.
    bool InWorld() const;
    /// The shape as it stands now (fields and world scale).
    virtual ShapeDesc Describe() const = 0;

    /// Joins the scene's physics world.
    void OnEnable() override;
    /// Leaves the physics world.
    void OnDisable() override;
    /// Leaves the physics world.
    void OnDestroy() override;

protected:
    /// The world scale of the object, used by Describe().
    Vec3 ObjectScale() const;
    /// Tells the world the shape changed so that queries rebuild it before they run (fields
    /// changed directly apply at the next step).
    void MarkShapeChanged();

private:
    friend class PhysicsWorld;
    std::unique_ptr<physics_detail::ColliderState> mState;
};

}  // namespace engine
