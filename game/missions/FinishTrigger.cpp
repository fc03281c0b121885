#include "game/missions/FinishTrigger.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "game/framework/GameManager.h"

namespace {
const bool kRegistered = engine::Registry::Component<FinishTrigger>("FinishTrigger")
                             .Field("isReached", &FinishTrigger::isReached);

// A body is the object of its rigid body; a collider on a child of the body counts as the body.
const engine::SceneObject* BodyOf(engine::Collider& collider) {
    if (engine::Rigidbody* body = collider.AttachedRigidbody().Get()) return &body->Object();
    return &collider.Object();
}
}  // namespace

void FinishTrigger::OnTriggerEnter(engine::Collider& other) {
    if (isReached) return;
    const engine::SceneObject* body = BodyOf(other);
    if (!body->CompareTag("Player")) return;
    isReached = true;
    engine::Log::Info("Finish point reached: " + Object().Name());
    Orvan::GameManager::Instance().TaskComplete();
}
