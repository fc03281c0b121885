#pragma once

#include <string>

#include "engine/core/Component.h"

namespace demo {

/// Receives the demo's "Hit" message and counts what it took.
class DemoTarget : public engine::Component {
public:
    int health = 20;  ///< left after the hits

    /// Takes `amount` off the health (the "Hit" message).
    void Hit(int amount);
    /// Puts the health back to 20.
    void Heal();
};

}  // namespace demo
