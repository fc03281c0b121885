#pragma once

#include "engine/core/Component.h"
#include "game/framework/TransformationFlags.h"

/// The transformation controller, as far as the level start needs it: the two start flags the
/// gameplay controller copies from the level record, and whether the robot form is current.
/// Its first-frame set-up runs after the gameplay controller's, so the flags are set by then
/// (see the start-order table in game/framework/StartOrder.cpp).
class TransformManager : public engine::Component, public TransformationFlags {
public:
    bool isStartWithVehicle = false;  ///< the level starts in the car
    bool isStartWithVehicleFly = false;  ///< the level starts with the flying truck
    bool isCurrentPlayerIsRobot = false;  ///< true while the robot form is current

    void OnStart() override;

    // What the gameplay controller sets and reads.
    void SetStartFlags(bool startWithVehicle, bool startWithVehicleFly) override {
        isStartWithVehicle = startWithVehicle;
        isStartWithVehicleFly = startWithVehicleFly;
    }
    bool IsRobotCurrent() const override { return isCurrentPlayerIsRobot; }
};
