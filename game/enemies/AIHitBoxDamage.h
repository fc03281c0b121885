#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "game/enemies/EnemyTypes.h"

class BaseBehaviour;

/// A monster's hit box (hand, foot, weapon) beside a trigger collider: armed by an attack state,
/// it takes the first contact on its layer and reports it to its monster.
class AIHitBoxDamage : public engine::Component {
public:
    bool Attack = false;  ///< armed: the next contact on LayerNumber counts
    bool IsSpecial = false;  ///< a contact runs TriggerEnter instead of the normal hit
    ColliderType Type = ColliderType::RightHand;  ///< which hit box this is
    std::vector<engine::PressAction> TriggerEnter;  ///< run by a special contact
    float DamageAmount = 0;  ///< amount of the current attack
    int LayerNumber = 0;  ///< layer a contact must be on
    /// The monster controller on this object or the nearest above; found at creation.
    engine::Ref<BaseBehaviour> Control;

    /// Finds the monster controller.
    void OnCreate() override;
    /// One contact per attack window.
    void OnTriggerEnter(engine::Collider& other) override;
};
