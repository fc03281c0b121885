/*
 * Describes a capsule from its fields and world scale, and offers setters for changing it during
 * play. Each setter writes its field first and then marks the shape changed, which is what lets
 * queries notice before the next step; a direct field write skips that mark.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/Registry.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<CapsuleCollider>("CapsuleCollider")
                             .Base<Collider>()
                             .Field("center", &CapsuleCollider::center)
                             .Field("radius", &CapsuleCollider::radius)
                             .Field("height", &CapsuleCollider::height)
                             .Field("direction", &CapsuleCollider::direction);
}

ShapeDesc CapsuleCollider::Describe() const {
    ShapeDesc d;
    d.type = ShapeType::Capsule;
    d.center = center;
    d.radius = radius;
    d.height = height;
    d.direction = direction;
    d.scale = ObjectScale();
    return d;
}

// Outside a physics world the mark does nothing, and the stored height is simply read by the next
// Describe.
void CapsuleCollider::SetHeight(float metres) {
    height = metres;
    MarkShapeChanged();
}

void CapsuleCollider::SetCenter(const Vec3& local) {
    center = local;
    MarkShapeChanged();
}

void CapsuleCollider::SetRadius(float metres) {
    radius = metres;
    MarkShapeChanged();
}

}  // namespace engine
