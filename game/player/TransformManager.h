#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/PanelGroup.h"
#include "game/framework/TransformationFlags.h"

class Transformation;

/// The player's form as the transform buttons see it.
enum class currentTransformationState : std::int32_t { Robot = 0, Vehicle = 1 };

/// Chooses the body the level starts with (robot, car or flying truck), puts it at the level's
/// start, switches the matching cameras and panels, adjusts the buttons and minimap per level,
/// and toggles between robot and car on each DoTransform. One in the gameplay scene.
/// Its first-frame set-up runs after the gameplay controller's, so the start flags are set by
/// then (see the start-order table in game/framework/StartOrder.cpp).
class TransformManager : public engine::Component, public TransformationFlags {
public:
    engine::Ref<engine::PanelGroup> TarvoCanvas;  ///< car panel
    engine::Ref<engine::PanelGroup> RobotCanvas;  ///< robot panel
    engine::Ref<engine::PanelGroup> KestoPanelGroup;  ///< touch panel
    engine::Ref<engine::SceneObject> TarvoCamera;  ///< the car camera
    engine::Ref<engine::SceneObject> RobotCamera;  ///< the robot's camera
    /// The traffic spawner, kept at the start body's position every frame.
    engine::Ref<engine::SceneObject> VornSpawner;
    std::vector<engine::Ref<engine::SceneObject>> vehicles;  ///< car body per character
    std::vector<engine::Ref<engine::SceneObject>> robots;  ///< robot body per character
    engine::Ref<Transformation> transformation;  ///< plays the change
    std::int32_t activePalyerIndex = 0;  ///< "ActivePlayerNo", read at start
    bool isStartWithVehicle = false;  ///< the level starts in the car
    bool isStartWithVehicleFly = false;  ///< the level starts with the flying truck
    /// Start placement of each level; entry CurrentLevel - 1.
    std::vector<engine::Ref<engine::SceneObject>> playerPositions;
    engine::Ref<engine::SceneObject> activePlayer;  ///< the body placed last
    engine::Ref<engine::SceneObject> CrossHair;  ///< the robot's crosshair
    engine::Ref<engine::SceneObject> ToRobotButton;
    engine::Ref<engine::SceneObject> ToMonsterTruckButton;
    engine::Ref<engine::SceneObject> ToFlyButton;
    engine::Ref<engine::SceneObject> PlayerHealth;  ///< the health bar; held for the scene
    engine::Ref<engine::SceneObject> miniMap;
    bool isCurrentPlayerIsRobot = false;  ///< true while the robot form is current
    currentTransformationState state = currentTransformationState::Robot;

    /// Delay of the level table's robot-camera switch-off.
    static constexpr float kCameraOffSeconds = 0.1f;

    void OnStart() override;
    void OnUpdate() override;

    /// Toggles between robot and car; the form flips at once, the bodies when the change ends.
    void DoTransform();
    /// Puts `Player` at entry `currentLevel` of playerPositions and remembers it; false, with
    /// an error line, when there is no such entry.
    bool SetPlayerInitailPosition(engine::SceneObject* Player, std::int32_t currentLevel);
    /// The per-level adjustment of buttons, minimap and robot camera.
    void CurrentLevelsObjects();
    /// Activates the body placed last.
    void ActiveCurrentPlayer();
    /// Deactivates the robot camera; called by name.
    void DeactiveAfterDelay();

    // What the gameplay controller sets and reads.
    void SetStartFlags(bool startWithVehicle, bool startWithVehicleFly) override {
        isStartWithVehicle = startWithVehicle;
        isStartWithVehicleFly = startWithVehicleFly;
    }
    bool IsRobotCurrent() const override { return isCurrentPlayerIsRobot; }

private:
    Transformation* Transformer();
    bool mSpawnerFailed = false;  // the spawner's body is missing; reported once
};
