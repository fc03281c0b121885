#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class ParticleEffect;

/// Dust thrown up by a car's sliding wheels: each frame, the effect of wheel i (in the
/// CarController's order on this object) emits while that wheel touches the ground, slides
/// (its grip below `grip`) and the car moves faster than `minSpeed`, and stops otherwise.
class WheelDust : public Component {
public:
    /// One per wheel, by the car's wheel order; empty entries throw no dust.
    std::vector<Ref<ParticleEffect>> effects;
    float grip = 0.8f;  ///< a wheel's grip (1 holds, 0 slides) under which it throws dust
    float minSpeed = 3;  ///< metres per second the car must move

    /// Starts and stops the effects.
    void OnUpdate() override;
};

}  // namespace engine
