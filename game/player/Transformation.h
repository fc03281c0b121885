#pragma once

#include <cstdint>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/PanelGroup.h"

class ShootManager;

/// Plays the change between a character's robot and car bodies: the character's rig is shown
/// where the old body stood, filmed by the action camera, and after kChangeSeconds of game time
/// the new body comes out at the same place with its camera and panels. One in the gameplay
/// scene; TransformManager starts the changes.
class Transformation : public engine::Component {
public:
    /// Rig of each character, by character index; animated through "ToCar" and "ToRobot".
    std::vector<engine::Ref<engine::SceneObject>> TransformAnimation;
    engine::Ref<engine::PanelGroup> RobotCanvas;  ///< robot panel
    engine::Ref<engine::PanelGroup> TarvoCanvas;  ///< car panel
    engine::Ref<engine::PanelGroup> Kesto;  ///< touch panel
    engine::Ref<engine::SceneObject> MainCamera;  ///< the robot's camera
    engine::Ref<engine::SceneObject> ActionCam;  ///< films the change
    engine::Ref<engine::SceneObject> VehicleCam;  ///< the car camera
    /// Robot body of the change in progress; at start, the object tagged "Player".
    engine::Ref<engine::SceneObject> Robot;
    engine::Ref<engine::SceneObject> Vehicle;  ///< car body of the change in progress
    engine::Ref<engine::Animator> anim;  ///< the state machine of the rig in use
    std::int32_t palyerIndex = 0;  ///< character index of the change in progress
    /// Finds the car's weapon once the car is out; at start, the scene's ShootManager.
    engine::Ref<ShootManager> shootManager;

    /// Game seconds between the old body going and the new one coming.
    static constexpr float kChangeSeconds = 2.5f;

    void OnStart() override;

    /// Starts the change from `robot` to `vehicle` of character `activePlayerIndex`.
    void ToCar(engine::SceneObject* vehicle, engine::SceneObject* robot,
               std::int32_t activePlayerIndex);
    /// Starts the change from `vehicle` back to `robot`.
    void ToRobot(engine::SceneObject* robot, engine::SceneObject* vehicle,
                 std::int32_t activePlayerIndex);

private:
    /// Shows the character's rig and the action camera at `from`; false, with an error line,
    /// when the character has no rig.
    bool ShowRig(const engine::SceneObject& from);
    engine::Routine ToCarTranformation();
    engine::Routine ToRobotTranformation();

    /// The change under way; a new change stops it, so only one body ever comes out.
    engine::RoutineId mChange = 0;
};
