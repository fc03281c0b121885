/*
 * Registers the drawn-shape component with its scene system, and tells objects when they come into
 * or leave the camera's sight. Each rendering phase compares a fresh visibility test with the
 * stored mVisible and sends a callback only on a change. Disabling a Renderable takes the same
 * path at once, without waiting for that phase.
 */
#include "engine/core/Renderable.h"

#include <algorithm>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
// Joined with && so that one static runs the three registrations from left to right, each going
// ahead only if the one before gave true.
const bool kRegistered =
    Registry::Enum<RenderShape>({{"Box", RenderShape::Box},
                                 {"Sphere", RenderShape::Sphere},
                                 {"Capsule", RenderShape::Capsule},
                                 {"Cylinder", RenderShape::Cylinder},
                                 {"Plane", RenderShape::Plane}}) &&
    Registry::Component<Renderable>("Renderable")
        .Field("shape", &Renderable::shape)
        .Field("center", &Renderable::center)
        .Field("size", &Renderable::size)
        .Field("color", &Renderable::color) &&
    RegisterSceneSystem([](Scene& scene) { return std::make_unique<VisibilitySystem>(scene); });

void Tell(SceneObject& object, bool visible) {
    // Index loop: a callback may add components.
    for (std::size_t i = 0; i < object.Components().size(); ++i) {
        Component& c = *object.Components()[i];
        if (visible)
            c.OnBecameVisible();
        else
            c.OnBecameInvisible();
    }
}
}  // namespace

float Renderable::BoundingRadius() const {
    const Vec3 scaled = size * Object().LossyScale();
    // Half the diagonal of the scaled box: size (1, 2, 1) at scale 1 gives 0.5 * sqrt(6), about
    // 1.22. Negative scales don't matter, as the length squares them.
    return 0.5f * glm::length(scaled);
}

Vec3 Renderable::WorldCenter() const {
    return Object().TransformPoint(center);
}

void Renderable::OnDisable() {
    // Nothing disabled is seen; the next rendering phase tells the object if it was.
    if (mVisible) {
        // Cleared before telling, so callbacks that read IsVisible() see the new state and a
        // nested disable sends nothing twice.
        mVisible = false;
        Tell(Object(), false);
    }
}

void VisibilitySystem::Render() {
    const Camera* camera = Camera::Current();
    mScene.FindComponents(Registry::TypeOf<Renderable>(), false, mFound);
    const Camera::ViewBounds view = camera ? camera->Bounds() : Camera::ViewBounds{};
    for (Component* c : mFound) {
        auto* r = static_cast<Renderable*>(c);
        // Without a camera this is false before the placeholder view is consulted, so whatever was
        // visible is told it no longer is.
        const bool visible = camera && r->IsActiveAndEnabled() &&
                             view.SeesSphere(r->WorldCenter(), r->BoundingRadius());
        if (visible == r->mVisible) continue;
        r->mVisible = visible;
        Tell(r->Object(), visible);
    }
}

}  // namespace engine
