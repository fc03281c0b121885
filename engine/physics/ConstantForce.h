#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// Pushes the rigid body of its object every physics step while enabled.
class ConstantForce : public Component {
public:
    Vec3 force{0};  ///< newtons, world frame
    Vec3 relativeForce{0};  ///< newtons, the body's local frame
    Vec3 torque{0};  ///< newton-metres, world frame
    Vec3 relativeTorque{0};  ///< newton-metres, the body's local frame

    /// Applies the non-zero fields as forces to the rigid body on this object; nothing without one.
    void OnFixedUpdate() override;
};

}  // namespace engine
