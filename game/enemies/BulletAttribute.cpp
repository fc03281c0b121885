/*
 * Delivers a projectile's damage by message to what it strikes on EnemyLayer. Creation starts a
 * removal timer, and a trigger contact can bring the end forward: another layer destroys the
 * object without damage, while the right one sends the amount, stops the body and leaves the hit
 * effect showing for DestroyTime.
 */
#include "game/enemies/BulletAttribute.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/enemies/EnemyTypes.h"

namespace {
const bool kRegistered = engine::Registry::Component<BulletAttribute>("BulletAttribute")
                             .Field("EnemyLayer", &BulletAttribute::EnemyLayer)
                             .Field("DamageAmount", &BulletAttribute::DamageAmount)
                             .Field("DestroyTime", &BulletAttribute::DestroyTime)
                             .Field("HitEffect", &BulletAttribute::HitEffect);
}  // namespace

void BulletAttribute::OnCreate() {
    GetScene().Destroy(Object(), kLifetime);
}

void BulletAttribute::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& struck = other.Object();
    if (struck.Layer() != EnemyLayer) {
        GetScene().Destroy(Object());
        return;
    }
    engine::Log::Info("Bullet hit layer " + std::to_string(struck.Layer()) + " And EnemyLayer is " +
                      std::to_string(EnemyLayer));
    struck.SendMessage("RecieveDamage", DamageAmount, engine::SendMode::RequireReceiver);
    if (HitEffect) HitEffect->SetActive(true);
    if (auto* rb = GetComponent<engine::Rigidbody>()) rb->SetVelocity({0, 0, 0});
    // Hides only the first child, so child order matters: a HitEffect placed first would be
    // switched off again right after being switched on.
    if (!Object().Children().empty()) Object().Children().front()->SetActive(false);
    GetScene().Destroy(Object(), DestroyTime);
}
