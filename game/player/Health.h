#pragma once

#include "engine/core/Component.h"

/// The damage receiver on each player body: every damage message it answers lowers the one
/// shared player health (HealthManager::Instance).
class Health : public engine::Component {
public:
    /// Answers "RecieveDamage" with a float amount.
    void RecieveDamage(float Amount);
    /// Answers "Damage" with a float amount.
    void Damage(float Amount);
    /// Answers "ApplyDamage" with a float amount.
    void ApplyDamage(float Amount);
};
