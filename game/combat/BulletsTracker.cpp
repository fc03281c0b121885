/*
 * Copies the bullet count from aimNshoot into a text label on each update; without a label the
 * update does nothing.
 */
#include "game/combat/BulletsTracker.h"

#include <string>

#include "engine/core/Registry.h"
#include "engine/ui/Text.h"
#include "game/combat/aimNshoot.h"

namespace {
const bool kRegistered = engine::Registry::Component<BulletsTracker>("BulletsTracker")
                             .Field("BulletAmount", &BulletsTracker::BulletAmount);
}  // namespace

void BulletsTracker::OnUpdate() {
    if (engine::Text* label = BulletAmount.Get())
        label->text = std::to_string(aimNshoot::CurrentBullets());
}
