#pragma once

#include "engine/core/Component.h"

/// The receiver on the player's monster truck: enemy projectiles that strike it and damage
/// messages sent to it lower the one shared player health.
class EnemyBulletDetection : public engine::Component {
public:
    float DamageAmount = 0;  ///< player damage per enemy projectile (and per "RecieveDamage")

    /// Player damage the value-less "ApplyDamage" costs.
    static constexpr float kApplyDamage = 0.15f;

    /// Costs DamageAmount, whatever it is given.
    void RecieveDamage(float damageAmount);
    /// Costs kApplyDamage; answers every "ApplyDamage", a weapon-kit package included.
    void ApplyDamage();

    /// Projectiles tagged "EnemyBullet" cost DamageAmount; anything else is only logged.
    void OnCollisionEnter(const engine::Collision& collision) override;
};
