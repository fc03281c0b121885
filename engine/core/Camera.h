#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// A view into the scene from its object's placement, looking along the object's forward axis.
class Camera : public Component {
public:
    /// Vertical field of view in degrees.
    float fieldOfView = 60;
    /// Distance of the near clipping plane, world units.
    float nearClipPlane = 0.3f;
    /// Distance of the far clipping plane, world units.
    float farClipPlane = 1000;
    /// Width over height of the view.
    float aspect = 16.0f / 9.0f;

    /// The enabled camera on the first active object tagged "MainCamera", or null.
    static Camera* Main();

    /// World to view space (right-handed view looking down -z, as OpenGL expects).
    Mat4 ViewMatrix() const;
    /// View to clip space from the fields above.
    Mat4 ProjectionMatrix() const;
    /// Whether a sphere around a world point is at least partly inside the view.
    bool SeesSphere(const Vec3& center, float radius) const;
};

}  // namespace engine
