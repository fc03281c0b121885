/*
 * Turns fire requests into configured shots from a pool. Fire and FireAt both go through the
 * private Launch, which alone takes a shot, sets it up, starts its flight and books the ammunition
 * and fire time. With aimAssistTag set, OnUpdate first refreshes the velocity of the target chosen
 * by AssistTarget and then reads the fire button, so a shot of that frame is led by fresh motion.
 * AssistedAimPoint leads only the target that OnUpdate last tracked.
 */
#include "engine/weapons/WeaponLauncher.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/pool/Pool.h"
#include "engine/weapons/Projectile.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<WeaponLauncher>("WeaponLauncher")
                             .Field("projectile", &WeaponLauncher::projectile)
                             .Field("poolName", &WeaponLauncher::poolName)
                             .Field("muzzle", &WeaponLauncher::muzzle)
                             .Field("ammo", &WeaponLauncher::ammo)
                             .Field("maxAmmo", &WeaponLauncher::maxAmmo)
                             .Field("fireInterval", &WeaponLauncher::fireInterval)
                             .Field("projectileSpeed", &WeaponLauncher::projectileSpeed)
                             .Field("damage", &WeaponLauncher::damage)
                             .Field("projectileTag", &WeaponLauncher::projectileTag)
                             .Field("homing", &WeaponLauncher::homing)
                             .Field("target", &WeaponLauncher::target)
                             .Field("owner", &WeaponLauncher::owner)
                             .Field("muzzleEffect", &WeaponLauncher::muzzleEffect)
                             .Field("fireSound", &WeaponLauncher::fireSound)
                             .Field("fireButton", &WeaponLauncher::fireButton)
                             .Field("aimAssistTag", &WeaponLauncher::aimAssistTag)
                             .Field("aimAssistAngle", &WeaponLauncher::aimAssistAngle)
                             .Field("aimAssistRange", &WeaponLauncher::aimAssistRange)
                             .Operation("Fire", &WeaponLauncher::FireOperation)
                             .Operation("Reload", &WeaponLauncher::Reload);
}  // namespace

// Negative ammo passes as unlimited. mHasFired lets the first shot go whatever the clock shows;
// after one at 10.0 s with an interval of 0.25 the next is due at 10.25 s.
bool WeaponLauncher::IsReady() const {
    if (!IsActiveAndEnabled() || ammo == 0 || !projectile) return false;
    return !mHasFired || Time::Now() - mLastFire >= static_cast<double>(fireInterval);
}

void WeaponLauncher::Reload() {
    ammo = maxAmmo;
}

void WeaponLauncher::OnUpdate() {
    if (!aimAssistTag.empty()) {
        SceneObject* target = AssistTarget();
        const float dt = Time::Delta();
        // A velocity needs two sightings of the same target and a positive time between them; a
        // change of target or a zero step starts again from zero.
        if (target && target == mTracked.Get() && dt > 0) {
            const Vec3 v = (target->Position() - mTrackedAt) / dt;
            // Smooths the measured velocity: a 0.02 s frame moves it a fifth of the way to the new
            // value, and frames of 0.1 s or longer take it whole.
            mTrackedVelocity += (v - mTrackedVelocity) * std::min(1.0f, dt * 10);
        } else {
            mTrackedVelocity = Vec3(0);
        }
        mTracked = Ref<SceneObject>(target);
        if (target) mTrackedAt = target->Position();
    }
    if (!fireButton.empty() && TouchInput::GetButton(fireButton)) Fire();
}

bool WeaponLauncher::Fire() {
    const SceneObject* from = muzzle ? muzzle.Get() : &Object();
    // Tested here as well as in Launch, so that a launcher that is not ready skips the scene
    // search for a target.
    if (!IsReady()) return false;
    if (const std::optional<Vec3> point = AssistedAimPoint()) return FireAt(*point);
    return Launch(from->Forward());
}

namespace {
// The middle of what an object shows to a shot: its capsule's or box's centre.
Vec3 BodyCentre(const SceneObject& o) {
    // The centre is local to the object, hence TransformPoint. A capsule wins over a box, and an
    // object with neither is aimed at by its position.
    if (const auto* capsule = o.GetComponent<CapsuleCollider>())
        return o.TransformPoint(capsule->center);
    if (const auto* box = o.GetComponent<BoxCollider>()) return o.TransformPoint(box->center);
    return o.Position();
}
}  // namespace

