/*
 * Flies a shot by casting a ray along each physics step, so colliders between two positions are
 * found too. Launch sets the flight state; OnFixedUpdate then ages the shot, steers it, applies
 * gravity, casts and moves. The first collider that is neither the shot's nor its owner's goes to
 * Hit, which sends the damage, leaves the effects and sets mFinishNextStep; the following step
 * calls Finish to release the object. Launch reads speed at once, so speed must be set before it,
 * while damage is read on impact.
 */
#include "engine/weapons/Projectile.h"

#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/pool/Pool.h"
#include "engine/weapons/DamagePackage.h"
#include "engine/weapons/Explosion.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<Projectile>("Projectile")
                             .Field("speed", &Projectile::speed)
                             .Field("damage", &Projectile::damage)
                             .Field("lifetime", &Projectile::lifetime)
                             .Field("gravity", &Projectile::gravity)
                             .Field("homing", &Projectile::homing)
                             .Field("turnRate", &Projectile::turnRate)
                             .Field("hitMask", &Projectile::hitMask)
                             .Field("damageTags", &Projectile::damageTags)
                             .Field("explosion", &Projectile::explosion)
                             .Field("impactEffect", &Projectile::impactEffect)
                             .Field("impactEffectLifetime", &Projectile::impactEffectLifetime)
                             .Field("impactSound", &Projectile::impactSound)
                             .Field("effectPool", &Projectile::effectPool);

// Metres added at both ends of the ray: a 1.2 m step (60 m/s over 0.02 s) is searched from 0.02 m
// behind the start to 1.22 m ahead.
constexpr float kSkin = 0.02f;

// Compares roots, so everything under the owner's topmost object counts as the owner. An empty
// owner matches nothing.
bool SameHierarchy(const SceneObject& a, const SceneObject* b) {
    return b && &const_cast<SceneObject&>(a).Root() == &const_cast<SceneObject*>(b)->Root();
}
}  // namespace

// A direction too short to normalize falls back to the object's forward axis. Clearing mHit and
// mFinishNextStep lets a reused shot fly again.
void Projectile::Launch(const Vec3& direction, Ref<SceneObject> owner, Ref<SceneObject> target) {
    mDirection = Length(direction) > 1e-6f ? Normalized(direction) : Object().Forward();
    mVelocity = mDirection * speed;
    mOwner = owner;
    mTarget = target;
    mAge = 0;
    mHit = false;
    mFinishNextStep = false;
    mLaunched = true;
    Object().SetRotation(LookRotation(mDirection));
}

void Projectile::OnCreate() {
    // Room for the few hits of one step, taken when the pool makes the shot, not in flight.
    mHits.reserve(8);
}

void Projectile::OnSpawned() {
    // The launcher calls Launch right after the hand-out; until then it flies as placed.
    Launch(Object().Forward(), {}, {});
}

void Projectile::OnEnable() {
    // Keeps a Launch already made. Finish clears the flag, so a shot switched on again without one
    // starts along its forward axis.
    if (!mLaunched) Launch(Object().Forward(), {}, {});
}

void Projectile::OnFixedUpdate() {
    const float dt = Time::Delta();
    // Checked before ageing and moving, so a shot that has hit neither moves on nor hits a second
    // time.
    if (mFinishNextStep) {
        Finish();
        return;
    }
    mAge += dt;
    if (mAge > lifetime) {
        Finish();
        return;
    }
    SceneObject& self = Object();
    const Vec3 from = self.Position();
    if (homing && mTarget && mTarget->ActiveInHierarchy()) {
        const Vec3 to = mTarget->Position() - from;
        // A target at the shot's own position gives no direction to turn to. Otherwise the turn is
        // capped: 120 degrees per second over 0.02 s allows 2.4 degrees.
        if (Length(to) > 1e-4f) {
            const Quat turned =
                RotateTowards(LookRotation(mDirection), LookRotation(to), turnRate * dt);
            mDirection = Normalized(turned * Axis::Forward);
            // The larger value keeps speed gained from gravity, while a slowed shot is brought
            // back up to speed.
            mVelocity = mDirection * std::max(speed, Length(mVelocity));
        }
    }
    mVelocity.y -= gravity * dt;
    const Vec3 step = mVelocity * dt;
    const float length = Length(step);
    if (length <= 0) return;
    mDirection = step / length;

    if (PhysicsWorld* world = PhysicsWorld::Of(GetScene())) {
        // A ray that starts exactly on a face counts as inside it and misses: reach a little
        // behind and ahead so consecutive steps overlap.
        world->RaycastAll(from - mDirection * kSkin, step, mHits, length + 2 * kSkin, hitMask,
                          QueryTriggers::Ignore);
        for (const RaycastHit& hit : mHits) {
            const Collider* c = hit.collider.Get();
            if (!c) continue;
            if (c->Object().IsChildOf(self)) continue;
            if (SameHierarchy(c->Object(), mOwner.Get())) continue;
            Hit(hit);
            return;
        }
    }
    const Vec3 next = from + step;
    if (Rigidbody* body = GetComponent<Rigidbody>(); body && body->InWorld()) {
        body->MovePosition(next);
        body->MoveRotation(LookRotation(mDirection));
    } else {
        self.SetPositionAndRotation(next, LookRotation(mDirection));
    }
}

void Projectile::Hit(const RaycastHit& hit) {
    mHit = true;
    SceneObject& self = Object();
    // A collider that belongs to a body reports to the body's object, so a hit on one part of a
    // compound object reaches the object that carries the body.
    SceneObject* receiver = hit.rigidbody ? &hit.rigidbody->Object() : &hit.collider->Object();
    const bool tagged =
        damageTags.empty() ||
        std::any_of(damageTags.begin(), damageTags.end(), [&](const std::string& tag) {
            return receiver->CompareTag(tag) || hit.collider->Object().CompareTag(tag);
        });
    // The tags limit only the direct damage; effects, explosion, sound and the end of the flight
    // follow whatever was hit.
    if (tagged)
        receiver->SendMessage("ApplyDamage", DamagePackage{damage, mOwner},
                              SendMode::DontRequireReceiver);

    const Quat facing = LookRotation(hit.normal);
    if (const SceneObject* fx = impactEffect.Get()) {
        if (SceneObject* made =
                Pool::SpawnOrProvide(self.GetScene(), effectPool, *fx, hit.point, facing)) {
            // A pooled effect plays again at each hand-out.
            for (ParticleEffect* e : made->GetComponentsInChildren<ParticleEffect>())
                e->Play(false);
            if (Pool::PoolOf(made)) Pool::Despawn(made, impactEffectLifetime);
        }
    }
    if (const SceneObject* blast = explosion.Get()) {
        if (SceneObject* made = self.GetScene().Instantiate(*blast, hit.point, facing)) {
            // OnEnable re-arms a blast when it is switched on, so activation comes before Explode,
            // which then names the shot's owner in its packages.
            made->SetActive(true);
            if (Explosion* e = made->GetComponent<Explosion>()) e->Explode(mOwner);
        }
    }
    if (!impactSound.Empty()) Audio::PlayClipAtPoint(impactSound, hit.point);

    // Rest on the hit point for one step so that a body on the shot touches the target.
    if (Rigidbody* body = GetComponent<Rigidbody>(); body && body->InWorld())
        body->MovePosition(hit.point);
    else
        self.SetPosition(hit.point);
    mFinishNextStep = true;
}

void Projectile::Finish() {
    mLaunched = false;
    mFinishNextStep = false;
    Pool::Release(Object());
}

}  // namespace engine
