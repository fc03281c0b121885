#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/PanelGroup.h"

class Orvan_GameController;

/// The form whose controls are on screen.
enum class HudForm { None, Robot, Truck, Flying };

/// Keeps the on-screen controls those of the body the player is in: the robot's, the truck's or
/// the flying truck's, and none while a change of form plays (no body is out) or once the level
/// has ended. Several scripts switch the control sets as they go; this one looks at what is
/// actually out after all of them, each frame, so what a finger can reach always fits the body.
class HudControls : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> Robots;  ///< each character's robot body
    std::vector<engine::Ref<engine::SceneObject>> Trucks;  ///< each character's truck body
    std::vector<engine::Ref<engine::SceneObject>> FlyingTrucks;  ///< each flying truck
    engine::Ref<engine::PanelGroup> RobotControls;
    engine::Ref<engine::PanelGroup> TruckControls;
    engine::Ref<engine::SceneObject> FlightControls;

    void OnStart() override;
    void OnLateUpdate() override;
    /// The form out now, by the bodies that are active.
    HudForm Form() const;
    /// The form whose controls were last put on screen: what the player was in at the end of
    /// the last frame (the flying truck, on the frame it is lost).
    HudForm Shown() const { return mShown; }

private:
    HudForm mShown = HudForm::None;
    engine::Ref<Orvan_GameController> mController;
};
