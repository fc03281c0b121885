#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

/// Shows the robot's bullets left.
class BulletsTracker : public engine::Component {
public:
    engine::Ref<engine::Text> BulletAmount;  ///< the label

    void OnUpdate() override;
};
