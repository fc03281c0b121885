#pragma once

#include "engine/physics/Collider.h"

namespace engine {

/// An endless ground plane through the object's position, facing its local up. Always static
/// geometry.
class PlaneCollider : public Collider {
public:
    /// A plane; its pose comes from the object.
    ShapeDesc Describe() const override;
};

}  // namespace engine
