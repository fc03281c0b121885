#pragma once

#include "engine/core/Component.h"
#include "engine/core/ContextValue.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"

namespace engine {
class SceneObject;
}

/// The player's one health value, shared by every body the player can be in; shows it on the
/// health bar and fails the level when it runs out. Exactly one in the gameplay scene.
class HealthManager : public engine::Component {
public:
    /// The player's current health; class-wide, kept across scenes, set again at each start.
    static inline engine::ContextValue<float, struct CurrentHealthValue> CurrentHealth;
    float showCurrentHealth = 0;  ///< copy of CurrentHealth after each reduction, for tuning
    float startHealth = 0;  ///< full health and the bar's full scale; set in the scene, above 0
    /// The manager that receives all damage; empty until one starts, and once its scene goes.
    static inline engine::ContextValue<engine::Ref<HealthManager>, struct HealthManagerInstance>
        Instance;
    engine::Ref<engine::Image> FG;  ///< foreground of the health bar; its fill shows health
    engine::Ref<engine::SceneObject> Robot;  ///< named after a player body; nothing reads it
    engine::Ref<engine::SceneObject> Horse;  ///< named after a player body; nothing reads it
    engine::Ref<engine::SceneObject> Car;  ///< named after a player body; nothing reads it

    /// Seconds the bar takes to reach a new value.
    static constexpr float kBarSeconds = 0.15f;

    /// Becomes the Instance and fills health to startHealth; the bar keeps its scene fill.
    void OnStart() override;
    /// Lowers the player's health by `Amount` (a negative amount raises it, without limit),
    /// moves the bar, and fails the level at or below zero, again on every such call.
    void ReducePlayerHealth(float Amount);

    /// Hands `amount` to the started Instance. Without one the damage is dropped with a warning
    /// line and false is returned.
    static bool ReduceInstanceHealth(float amount);
};
