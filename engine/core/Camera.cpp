#include "engine/core/Camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Registry.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<Camera>("Camera")
                             .Field("fieldOfView", &Camera::fieldOfView)
                             .Field("nearClipPlane", &Camera::nearClipPlane)
                             .Field("farClipPlane", &Camera::farClipPlane)
                             .Field("aspect", &Camera::aspect);
}  // namespace

Camera* Camera::Main() {
    if (!Engine::Exists()) return nullptr;
    SceneObject* o = Engine::Get().ActiveScene().FindWithTag("MainCamera");
    if (!o) return nullptr;
    for (Camera* c : o->GetComponents<Camera>())
        if (c->IsActiveAndEnabled()) return c;
    return nullptr;
}

Mat4 Camera::ViewMatrix() const {
    const Vec3 eye = Object().Position();
    // Our forward is +z; a GL view looks down -z, hence lookAt toward eye + forward.
    return glm::lookAt(eye, eye + Object().Forward(), Object().Up());
}

Mat4 Camera::ProjectionMatrix() const {
    const float a = aspect > 0 ? aspect : 1.0f;
    return glm::perspective(glm::radians(fieldOfView), a, nearClipPlane, farClipPlane);
}

bool Camera::SeesSphere(const Vec3& center, float radius) const {
    const SceneObject& o = Object();
    const Vec3 local = o.InverseTransformDirection(center - o.Position());
    const float z = local.z;  // depth along forward
    if (z + radius < nearClipPlane || z - radius > farClipPlane) return false;
    const float halfV = glm::radians(fieldOfView) * 0.5f;
    const float halfH = std::atan(std::tan(halfV) * (aspect > 0 ? aspect : 1.0f));
    // Distance of the point outside each side plane through the eye.
    const auto outside = [&](float coord, float half) {
        return std::abs(coord) * std::cos(half) - z * std::sin(half);
    };
    return outside(local.x, halfH) <= radius && outside(local.y, halfV) <= radius;
}

}  // namespace engine
