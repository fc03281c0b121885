#pragma once

#include "engine/core/Component.h"

/// A finish point the player reaches: the first "Player"-tagged body to enter its trigger
/// completes one task. The gameplay controller switches the point on while its objective is
/// the current one, so only the current point can be reached.
class FinishTrigger : public engine::Component {
public:
    bool isReached = false;  ///< the point has reported its task

    void OnTriggerEnter(engine::Collider& other) override;
};
