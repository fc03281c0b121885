/*
 * Spends a single armed contact: the first collider on the chosen layer clears Attack, and a
 * special box then runs its actions in list order. Type and DamageAmount are only registered here
 * and play no part in the contact.
 */
#include "game/enemies/HitBoxDamage.h"

#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"

namespace {
const bool kRegistered = engine::Registry::Component<HitBoxDamage>("HitBoxDamage")
                             .Field("Attack", &HitBoxDamage::Attack)
                             .Field("IsSpecial", &HitBoxDamage::IsSpecial)
                             .Field("Type", &HitBoxDamage::Type)
                             .Field("TriggerEnter", &HitBoxDamage::TriggerEnter)
                             .Field("DamageAmount", &HitBoxDamage::DamageAmount)
                             .Field("LayerNumber", &HitBoxDamage::LayerNumber);
}  // namespace

void HitBoxDamage::OnTriggerEnter(engine::Collider& other) {
    if (other.Object().Layer() != LayerNumber || !Attack) return;
    // Disarmed before the actions run, so an action that sets Attack again leaves the box armed
    // for another contact.
    Attack = false;
    if (!IsSpecial) return;
    // The label and index tell RunPressAction which object and which list entry an action came
    // from.
    const std::string owner = Object().Name() + ".TriggerEnter";
    for (std::size_t i = 0; i < TriggerEnter.size(); ++i)
        engine::RunPressAction(TriggerEnter[i], owner, i);
}
