/*
 * Counts down hit points and runs the destruction sequence once they reach zero. Both damage entry
 * points answer to the same message name, differing in argument type, and end in Take, which holds
 * the whole sequence.
 */
#include "engine/vehicles/FlightHealth.h"

#include <cmath>

#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/vehicles/FlightController.h"
#include "engine/weapons/DamagePackage.h"
#include "engine/weapons/Explosion.h"

namespace engine {

namespace {
const bool kRegistered =
    Registry::Component<FlightHealth>("FlightHealth")
        .Field("health", &FlightHealth::health)
        .Field("destroyEffect", &FlightHealth::destroyEffect)
        .Field("stopFlyingWhenDestroyed", &FlightHealth::stopFlyingWhenDestroyed)
        .Field("removeWhenDestroyed", &FlightHealth::removeWhenDestroyed)
        .Operation("ApplyDamage", &FlightHealth::ApplyDamage)
        .Operation("ApplyDamage", &FlightHealth::ApplyDamageAmount);
}  // namespace

void FlightHealth::ApplyDamage(DamagePackage package) {
    Take(package.Damage, package.Owner);
}

void FlightHealth::ApplyDamageAmount(float amount) {
    // Rounds to the nearest whole point, halves away from zero: 2.5 takes 3, 0.4 takes nothing.
    Take(static_cast<int>(std::lround(amount)), {});
}

// The destroyed flag is set before anything is announced, so damage sent back by an OnDead handler
// or by the wreck's own blast returns at once instead of destroying the object twice.
void FlightHealth::Take(int amount, Ref<SceneObject> cause) {
    if (mDestroyed) return;
    health -= amount;
    if (health > 0) return;
    // Announced once: the hook decides what a lost truck means to the game.
    mDestroyed = true;
    SceneObject& self = Object();
    if (stopFlyingWhenDestroyed)
        if (FlightController* flight = GetComponent<FlightController>()) flight->SetEnabled(false);
    self.SendMessage("OnDead", cause, SendMode::DontRequireReceiver);
    if (const SceneObject* fx = destroyEffect.Get()) {
        if (SceneObject* made = GetScene().Instantiate(*fx, self.Position(), self.Rotation())) {
            made->SetActive(true);
            for (ParticleEffect* e : made->GetComponentsInChildren<ParticleEffect>())
                e->Play(false);
            if (Explosion* blast = made->GetComponent<Explosion>())
                blast->Explode(Ref<SceneObject>(&self));
        }
    }
    // Comes last, so the message and the wreck effect are handled before the object is switched
    // off.
    if (removeWhenDestroyed) self.SetActive(false);
}

}  // namespace engine
