#include "game/player/Health.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "game/player/Dead.h"
#include "game/player/HealthManager.h"

namespace {
const bool kRegistered = engine::Registry::Component<Health>("Health")
                             .Operation("RecieveDamage", &Health::RecieveDamage)
                             .Operation("Damage", &Health::Damage)
                             .Operation("ApplyDamage", &Health::ApplyDamage);
}  // namespace

// The receiver's own line follows the reduction, so "Dead" comes before it on a fatal hit.
void Health::Reduce(float Amount, const char* line) {
    const float before = HealthManager::CurrentHealth;
    if (!HealthManager::ReduceInstanceHealth(Amount)) return;
    engine::Log::Info(line);
    // The hit that uses the health up destroys the body it struck, once; the body stays in
    // place (no blast) so that its death animation can play.
    if (before > 0 && HealthManager::CurrentHealth <= 0)
        if (Dead* dead = Object().GetComponent<Dead>()) dead->Death(false);
}

void Health::RecieveDamage(float Amount) {
    Reduce(Amount, "RecieveDamage of Player is called");
}

void Health::Damage(float Amount) {
    Reduce(Amount, "Damage of Player is called");
}

void Health::ApplyDamage(float Amount) {
    Reduce(Amount, "ApplyDamage of Player is called");
}