SceneObject* WeaponLauncher::AssistTarget() const {
    if (aimAssistTag.empty() || !(aimAssistAngle > 0) || !(aimAssistRange > 0)) return nullptr;
    const SceneObject* from = muzzle ? muzzle.Get() : &Object();
    const Vec3 origin = from->Position();
    const Vec3 forward = from->Forward();
    // A smaller angle means a larger cosine: 8 degrees needs a dot product of at least about
    // 0.990. The cap at 89 keeps the limit positive, so nothing behind the muzzle qualifies.
    const float cosLimit = std::cos(glm::radians(std::min(aimAssistAngle, 89.0f)));
    SceneObject* best = nullptr;
    // Starts at the full range and shrinks to each accepted candidate, so the nearest one in the
    // cone remains.
    float bestDistance = aimAssistRange;
    GetScene().FindAllWithTag(aimAssistTag, mCandidates);
    for (SceneObject* o : mCandidates) {
        if (!o->ActiveInHierarchy() || o == &Object().Root()) continue;
        const Vec3 d = BodyCentre(*o) - origin;
        const float distance = Length(d);
        if (distance < 1e-3f || distance > bestDistance) continue;
        if (Dot(d / distance, forward) < cosLimit) continue;
        best = o;
        bestDistance = distance;
    }
    return best;
}

std::optional<Vec3> WeaponLauncher::AssistedAimPoint() const {
    const SceneObject* target = AssistTarget();
    if (!target) return {};
    const Vec3 centre = BodyCentre(*target);
    if (target != mTracked.Get()) return centre;
    // Where it will be when the shot gets there.
    const SceneObject* from = muzzle ? muzzle.Get() : &Object();
    const Projectile* model = projectile ? projectile->GetComponent<Projectile>() : nullptr;
    const float speed = projectileSpeed > 0 ? projectileSpeed : model ? model->speed : 0;
    if (!(speed > 0)) return centre;
    // Time to the target's present centre: 60 m at 60 m/s is 1 s, so a target moving at 5 m/s is
    // led by 5 m. The lead is capped at 2 s of motion.
    const float flight = Length(centre - from->Position()) / speed;
    return centre + mTrackedVelocity * std::min(flight, 2.0f);
}

bool WeaponLauncher::FireAt(const Vec3& aimPoint) {
    const SceneObject* from = muzzle ? muzzle.Get() : &Object();
    const Vec3 d = aimPoint - from->Position();
    // An aim point on the muzzle itself gives no direction, so the shot goes forward.
    return Launch(Length(d) > 1e-4f ? d : from->Forward());
}

bool WeaponLauncher::Launch(const Vec3& direction) {
    // An enemy truck asks every frame: a launcher that is not ready stays silent.
    if (!IsReady()) return false;
    const SceneObject* from = muzzle ? muzzle.Get() : &Object();
    const Vec3 at = from->Position();
    SceneObject* shot = Pool::SpawnOrProvide(GetScene(), poolName, *projectile, at,
                                             LookRotation(direction, from->Up()));
    if (!shot) return false;
    Projectile* p = shot->GetComponent<Projectile>();
    if (!p) {
        Log::Error("WeaponLauncher on \"" + Object().Name() + "\": projectile \"" +
                   projectile->Name() + "\" has no Projectile");
        // The unusable copy goes back before returning, and neither ammunition nor fire time has
        // been touched yet.
        Pool::Release(*shot);
        return false;
    }
    // A pooled shot may last have flown for another launcher: start from the template.
    const Projectile* model = projectile->GetComponent<Projectile>();
    shot->SetTag(projectileTag.empty() ? projectile->Tag() : projectileTag);
    // The launcher's own positive value wins, then the template's. This must precede p->Launch,
    // which computes the velocity from speed.
    p->speed = projectileSpeed > 0 ? projectileSpeed : model ? model->speed : p->speed;
    p->damage = damage > 0 ? damage : model ? model->damage : p->damage;
    p->homing = homing || (model && model->homing);
    // Projectile compares roots to pass through its owner, so this default keeps the shot from
    // hitting the launcher's own hierarchy.
    const Ref<SceneObject> cause = owner ? owner : Ref<SceneObject>(&Object().Root());
    p->Launch(direction, cause, target);

    mHasFired = true;
    mLastFire = Time::Now();
    ++mShots;
    if (ammo > 0) --ammo;
    mLastShot = Ref<SceneObject>(shot);
    if (SceneObject* fx = muzzleEffect.Get())
        if (ParticleEffect* e = fx->GetComponent<ParticleEffect>()) e->Play();
    if (!fireSound.Empty()) Audio::PlayClipAtPoint(fireSound, at);
    return true;
}

}  // namespace engine
