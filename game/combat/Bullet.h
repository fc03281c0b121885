#pragma once

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/pool/PoolListener.h"

namespace engine {
class SceneObject;
}

/// The robot's projectile, handed out by the pool "VBullet". It ends at its first trigger
/// contact: on a target layer it leaves a pooled impact and sends "RecieveDamage" then
/// "ApplyDamage"; anywhere else it leaves an ordinary copy of the impact and hurts nothing.
class Bullet : public engine::Component, public engine::PoolListener {
public:
    engine::Ref<engine::SceneObject> ImpactEffect;  ///< template left where it touches
    engine::LayerMask TargetLayer;  ///< layers that take damage; set at each shot
    float DamageAmount = 0;  ///< sent on contact; set at each shot
    float DestroyTime = 5;  ///< seconds of life when it touches nothing

    /// Asks the pool for the timed return.
    void OnSpawned() override;
    /// Stands still in the pool.
    void OnDespawned() override;
    void OnTriggerEnter(engine::Collider& other) override;
};
