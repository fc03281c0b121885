/*
 * Runs an enemy truck along two paths that meet only in this component's fields. The frame update
 * picks a target, measures the distance, turns and fires; the four damage receivers differ only in
 * the line they log and all end in TakeHit, which lowers the health, redraws the bar and runs the
 * destruction once. The update does not read isPlayerDead, so destruction stops neither aiming nor
 * firing before the object is removed.
 */
#include "game/enemies/EnemyShootManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/minimap/MinimapMarker.h"
#include "engine/ui/Image.h"
#include "engine/weapons/WeaponLauncher.h"
#include "game/enemies/EnemyTypes.h"
#include "game/framework/GameManager.h"
#include "game/player/CombatEvents.h"

namespace {
using Self = EnemyShootManager;
// ApplyDamage is overloaded, so each cast picks the one meant; both are registered under the same
// name and told apart by their parameter type.
const bool kRegistered =
    engine::Registry::Component<Self>("EnemyShootManager")
        .Field("weaponLauncher", &Self::weaponLauncher)
        .Field("player", &Self::player)
        .Field("Distance", &Self::Distance)
        .Field("currentDistance", &Self::currentDistance)
        .Field("VehicleHealth", &Self::VehicleHealth)
        .Field("damageAmount", &Self::damageAmount)
        .Field("layerMask", &Self::layerMask)
        .Field("DestructionParticles", &Self::DestructionParticles)
        .Field("BlastForce", &Self::BlastForce)
        .Field("BlastRadius", &Self::BlastRadius)
        .Field("EnemyHealth", &Self::EnemyHealth)
        .Field("hideItem", &Self::hideItem)
        .Field("isPlayerDead", &Self::isPlayerDead)
        .Field("Detector", &Self::Detector)
        .Operation("RecieveDamage", &Self::RecieveDamage)
        .Operation("Damage", &Self::Damage)
        .Operation("ApplyDamage", static_cast<void (Self::*)(float)>(&Self::ApplyDamage))
        .Operation("ApplyDamage",
                   static_cast<void (Self::*)(engine::DamagePackage)>(&Self::ApplyDamage));
}  // namespace

void EnemyShootManager::OnStart() {
    player = GetScene().FindWithTag("LookAt");
    engine::Log::Info("Player Found Again in Start");
}

void EnemyShootManager::OnUpdate() {
    engine::Scene& scene = GetScene();
    if (!player) {
        engine::SceneObject* found = scene.FindWithTag("Player");
        player = found ? found : scene.FindWithTag("LookAt");
        engine::Log::Info("Player Found Again in Update");
    }
    // A target that was switched off is exchanged for the "LookAt" object; that search can come
    // back empty, hence the null check that follows.
    if (player && !player->ActiveInHierarchy()) player = scene.FindWithTag("LookAt");
    engine::SceneObject* target = player.Get();
    if (!target) return;
    if (!Detector) {
        if (engine::SceneObject* detector = scene.Find("Detector"))
            detector->SetLayer(kDetectorLayer);
    }
    engine::SceneObject& self = Object();
    const engine::Vec3 offset = target->Position() - self.Position();
    currentDistance = engine::Length(offset);
    // Written as a negation so that a NaN distance also ends the frame here. With Distance 50, a
    // target at 50 is left alone and one at 49.9 is fired at; a Distance of 0 never fires.
    if (!(currentDistance < Distance)) return;
    if (enemies::FightOver(GetScene())) return;
    // A target right on the truck gives no direction to face; it is still fired at.
    if (currentDistance > 0) self.SetRotation(engine::LookRotation(offset / currentDistance));
    if (engine::WeaponLauncher* launcher = weaponLauncher.Get()) {
        launcher->Fire();
    } else if (!mWarnedNoLauncher) {
        // Set on the first miss, so the error is logged once per truck and not in every frame.
        mWarnedNoLauncher = true;
        engine::Log::Error("EnemyShootManager on \"" + self.Path() +
                           "\": weaponLauncher is not set; the truck cannot fire");
    }
}

void EnemyShootManager::RecieveDamage(float) {
    engine::Log::Info("Enemy Mosnter Truck Damage Called1");
    TakeHit();
}

void EnemyShootManager::Damage(float) {
    engine::Log::Info("Enemy Mosnter Truck Damage Called2");
    TakeHit();
}

void EnemyShootManager::ApplyDamage(float) {
    engine::Log::Info("Enemy Mosnter Truck Damage Called3");
    TakeHit();
}

void EnemyShootManager::ApplyDamage(engine::DamagePackage) {
    engine::Log::Info("Enemy Mosnter Truck Damage Called4");
    TakeHit();
}

void EnemyShootManager::TakeHit() {
    // Stands before the subtraction and the flag change so that the destroying hit is still noted;
    // hits on a wreck, or ones that cost nothing, are not.
    if (!isPlayerDead && damageAmount > 0) player::NoteEnemyHit(this);
    VehicleHealth -= damageAmount;
    if (engine::Image* bar = EnemyHealth.Get())
        bar->SetFillAmount(std::clamp(VehicleHealth / 100.0f, 0.0f, 1.0f));
    // Health may drop below zero (30 less 40 gives -10) and keeps dropping on a wreck; the bar is
    // clamped, and this test lets the steps below run only once.
    if (VehicleHealth > 0 || isPlayerDead) return;
    // Raised before the steps below, so a damage message sent while they run cannot report the
    // task a second time.
    isPlayerDead = true;
    if (engine::MinimapMarker* marker = hideItem.Get()) marker->Hide();
    // The burst and what it carries below it (the wreck's debris).
    if (engine::ParticleEffect* burst = DestructionParticles.Get())
        for (engine::ParticleEffect* e :
             burst->Object().GetComponentsInChildren<engine::ParticleEffect>())
            e->Play();
    GetScene().Destroy(Object(), kRemoveDelay);
    Orvan::GameManager::Instance().TaskComplete();
}
