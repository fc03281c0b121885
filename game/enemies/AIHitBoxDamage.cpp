#include "game/enemies/AIHitBoxDamage.h"

#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "game/enemies/BaseBehaviour.h"

namespace {
const bool kRegistered = engine::Registry::Component<AIHitBoxDamage>("AIHitBoxDamage")
                             .Field("Attack", &AIHitBoxDamage::Attack)
                             .Field("IsSpecial", &AIHitBoxDamage::IsSpecial)
                             .Field("Type", &AIHitBoxDamage::Type)
                             .Field("TriggerEnter", &AIHitBoxDamage::TriggerEnter)
                             .Field("DamageAmount", &AIHitBoxDamage::DamageAmount)
                             .Field("LayerNumber", &AIHitBoxDamage::LayerNumber)
                             .Field("Control", &AIHitBoxDamage::Control);
}  // namespace

void AIHitBoxDamage::OnCreate() {
    Control = Object().GetComponentInParent<BaseBehaviour>();
}

void AIHitBoxDamage::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& struck = other.Object();
    if (struck.Layer() != LayerNumber || !Attack) return;
    Attack = false;
    // A blow that lands after the player has fallen, or after the level is over, is not dealt.
    if (enemies::FightOver(GetScene())) return;
    if (IsSpecial) {
        const std::string owner = Object().Name() + ".TriggerEnter";
        for (std::size_t i = 0; i < TriggerEnter.size(); ++i)
            engine::RunPressAction(TriggerEnter[i], owner, i);
        return;
    }
    if (Control) Control->GiveDamage(DamageAmount);
    // The blow lands on what it struck: the player's health hears it there.
    struck.SendMessage("RecieveDamage", DamageAmount, engine::SendMode::DontRequireReceiver);
}
