#pragma once

#include "engine/core/Component.h"

namespace engine {
class Collider;
}

/// A finish point the player reaches: the first "Player"-tagged body to enter one of the
/// object's trigger colliders completes the current objective, once. The gameplay controller
/// activates the point only while its objective is the current one.
class FinishTrigger : public engine::Component {
public:
    bool reached = false;  ///< the player has entered the point

    void OnTriggerEnter(engine::Collider& other) override;
};
