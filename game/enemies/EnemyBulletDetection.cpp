/*
 * Turns projectile contacts and damage messages into subtractions from the shared player health
 * held by HealthManager, and keeps no health itself. The collision path and RecieveDamage cost the
 * scene-set DamageAmount, while ApplyDamage costs the fixed kApplyDamage, so an amount carried by
 * a message never counts.
 */
#include "game/enemies/EnemyBulletDetection.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collision.h"
#include "game/player/HealthManager.h"

namespace {
const bool kRegistered = engine::Registry::Component<EnemyBulletDetection>("EnemyBulletDetection")
                             .Field("DamageAmount", &EnemyBulletDetection::DamageAmount)
                             .Operation("RecieveDamage", &EnemyBulletDetection::RecieveDamage)
                             .Operation("ApplyDamage", &EnemyBulletDetection::ApplyDamage);
}  // namespace

void EnemyBulletDetection::RecieveDamage(float) {
    HealthManager::ReduceInstanceHealth(DamageAmount);
    engine::Log::Info("ApplyDamage with damageAmount called  of monster teuck");
}

void EnemyBulletDetection::ApplyDamage() {
    HealthManager::ReduceInstanceHealth(kApplyDamage);
    engine::Log::Info("ApplyDamage with 0.1f called of monster teuck");
}

void EnemyBulletDetection::OnCollisionEnter(const engine::Collision& collision) {
    const engine::SceneObject* other = collision.object.Get();
    // The reference can be empty, and both branches below read the other object's tag or name, so
    // nothing is charged or logged without it.
    if (!other) return;
    if (other->CompareTag("EnemyBullet")) {
        HealthManager::ReduceInstanceHealth(DamageAmount);
        engine::Log::Info("player is  hiteed by enemy  bullet" + other->Name());
    } else {
        engine::Log::Info("player is not hiteed" + other->Name());
    }
}
