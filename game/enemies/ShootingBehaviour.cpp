/*
 * Carries out the throw of a monster's attack: it turns the launch point to the scattered aim,
 * copies the projectile there, hands it damage and layer, and pushes it off. Aiming has to come
 * first because the copy takes over the launch point's rotation and the impulse its forward
 * direction. Afterwards the throw checks whether the target is still there and, if not, sends the
 * monster back to chasing.
 */
#include "game/enemies/ShootingBehaviour.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/navigation/WaypointFollower.h"
#include "engine/physics/Rigidbody.h"
#include "game/enemies/BulletAttribute.h"
#include "game/enemies/FieldOfView.h"

namespace {
const bool kRegistered = engine::Registry::Component<ShootingBehaviour>("ShootingBehaviour")
                             .Base<BaseBehaviour>()
                             .Field("LookObject", &ShootingBehaviour::LookObject)
                             .Field("Bullet", &ShootingBehaviour::Bullet)
                             .Field("BulletForce", &ShootingBehaviour::BulletForce)
                             .Field("ShootDamage", &ShootingBehaviour::ShootDamage)
                             .Field("accuracy", &ShootingBehaviour::accuracy)
                             .Field("AccuracyRange", &ShootingBehaviour::AccuracyRange)
                             .Field("Source", &ShootingBehaviour::Source)
                             .Field("Clip", &ShootingBehaviour::Clip)
                             .Field("Offset", &ShootingBehaviour::Offset)
                             .Field("MuzzleFlash", &ShootingBehaviour::MuzzleFlash)
                             .Operation("InstantiateBullet", &ShootingBehaviour::InstantiateBullet);
}  // namespace

engine::Vec3 ShootingBehaviour::FindTargetPositionUsingAccuracy(
    const engine::Vec3& targetPos) const {
    // With accuracy 0.5 and AccuracyRange 10, s is 5: a target at x 20 is aimed at somewhere from
    // 20 to 25. At accuracy 1, s is 0 and the point stays as it is.
    const float s = (1 - accuracy) * AccuracyRange;
    // One-sided and along world axes, not around the line of fire.
    const float x = engine::Random::Range(targetPos.x, targetPos.x + s);
    const float y = engine::Random::Range(targetPos.y, targetPos.y + s);
    return {x, y, targetPos.z};
}

// The checks come before any effect, so a refused throw makes no sound, shows no flash and leaves
// the state alone. Past them, a missing sound, flash, BulletAttribute or Rigidbody drops only its
// own part.
void ShootingBehaviour::InstantiateBullet() {
    engine::SceneObject* launch = LookObject.Get();
    engine::SceneObject* bullet = Bullet.Get();
    if (!launch || !bullet) {
        engine::Log::Error("Monster \"" + Object().Name() +
                           "\" cannot throw: " + (launch ? "no Bullet template" : "no LookObject"));
        return;
    }
    // A throw already wound up when the player fell, or the level ended, stays in the hand.
    if (enemies::FightOver(GetScene())) return;
    // The aim point is preferred over the target itself; with neither, the launch point keeps its
    // present rotation and the throw still goes out.
    if (View && View->LookAt)
        launch->LookAt(FindTargetPositionUsingAccuracy(View->LookAt->Position()));
    else if (View && View->Target)
        launch->LookAt(FindTargetPositionUsingAccuracy(View->Target->Position()));

    engine::SceneObject* copy =
        GetScene().Instantiate(*bullet, launch->Position(), launch->Rotation());
    if (copy) {
        // The copy is switched on explicitly, so the template itself may be kept inactive in the
        // scene.
        copy->SetActive(true);
        if (auto* attribute = copy->GetComponent<BulletAttribute>()) {
            attribute->EnemyLayer = EnemyLayer;
            attribute->DamageAmount = ShootDamage;
        }
        // The sum is not normalised, so Offset changes the strength as well as the direction: a
        // level forward plus (0, 1, 0) has length 1.41, which makes a force of 1000 about 1414.
        if (auto* rb = copy->GetComponent<engine::Rigidbody>())
            rb->AddForce((launch->Forward() + Offset) * BulletForce, engine::ForceMode::Impulse);
    }
    if (Source && !Clip.Empty()) Source->PlayOneShot(Clip);
    if (engine::ParticleEffect* flash = MuzzleFlash.Get()) flash->Play();

    // The target stays while it is set and it and its parent (if any) are each switched on.
    engine::SceneObject* target = View ? View->Target.Get() : nullptr;
    const bool remains =
        target && (!target->Parent() || (target->ActiveSelf() && target->Parent()->ActiveSelf()));
    // Sight and tracker are switched on again for the chase. Both references are emptied here
    // because a sight search does not clear Target, and the old one would otherwise be aimed at
    // again.
    if (!remains) {
        UpdateState(State::Chase);
        if (View) {
            View->SetEnabled(true);
            View->Target = nullptr;
            View->LookAt = nullptr;
        }
        if (Tracker) Tracker->SetEnabled(true);
    }
}
