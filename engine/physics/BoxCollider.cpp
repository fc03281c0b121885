/*
 * Describes a box to the physics code by copying its local centre and edge lengths unscaled, with
 * the object's world scale passed alongside for the receiver to apply.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/Registry.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<BoxCollider>("BoxCollider")
                             .Base<Collider>()
                             .Field("center", &BoxCollider::center)
                             .Field("size", &BoxCollider::size);
}

ShapeDesc BoxCollider::Describe() const {
    ShapeDesc d;
    d.type = ShapeType::Box;
    d.center = center;
    d.size = size;
    d.scale = ObjectScale();
    return d;
}

}  // namespace engine
