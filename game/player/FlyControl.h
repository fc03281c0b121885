#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/PanelGroup.h"

/// Switches the flying truck on and puts it in place: at the level's start placement, or
/// kLiftHeight above the car body on take-off. The flight kit flies it from there. One in the
/// gameplay scene.
class FlyControl : public engine::Component {
public:
    std::int32_t activePalyerIndex = 0;  ///< "ActivePlayerNo", read again where it is used
    engine::Ref<engine::PanelGroup> Tarvo_CanvasGrup;  ///< the car's driving controls
    engine::Ref<engine::PanelGroup> Orvan_CanvasGrup;  ///< the game's main in-game panel
    engine::Ref<engine::SceneObject> Tarvo_Camera;  ///< the car camera
    /// The flight controls; tagged "FlyingControl", hidden by the level's end.
    engine::Ref<engine::SceneObject> FlyingControl;
    std::vector<engine::Ref<engine::SceneObject>> monsterTrucks;  ///< car body per character
    std::vector<engine::Ref<engine::SceneObject>> FlyerPlayers;  ///< flying truck per character
    std::vector<engine::Ref<engine::SceneObject>> FlayerCameras;  ///< flight camera per character
    /// Start placement of each level; entry CurrentLevel - 1.
    std::vector<engine::Ref<engine::SceneObject>> playerPositions;
    engine::Vec3 FlyerPosition{0, 0, 0};  ///< where the flying truck was put last

    /// Height above the car body at which the flying truck takes over.
    static constexpr float kLiftHeight = 50;

    void OnStart() override;
    /// Loses the level once the flying truck it put up has been destroyed, unless the level is
    /// lost already (the truck's own death hook usually gets there first).
    void OnUpdate() override;

    /// Puts the character's flying truck at the level's start placement.
    void StartWithVehicleFly();
    /// Replaces the character's car body by its flying truck above it.
    void FlyMosterTruck();
    /// Shows the main in-game panel, then reports the level lost (reason 0).
    void GameLose();
    /// Nothing to do: kept as a target for scene events.
    void DeActivePlayer() {}

private:
    /// Activates the character's flying truck and its camera and places the truck; false when
    /// the character has none.
    bool ShowFlyer(const engine::Quat& rotation);

    engine::Ref<engine::SceneObject> mFlyer;  // the flying truck put up last
    bool mFlying = false;  // a flying truck was put up and has not been lost yet
};
