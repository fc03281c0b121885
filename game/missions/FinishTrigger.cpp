#include "game/missions/FinishTrigger.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/framework/GameManager.h"

namespace {
const bool kRegistered = engine::Registry::Component<FinishTrigger>("FinishTrigger")
                             .Field("reached", &FinishTrigger::reached);

// A body's colliders may sit on child objects; the tag is on the body's own object.
bool IsPlayer(const engine::Collider& other) {
    if (other.Object().CompareTag("Player")) return true;
    const engine::Rigidbody* body = other.AttachedRigidbody().Get();
    return body && body->Object().CompareTag("Player");
}
}  // namespace

void FinishTrigger::OnTriggerEnter(engine::Collider& other) {
    if (reached || !IsPlayer(other)) return;
    // A lost level stays lost: reaching the point afterwards completes nothing.
    if (Orvan::GameManager::Instance().GameStatus == "Loose") return;
    reached = true;
    engine::Log::Info("Finish point reached: " + Object().Name());
    Orvan::GameManager::Instance().TaskComplete();
}
