#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class ParticleEffect;
}
class TPCharacter;

/// A burst each time the robot lands (and once if it starts on the ground).
class NovaEffect : public engine::Component {
public:
    engine::Ref<TPCharacter> _character;  ///< the motor on this object, found on the first frame
    engine::Ref<engine::ParticleEffect> NovaBlast;  ///< the landing burst
    bool canBlast = false;  ///< the burst played for the current ground contact

    void OnStart() override;
    void OnUpdate() override;
};
