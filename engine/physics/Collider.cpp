#include "engine/physics/Collider.h"

#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/BulletState.h"

namespace engine {

namespace {
const bool kRegistered =
    Registry::Component<Collider>("Collider").Field("isTrigger", &Collider::isTrigger);
}

// The state is made with the collider, not at its first switch-on: a hit box first armed in
// the middle of a fight allocates nothing then.
Collider::Collider() : mState(std::make_unique<physics_detail::ColliderState>()) {}

Collider::~Collider() {
    if (mState && mState->world) mState->world->RemoveCollider(*this);
}

Ref<Rigidbody> Collider::AttachedRigidbody() const {
    // Asked for every collider on every geometry check: walks the components in place rather
    // than building a list of them.
    for (const SceneObject* o = &Object(); o; o = o->Parent())
        for (const auto& c : o->Components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->IsActiveAndEnabled())
                return Ref<Rigidbody>(rb);
    return {};
}

bool Collider::InWorld() const {
    return mState && mState->world && (mState->inCompound || mState->objectInWorld);
}

Vec3 Collider::ObjectScale() const {
    return Object().LossyScale();
}

void Collider::MarkShapeChanged() {
    if (mState && mState->world) mState->world->MarkChanged();
}

void Collider::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Of(GetScene())) world->AddCollider(*this);
}

void Collider::OnDisable() {
    if (mState && mState->world) mState->world->RemoveCollider(*this);
}

void Collider::OnDestroy() {
    OnDisable();
}

}  // namespace engine
