#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/minimap/MinimapMarker.h"

/// The person to rescue: the player's touch fades the screen out, and behind the covered screen
/// the person is swapped for the figure riding with the active character and the rescue point
/// opens.
class RescueAI : public engine::Component {
public:
    engine::Ref<engine::SceneObject> ResueMan1;  ///< figure shown for character 0
    engine::Ref<engine::SceneObject> ResueMan2;  ///< figure shown for character 1
    engine::Ref<engine::SceneObject> ResueMan3;  ///< figure shown for character 2
    engine::Ref<engine::SceneObject> parkingPoint;  ///< the rescue point; opened at pick-up
    engine::Ref<engine::SceneObject> Arrow;  ///< guidance arrow to the person; removed at pick-up
    std::int32_t activePalyerIndex = 0;  ///< read from "ActivePlayerNo" on the first frame
    engine::Ref<engine::MinimapMarker> item;  ///< the person's marker; hidden at contact

    void OnStart() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
    /// The swap behind the opaque screen, one second after a contact.
    void FadeOut();
};
