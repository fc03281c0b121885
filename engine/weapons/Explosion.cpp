/*
 * Deals one blast around its object's position. Switching the object on re-arms it; Explode then
 * runs once, whether called directly, by the "Explode" operation or from OnEnable. It gathers the
 * overlapping colliders, resolves each to its body's object, pushes the body, sends damage scaled
 * by DamageAt, and ends with effects, sound and a timed removal. mExploded blocks a second blast
 * until the next switch-on.
 */
#include "engine/weapons/Explosion.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/pool/Pool.h"
#include "engine/weapons/DamagePackage.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<Explosion>("Explosion")
                             .Field("radius", &Explosion::radius)
                             .Field("damage", &Explosion::damage)
                             .Field("falloff", &Explosion::falloff)
                             .Field("force", &Explosion::force)
                             .Field("upwardsModifier", &Explosion::upwardsModifier)
                             .Field("mask", &Explosion::mask)
                             .Field("damageOwner", &Explosion::damageOwner)
                             .Field("explodeOnEnable", &Explosion::explodeOnEnable)
                             .Field("lifetime", &Explosion::lifetime)
                             .Field("sound", &Explosion::sound)
                             .Operation("Explode", &Explosion::ExplodeOperation);
}  // namespace

// With radius 6, damage 60 and falloff 1, a distance of 3 leaves a share of 0.5 and gives 30;
// falloff 2 gives 15. The early return also keeps a zero radius out of the division.
int Explosion::DamageAt(float distance) const {
    if (radius <= 0 || distance > radius) return 0;
    const float share = 1.0f - std::max(0.0f, distance) / radius;
    return static_cast<int>(std::lround(static_cast<float>(damage) * std::pow(share, falloff)));
}

void Explosion::OnEnable() {
    mExploded = false;
    if (explodeOnEnable) Explode({});
}

void Explosion::Explode(Ref<SceneObject> owner) {
    if (mExploded) return;
    // Set before any message goes out, so a receiver that calls back into Explode returns at once
    // instead of changing mFound and mDamaged in mid-loop.
    mExploded = true;
    mDamaged.clear();
    SceneObject& self = Object();
    const Vec3 centre = self.Position();
    PhysicsWorld* world = PhysicsWorld::Of(GetScene());
    if (world && radius > 0) {
        world->OverlapSphere(centre, radius, mFound, mask, QueryTriggers::Ignore);
        std::vector<Rigidbody*> pushed;
        for (const Ref<Collider>& r : mFound) {
            Collider* c = r.Get();
            if (!c) continue;
            Rigidbody* body = c->Object().GetComponentInParent<Rigidbody>();
            SceneObject& target = body ? body->Object() : c->Object();
            if (target.IsChildOf(self)) continue;
            // A body with several colliders in the sphere takes the impulse once. This comes
            // before the owner test, so the owner's body is pushed even when it is spared the
            // damage.
            if (body && std::find(pushed.begin(), pushed.end(), body) == pushed.end()) {
                pushed.push_back(body);
                if (force > 0)
                    body->AddExplosionForce(force, centre, radius, upwardsModifier,
                                            ForceMode::Impulse);
            }
            // One package per object, however many colliders it has in the blast.
            const Ref<SceneObject> ref(&target);
            if (std::find(mDamaged.begin(), mDamaged.end(), ref) != mDamaged.end()) continue;
            if (!damageOwner && owner && &target.Root() == &owner->Root()) continue;
            // Measured to the object's position, not to the collider that was found. An amount
            // that rounds to 0 sends nothing and is not recorded in mDamaged.
            const int amount = DamageAt(Distance(centre, target.Position()));
            if (amount <= 0) continue;
            mDamaged.push_back(ref);
            target.SendMessage("ApplyDamage", DamagePackage{amount, owner},
                               SendMode::DontRequireReceiver);
        }
    }
    for (ParticleEffect* fx : self.GetComponentsInChildren<ParticleEffect>()) fx->Play(false);
    if (!sound.Empty()) Audio::PlayClipAtPoint(sound, centre);
    if (lifetime > 0) {
        if (Pool::PoolOf(&self))
            Pool::Despawn(&self, lifetime);
        else
            GetScene().Destroy(self, lifetime);
    }
}

}  // namespace engine
