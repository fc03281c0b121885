#pragma once

#include "engine/core/Component.h"

/// The damage receiver on each player body: every damage message it answers lowers the one
/// shared player health (HealthManager::Instance). The hit that uses the health up calls
/// Death(false) on the body's Dead component, if it has one.
class Health : public engine::Component {
public:
    /// Answers "RecieveDamage" with a float amount.
    void RecieveDamage(float Amount);
    /// Answers "Damage" with a float amount.
    void Damage(float Amount);
    /// Answers "ApplyDamage" with a float amount.
    void ApplyDamage(float Amount);

private:
    void Reduce(float Amount, const char* line);
};
