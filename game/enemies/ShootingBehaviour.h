#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/enemies/BaseBehaviour.h"

namespace engine {
class AudioSource;
class ParticleEffect;
}  // namespace engine

/// A monster that throws: at the throw in its attack animation it aims its launch point at the
/// target with a one-sided scatter and hurls a copy of its projectile.
class ShootingBehaviour : public BaseBehaviour {
public:
    engine::Ref<engine::SceneObject> LookObject;  ///< the launch point
    engine::Ref<engine::SceneObject> Bullet;  ///< the projectile template
    float BulletForce = 1000;  ///< impulse given to the projectile
    float ShootDamage = 50;  ///< damage written into each projectile
    float accuracy = 0.5f;  ///< 1 aims exactly; lower widens the scatter
    float AccuracyRange = 10;  ///< scatter width at accuracy 0, metres
    engine::Ref<engine::AudioSource> Source;  ///< plays the throw sound
    engine::AudioClipRef Clip;  ///< the throw sound
    engine::Vec3 Offset{0};  ///< added to the launch direction before the impulse
    engine::Ref<engine::ParticleEffect> MuzzleFlash;  ///< played at each throw; may be empty

    /// One throw (called by name from the attack animation).
    void InstantiateBullet();
    /// `targetPos` moved by up to s = (1 − accuracy) × AccuracyRange towards larger world x and
    /// larger world y; z unchanged.
    engine::Vec3 FindTargetPositionUsingAccuracy(const engine::Vec3& targetPos) const;
};
