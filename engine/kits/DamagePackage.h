#pragma once

#include "engine/core/Ref.h"

namespace engine {

class SceneObject;

/// What the weapon kit's projectiles and explosions send with the message "ApplyDamage".
struct DamagePackage {
    int Damage = 0;  ///< hit points taken
    Ref<SceneObject> Owner;  ///< the object that fired; empty when it is gone or unknown
};

}  // namespace engine
