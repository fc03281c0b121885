#include "game/player/TransformManager.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"

namespace {
const bool kRegistered =
    engine::Registry::Component<TransformManager>("TransformManager")
        .Field("isStartWithVehicle", &TransformManager::isStartWithVehicle)
        .Field("isStartWithVehicleFly", &TransformManager::isStartWithVehicleFly)
        .Field("isCurrentPlayerIsRobot", &TransformManager::isCurrentPlayerIsRobot);
}  // namespace

void TransformManager::OnStart() {
    // The flying start keeps the form as configured; the car and robot starts set it.
    if (isStartWithVehicleFly) return;
    if (isStartWithVehicle) {
        isCurrentPlayerIsRobot = false;
        return;
    }
    isCurrentPlayerIsRobot = true;
    engine::Log::Info("Done Robot Active");
}
