#include "game/player/Health.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "game/player/HealthManager.h"

namespace {
const bool kRegistered = engine::Registry::Component<Health>("Health")
                             .Operation("RecieveDamage", &Health::RecieveDamage)
                             .Operation("Damage", &Health::Damage)
                             .Operation("ApplyDamage", &Health::ApplyDamage);
}  // namespace

// The receiver's own line follows the reduction, so "Dead" comes before it on a fatal hit.
void Health::RecieveDamage(float Amount) {
    if (HealthManager::ReduceInstanceHealth(Amount))
        engine::Log::Info("RecieveDamage of Player is called");
}

void Health::Damage(float Amount) {
    if (HealthManager::ReduceInstanceHealth(Amount))
        engine::Log::Info("Damage of Player is called");
}

void Health::ApplyDamage(float Amount) {
    if (HealthManager::ReduceInstanceHealth(Amount))
        engine::Log::Info("ApplyDamage of Player is called");
}
