#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Button.h"
#include "game/enemies/EnemyTypes.h"

/// A one-shot trigger with no monster behind it: armed by its scene setting, the first contact
/// on its layer disarms it and, when special, runs its event list.
class HitBoxDamage : public engine::Component {
public:
    bool Attack = false;  ///< armed: the next contact on LayerNumber counts
    bool IsSpecial = false;  ///< a contact runs TriggerEnter
    ColliderType Type = ColliderType::RightHand;  ///< which hit box this is
    std::vector<engine::PressAction> TriggerEnter;  ///< run by a special contact
    float DamageAmount = 0;  ///< amount, for the scene's own use
    int LayerNumber = 0;  ///< layer a contact must be on

    /// One contact while armed.
    void OnTriggerEnter(engine::Collider& other) override;
};
