/*
 * Registers the sphere collider and its two fields by name during static initialisation, and packs
 * those fields with the object's scale into a fresh shape description on request.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/Registry.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<SphereCollider>("SphereCollider")
                             .Base<Collider>()
                             .Field("center", &SphereCollider::center)
                             .Field("radius", &SphereCollider::radius);
}

ShapeDesc SphereCollider::Describe() const {
    ShapeDesc d;
    d.type = ShapeType::Sphere;
    d.center = center;
    d.radius = radius;
    d.scale = ObjectScale();
    return d;
}

}  // namespace engine
