#pragma once

#include "engine/physics/Collider.h"

namespace engine {

/// A box around `center` with edge lengths `size`, both in the object's local frame.
class BoxCollider : public Collider {
public:
    Vec3 center{0};  ///< metres, local
    Vec3 size{1};  ///< edge lengths, metres, local

    /// The box from `center` and `size` with the object's current world scale.
    ShapeDesc Describe() const override;
};

}  // namespace engine
