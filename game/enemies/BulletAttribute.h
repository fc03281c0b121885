#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

/// A monster's projectile: hurts the first collider on its layer that enters its trigger, then
/// lingers; anything on another layer removes it at once. It is gone 10 s after it was made.
class BulletAttribute : public engine::Component {
public:
    int EnemyLayer = 0;  ///< the only layer it hurts; written by the thrower
    float DamageAmount = 0;  ///< damage it delivers; written by the thrower
    float DestroyTime = 2;  ///< seconds it lingers after a hit
    engine::Ref<engine::SceneObject> HitEffect;  ///< switched on at a hit

    /// Seconds from creation to removal, whatever happens.
    static constexpr float kLifetime = 10;

    /// Schedules the removal after kLifetime.
    void OnCreate() override;
    /// Hurts or disappears.
    void OnTriggerEnter(engine::Collider& other) override;
};
