/*
 * Describes a ground plane by its shape type alone and registers the component with Collider as
 * base.
 */
#include "engine/physics/PlaneCollider.h"

#include "engine/core/Registry.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<PlaneCollider>("PlaneCollider").Base<Collider>();
}

ShapeDesc PlaneCollider::Describe() const {
    ShapeDesc d;
    d.type = ShapeType::Plane;
    return d;
}

}  // namespace engine
