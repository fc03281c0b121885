#pragma once

#include <cstdint>

#include "engine/core/Ref.h"

namespace engine {

class SceneObject;

/// What a weapon-kit projectile or explosion hands to the object it hurts, as the value of the
/// "ApplyDamage" message. A plain value; copy it freely.
struct DamagePackage {
    std::int32_t Damage = 0;  ///< hit points taken (negative heals)
    Ref<SceneObject> Owner;  ///< the object that caused the damage; empty once it is destroyed
};

}  // namespace engine
