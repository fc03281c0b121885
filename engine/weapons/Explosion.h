#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Physics.h"

namespace engine {

class Collider;

/// A blast of the weapon kit at its object's position: every object with a collider within
/// `radius` gets one "ApplyDamage" with a DamagePackage (receiver optional) whose amount falls
/// off with distance, and every body there is pushed away. Plays the particle effects on its
/// object and its sound, then goes away after `lifetime` seconds (back to its pool or
/// destroyed).
class Explosion : public Component {
public:
    /// Metres; nothing beyond it is touched.
    float radius = 6;
    /// Hit points at the centre.
    int damage = 60;
    /// Exponent of the falloff: the amount is damage × (1 − distance / radius)^falloff; 0 keeps
    /// the full amount over the whole radius, 1 falls off linearly.
    float falloff = 1;
    /// Push at the centre, newton-seconds (falls off linearly to the edge).
    float force = 3000;
    /// Lifts the push's origin this far below the centre, metres, so bodies are thrown up.
    float upwardsModifier = 1;
    /// Layers it reaches.
    LayerMask mask = kAllLayers;
    /// Whether the object that caused it is damaged too.
    bool damageOwner = false;
    /// Blows up as soon as it is switched on (a scene's barrel); else on Explode().
    bool explodeOnEnable = false;
    /// Seconds before the explosion object goes away; 0 or less keeps it.
    float lifetime = 2;
    /// Played at the centre.
    AudioClipRef sound;

    /// Blows up now, naming `owner` in the packages; once per switch-on.
    void Explode(Ref<SceneObject> owner);
    /// Explode() with no owner, for press lists and timed calls.
    void ExplodeOperation() { Explode({}); }
    /// The damage an object at `distance` metres gets; 0 beyond the radius.
    int DamageAt(float distance) const;
    /// Whether it has blown up since it was switched on.
    bool HasExploded() const { return mExploded; }
    /// The objects the last blast sent a package to, in the order they were sent.
    const std::vector<Ref<SceneObject>>& Damaged() const { return mDamaged; }

    /// Ready for a new blast; blows up at once when explodeOnEnable.
    void OnEnable() override;

private:
    bool mExploded = false;
    std::vector<Ref<Collider>> mFound;
    std::vector<Ref<SceneObject>> mDamaged;
};

}  // namespace engine
