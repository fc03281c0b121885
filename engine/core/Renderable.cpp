#include "engine/core/Renderable.h"

#include <algorithm>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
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
        .Field("color", &Renderable::color)
        .Field("texture", &Renderable::texture)
        .Field("textureTile", &Renderable::textureTile) &&
    RegisterSceneSystem([](Scene&) { return std::make_unique<VisibilitySystem>(); });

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

void Renderable::OnEnable() {
    if (auto* system = GetScene().GetSystem<VisibilitySystem>()) system->mRenderables.Join(*this);
}

void Renderable::OnDisable() {
    if (auto* system = GetScene().GetSystem<VisibilitySystem>()) system->mRenderables.Leave(*this);
    // Nothing disabled is seen; the next rendering phase tells the object if it was.
    if (mVisible) {
        mVisible = false;
        Tell(Object(), false);
    }
}

void VisibilitySystem::Render() {
    const Camera* camera = Camera::Current();
    // Copied first: a visibility callback may enable or disable renderables, which then wait
    // for the next frame. Those on objects held back from activation are not live yet.
    mFound.clear();
    for (Renderable* r : mRenderables.Items())
        if (r->Object().ActiveInHierarchy()) mFound.push_back(r);
    const Camera::ViewBounds view = camera ? camera->Bounds() : Camera::ViewBounds{};
    for (Renderable* r : mFound) {
        const bool visible = camera && r->IsActiveAndEnabled() &&
                             view.SeesSphere(r->WorldCenter(), r->BoundingRadius());
        if (visible == r->mVisible) continue;
        r->mVisible = visible;
        Tell(r->Object(), visible);
    }
}

}  // namespace engine
