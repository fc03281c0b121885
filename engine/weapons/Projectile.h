#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Physics.h"
#include "engine/pool/PoolListener.h"

namespace engine {

/// A shot of the weapon kit: flies straight (or homes on a target) each physics step, and at
/// the first collider in its way sends "ApplyDamage" with a DamagePackage (receiver optional)
/// to that object, leaves its impact effect and explosion, and goes back to its pool (or is
/// destroyed) one step later, so that a body on it can still touch what it hit. It delivers at
/// most one package per launch. Colliders of its owner and of itself are passed through.
class Projectile : public Component, public PoolListener {
public:
    /// Metres per second.
    float speed = 60;
    /// Hit points of the package it delivers.
    int damage = 10;
    /// Seconds of flight before it goes back unused.
    float lifetime = 3;
    /// Downward pull, m/s²; 0 flies straight.
    float gravity = 0;
    /// Turns towards its target as it flies.
    bool homing = false;
    /// Fastest turn while homing, degrees per second.
    float turnRate = 120;
    /// Layers it hits.
    LayerMask hitMask = kAllLayers;
    /// Tags of the objects a direct hit damages; empty: every object.
    std::vector<std::string> damageTags{"Enemy", "Player"};
    /// Explosion template (an object with an Explosion) copied where it hits; may be empty.
    Ref<SceneObject> explosion;
    /// Effect template copied where it hits (a particle effect); may be empty.
    Ref<SceneObject> impactEffect;
    /// Seconds the impact effect stays before it goes back.
    float impactEffectLifetime = 1.5f;
    /// Played where it hits.
    AudioClipRef impactSound;
    /// Object pool name for the impact effects and explosions.
    std::string effectPool = "WeaponEffects";

    /// Sends it off along `direction` (world frame) at its speed; `owner` is named in the
    /// package and never hit; `target` is followed while homing (may be empty).
    void Launch(const Vec3& direction, Ref<SceneObject> owner, Ref<SceneObject> target = {});
    /// The object that fired it, or empty.
    Ref<SceneObject> Owner() const { return mOwner; }
    /// The object it follows while homing, or empty.
    Ref<SceneObject> Target() const { return mTarget; }
    /// Flight direction, world frame, unit length.
    const Vec3& Direction() const { return mDirection; }
    /// Whether it has hit something since its launch.
    bool HasHit() const { return mHit; }

    /// Fresh flight state for a new hand-out.
    void OnCreate() override;
    void OnSpawned() override;
    /// Fresh flight state each time it is switched on.
    void OnEnable() override;
    /// Moves, homes and hits.
    void OnFixedUpdate() override;

private:
    void Hit(const RaycastHit& hit);
    void Finish();

    Ref<SceneObject> mOwner;
    Ref<SceneObject> mTarget;
    Vec3 mDirection = Axis::Forward;
    Vec3 mVelocity{0};
    float mAge = 0;
    bool mLaunched = false;
    bool mHit = false;
    bool mFinishNextStep = false;
    std::vector<RaycastHit> mHits;  // kept between steps, so a flying shot allocates nothing
};

}  // namespace engine
