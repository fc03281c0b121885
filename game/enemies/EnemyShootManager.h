#pragma once

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Ref.h"
#include "engine/weapons/DamagePackage.h"

namespace engine {
class Image;
class MinimapMarker;
class ParticleEffect;
class WeaponLauncher;
}  // namespace engine

/// An enemy monster truck: each frame it finds the player and, inside its firing range, faces
/// the player and asks its launcher to fire. Every damage message costs it its own fixed
/// amount; when its health is used up it bursts, leaves the minimap, reports one completed task
/// and is removed two seconds later (still shooting until then).
class EnemyShootManager : public engine::Component {
public:
    engine::Ref<engine::WeaponLauncher> weaponLauncher;  ///< fires the truck's projectiles
    engine::Ref<engine::SceneObject> player;  ///< what it aims at; found by tag when missing
    float Distance = 0;  ///< firing range, metres; strictly closer is fired at
    float currentDistance = 0;  ///< distance to player in the last frame, for tuning
    float VehicleHealth = 0;  ///< health, shown on a fixed scale of 100
    float damageAmount = 0;  ///< health lost per damage message, whatever the message carries
    engine::LayerMask layerMask;  ///< nothing reads it
    engine::Ref<engine::ParticleEffect> DestructionParticles;  ///< the burst at destruction
    float BlastForce = 0;  ///< nothing reads it
    float BlastRadius = 0;  ///< nothing reads it
    engine::Ref<engine::Image> EnemyHealth;  ///< health bar; its fill shows VehicleHealth / 100
    engine::Ref<engine::MinimapMarker> hideItem;  ///< this truck's marker, hidden at destruction
    bool isPlayerDead = false;  ///< set once, when this truck is destroyed
    engine::Ref<engine::SceneObject> Detector;  ///< while empty, "Detector" is put on layer 8

    /// Seconds from destruction to removal.
    static constexpr float kRemoveDelay = 2;
    /// Layer the object named "Detector" is put on.
    static constexpr int kDetectorLayer = 8;

    /// Damage receivers: each costs damageAmount, whatever it is given.
    void RecieveDamage(float DamageAmount);
    void Damage(float Amount);
    void ApplyDamage(float Amount);
    void ApplyDamage(engine::DamagePackage package);

    /// Aims at the player's aim point.
    void OnStart() override;
    /// Re-acquires the player, measures, faces and fires.
    void OnUpdate() override;

private:
    void TakeHit();
    bool mWarnedNoLauncher = false;
};
