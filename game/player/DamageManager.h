#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/ui/Image.h"
#include "engine/weapons/DamagePackage.h"

namespace engine {
class SceneObject;
}

/// The damage receiver of objects the weapon kit can destroy: counts hit points down, plays a
/// hit sound, shows them on an optional bar, lights a fire below half, and at the last one
/// announces "OnDead", leaves a wreck behind, removes the object and completes one task.
class DamageManager : public engine::Component {
public:
    std::vector<engine::AudioClipRef> HitSound;  ///< one is played at random per counted hit
    engine::Ref<engine::SceneObject> Effect;  ///< template of the wreck left at destruction
    std::int32_t HP = 100;  ///< hit points left
    std::int32_t HPmax = 0;  ///< hit points at start, copied from HP on the first frame
    engine::Ref<engine::ParticleEffect> OnFireParticle;  ///< fire shown once badly damaged
    engine::Ref<engine::Image> damageImage;  ///< optional bar: HP on a fixed scale of 100

    /// Copies HP to HPmax and puts the fire out.
    void OnStart() override;
    /// The counted hit, from the "ApplyDamage" message with a damage package.
    void ApplyDamage(const engine::DamagePackage& package);
    /// An "ApplyDamage" message with any other value: a log line only.
    void ApplyDamageWithoutPackage();
    /// Whether the destruction step has run (the object goes at the end of that frame).
    bool IsDestroyed() const { return mDestroyed; }

private:
    void Dead();

    bool mDestroyed = false;
};
