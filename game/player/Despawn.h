#pragma once

#include "engine/core/Component.h"
#include "engine/pool/PoolListener.h"

/// On a pooled projectile: each time the pool hands it out, the pool "VBullet" is asked to take
/// it back after Time seconds of game time.
class Despawn : public engine::Component, public engine::PoolListener {
public:
    float Time = 2;  ///< seconds before the pool takes the projectile back

    /// Name of the pool the projectile goes back to.
    static constexpr const char* kPoolName = "VBullet";

    /// Asks for the timed return.
    void OnSpawned() override;
};
