/*
 * Chooses the camera to view through and supplies its matrices and visibility test. Cameras join a
 * per-scene list when enabled and leave it when disabled; Current searches that list by depth,
 * while Main goes by tag. The matrices and the bounds are computed from the object's pose and the
 * fields at each call, so changes show at once. A camera without a usable aspect of its own takes
 * the shared view aspect.
 */
#include "engine/core/Camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/EnabledComponents.h"
#include "engine/core/Engine.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneSystem.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<Camera>("Camera")
                             .Field("fieldOfView", &Camera::fieldOfView)
                             .Field("nearClipPlane", &Camera::nearClipPlane)
                             .Field("farClipPlane", &Camera::farClipPlane)
                             .Field("aspect", &Camera::aspect)
                             .Field("depth", &Camera::depth);

// A scene's enabled cameras, which the view chooses from every frame.
class CameraList final : public SceneSystem {
public:
    EnabledComponents<Camera> cameras;
};
// Registers a factory that makes a separate list for the scene it is called with.
const bool kListed = RegisterSceneSystem([](Scene&) { return std::make_unique<CameraList>(); });

float gViewAspect = Camera::kDefaultViewAspect;
}  // namespace

Camera* Camera::Main() {
    if (!Engine::Exists()) return nullptr;
    SceneObject* o = Engine::Get().ActiveScene().FindWithTag("MainCamera");
    if (!o) return nullptr;
    // Only the one tagged object found is searched; if none of its cameras is active, the result
    // is null even when other objects have some.
    for (Camera* c : o->GetComponents<Camera>())
        if (c->IsActiveAndEnabled()) return c;
    return nullptr;
}

Camera* Camera::Current() {
    if (!Engine::Exists()) return nullptr;
    const auto* list = Engine::Get().ActiveScene().GetSystem<CameraList>();
    if (!list) return nullptr;
    Camera* best = nullptr;
    // In scene order, so that the first of equal depths stays.
    for (Camera* camera : list->cameras.Items()) {
        if (!camera->IsActiveAndEnabled()) continue;
        // The strict comparison keeps the earlier camera on a tie: depths 0, 2, 2 choose the
        // second.
        if (!best || camera->depth > best->depth) best = camera;
    }
    return best;
}

void Camera::OnEnable() {
    if (auto* list = GetScene().GetSystem<CameraList>()) list->cameras.Join(*this);
}

void Camera::OnDisable() {
    if (auto* list = GetScene().GetSystem<CameraList>()) list->cameras.Leave(*this);
}

void Camera::SetViewAspect(float aspect) {
    // Zero, negative, infinite or NaN input restores the default, so the projection never divides
    // by a bad aspect.
    gViewAspect = std::isfinite(aspect) && aspect > 0 ? aspect : kDefaultViewAspect;
}

float Camera::ViewAspect() {
    return gViewAspect;
}

float Camera::Aspect() const {
    return std::isfinite(aspect) && aspect > 0 ? aspect : gViewAspect;
}

Mat4 Camera::ViewMatrix() const {
    const Vec3 eye = Object().Position();
    // Our forward is +z; a GL view looks down -z, hence lookAt toward eye + forward.
    return glm::lookAt(eye, eye + Object().Forward(), Object().Up());
}

Mat4 Camera::DrawnViewMatrix() const {
    // Looking along +z with y up, lookAt puts world +x on the left; negating x puts it on the
    // right. The mirroring also reverses the winding of triangles on screen.
    return glm::scale(Mat4(1), Vec3(-1, 1, 1)) * ViewMatrix();
}

Mat4 Camera::ProjectionMatrix() const {
    return glm::perspective(glm::radians(fieldOfView), Aspect(), nearClipPlane, farClipPlane);
}

bool Camera::SeesSphere(const Vec3& center, float radius) const {
    return Bounds().SeesSphere(center, radius);
}

Camera::ViewBounds Camera::Bounds() const {
    const SceneObject& o = Object();
    ViewBounds b;
    b.eye = o.Position();
    // Undoes the object's rotation, so in this space depth runs along +z, unlike in ViewMatrix.
    b.toView = glm::inverse(o.Rotation());
    b.nearClip = nearClipPlane;
    b.farClip = farClipPlane;
    const float halfV = glm::radians(fieldOfView) * 0.5f;
    // The field of view is vertical, and the aspect scales the tangent, not the angle: 60 degrees
    // at 16:9 gives half angles of 30 and about 45.7.
    const float halfH = std::atan(std::tan(halfV) * Aspect());
    b.cosH = std::cos(halfH);
    b.sinH = std::sin(halfH);
    b.cosV = std::cos(halfV);
    b.sinV = std::sin(halfV);
    return b;
}

// Taking abs of x and y tests opposite side planes together. With 45 degree half angles, a centre
// at x 5, z 3 lies about 1.41 outside the side plane, so radius 1 fails and radius 2 passes. A
// sphere just beyond a corner can still pass, since each plane is tested separately.
bool Camera::ViewBounds::SeesSphere(const Vec3& center, float radius) const {
    const Vec3 local = toView * (center - eye);
    const float z = local.z;  // depth along forward
    if (z + radius < nearClip || z - radius > farClip) return false;
    // Distance of the point outside each side plane through the eye.
    return std::abs(local.x) * cosH - z * sinH <= radius &&
           std::abs(local.y) * cosV - z * sinV <= radius;
}

}  // namespace engine
