#pragma once

#include "engine/physics/Collider.h"

namespace engine {

/// A capsule around `center` along a local axis. Height and centre may change at run time
/// (crouching); the shape follows before the next physics step or query.
class CapsuleCollider : public Collider {
public:
    Vec3 center{0};  ///< metres, local
    float radius = 0.5f;  ///< metres
    float height = 2;  ///< metres, both caps included; never less than twice the radius
    int direction = 1;  ///< axis: 0 x, 1 y, 2 z

    /// The capsule from the fields with the object's current world scale.
    ShapeDesc Describe() const override;
    /// Sets the height; queries see it at once, the simulation from the next step.
    void SetHeight(float metres);
    /// Sets the centre; queries see it at once.
    void SetCenter(const Vec3& local);
    /// Sets the radius; queries see it at once.
    void SetRadius(float metres);
};

}  // namespace engine
