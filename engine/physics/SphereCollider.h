#pragma once

#include "engine/physics/Collider.h"

namespace engine {

/// A sphere around `center`; the radius scales with the largest axis of the object's scale.
class SphereCollider : public Collider {
public:
    Vec3 center{0};  ///< metres, local
    float radius = 0.5f;  ///< metres

    /// The sphere from `center` and `radius` with the object's current world scale.
    ShapeDesc Describe() const override;
};

}  // namespace engine
