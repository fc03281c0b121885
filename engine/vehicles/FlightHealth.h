#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

struct DamagePackage;

/// Hit points of a flying truck (or of any target of the kits). Each "ApplyDamage" with a
/// DamagePackage takes its amount; the hit that uses the last point up sends "OnDead" with the
/// package's owner to the object (receiver optional) once, leaves the wreck effect (its
/// particles played, its Explosion set off in the name of this object) and, by default, stops
/// the flight so the truck falls. Later hits do nothing.
class FlightHealth : public Component {
public:
    /// Hit points left.
    int health = 100;
    /// Effect template copied where it is destroyed; may be empty.
    Ref<SceneObject> destroyEffect;
    /// Switches the FlightController off at destruction (the body falls with gravity).
    bool stopFlyingWhenDestroyed = true;
    /// Switches the object off after the announcement (a target that disappears).
    bool removeWhenDestroyed = false;

    /// A hit from the weapon kit.
    void ApplyDamage(DamagePackage package);
    /// A hit by plain amount (other senders), no killer named.
    void ApplyDamageAmount(float amount);
    /// Whether it has been destroyed.
    bool IsDestroyed() const { return mDestroyed; }

private:
    void Take(int amount, Ref<SceneObject> cause);
    bool mDestroyed = false;
};

}  // namespace engine
