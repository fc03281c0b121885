/*
 * Carries a pooled projectile from its launch to its return. Spawning books a timed return, and
 * the first trigger contact ends the flight sooner, either with damage messages or with just an
 * impact effect. The target layers and the damage are written by the shooter, aimNshoot, once the
 * pool has handed the bullet out. Because the same object is fired again and again, its motion is
 * cleared whenever it goes back.
 */
#include "game/combat/Bullet.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/pool/ObjectPool.h"
#include "engine/pool/Pool.h"
#include "game/combat/aimNshoot.h"

namespace {
const bool kRegistered = engine::Registry::Component<Bullet>("Bullet")
                             .Field("ImpactEffect", &Bullet::ImpactEffect)
                             .Field("TargetLayer", &Bullet::TargetLayer)
                             .Field("DamageAmount", &Bullet::DamageAmount)
                             .Field("DestroyTime", &Bullet::DestroyTime);
}  // namespace

void Bullet::OnSpawned() {
    // A bullet placed by hand or taken from another pool is only reported: it gets no timed
    // return.
    engine::ObjectPool* pool = engine::Pool::PoolOf(&Object());
    if (!pool || pool->poolName != aimNshoot::kPoolName) {
        engine::Log::Error("Bullet on \"" + Object().Path() + "\": not an instance of the pool \"" +
                           std::string(aimNshoot::kPoolName) + "\"");
        return;
    }
    pool->Despawn(Object(), DestroyTime);
}

void Bullet::OnDespawned() {
    // The next shot adds a force to whatever velocity the body has, so leftover speed would change
    // the course and pace of the reused bullet.
    if (engine::Rigidbody* body = GetComponent<engine::Rigidbody>())
        body->SetVelocity(engine::Vec3(0));
}

void Bullet::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& self = Object();
    // Contacts reported in the same step after the first one find the bullet back in the pool.
    if (!engine::Pool::IsSpawned(&self)) return;
    engine::SceneObject& target = other.Object();
    const engine::Vec3 at = self.Position();
    const engine::Quat none(1, 0, 0, 0);
    // May be null; a hit on a target layer still sends its damage then, only without an effect.
    const engine::SceneObject* impact = ImpactEffect.Get();
    if (TargetLayer.Contains(target.Layer())) {
        if (impact) engine::Pool::Spawn(aimNshoot::kPoolName, impact, at, none);
        const engine::Ref<engine::SceneObject> hit(&target);
        // Both messages carry the full amount, so a target that answers to both names receives it
        // twice: with 10 set, 10 and then 10 again.
        target.SendMessage("RecieveDamage", engine::Arg(DamageAmount),
                           engine::SendMode::DontRequireReceiver);
        // The first receiver may have removed or switched off what was hit.
        if (engine::SceneObject* still = hit.Get())
            still->SendMessage("ApplyDamage", engine::Arg(DamageAmount),
                               engine::SendMode::DontRequireReceiver);
    } else if (impact) {
        // Templates are kept inactive; the copy left behind must play.
        if (engine::SceneObject* copy = GetScene().Instantiate(*impact, at, none))
            copy->SetActive(true);
    }
    // Reached from both branches and last, as the bullet's own position and fields are needed
    // until here. It also makes the IsSpawned test above turn away later contacts.
    engine::Pool::Despawn(&self);
}
