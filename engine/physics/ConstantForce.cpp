/*
 * Reapplies up to four constant pushes to the object's rigid body on every fixed step, two in the
 * world frame and two in the body's own.
 */
#include "engine/physics/ConstantForce.h"

#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<ConstantForce>("ConstantForce")
                             .Field("force", &ConstantForce::force)
                             .Field("relativeForce", &ConstantForce::relativeForce)
                             .Field("torque", &ConstantForce::torque)
                             .Field("relativeTorque", &ConstantForce::relativeTorque);
}

void ConstantForce::OnFixedUpdate() {
    // Looked up each step rather than cached, so a body added or removed later is handled without
    // extra wiring.
    Rigidbody* body = GetComponent<Rigidbody>();
    if (!body) return;
    const Vec3 zero(0);
    // A field left at zero makes no call on the body.
    if (force != zero) body->AddForce(force);
    if (relativeForce != zero) body->AddRelativeForce(relativeForce);
    if (torque != zero) body->AddTorque(torque);
    if (relativeTorque != zero) body->AddRelativeTorque(relativeTorque);
}

}  // namespace engine
