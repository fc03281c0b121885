/*
 * Puts the character's flying truck into the scene and watches for its loss. The level start and
 * the take-off from the car both set FlyerPosition and activePalyerIndex first, because ShowFlyer
 * reads them. A successful ShowFlyer arms mFlying, and OnUpdate then polls mFlyer until the
 * reference goes empty and reports the loss once.
 */
#include "game/player/FlyControl.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "game/framework/GameManager.h"
#include "game/player/Entries.h"

namespace {
const bool kRegistered = engine::Registry::Component<FlyControl>("FlyControl")
                             .Field("activePalyerIndex", &FlyControl::activePalyerIndex)
                             .Field("Tarvo_CanvasGrup", &FlyControl::Tarvo_CanvasGrup)
                             .Field("Orvan_CanvasGrup", &FlyControl::Orvan_CanvasGrup)
                             .Field("Tarvo_Camera", &FlyControl::Tarvo_Camera)
                             .Field("FlyingControl", &FlyControl::FlyingControl)
                             .Field("monsterTrucks", &FlyControl::monsterTrucks)
                             .Field("FlyerPlayers", &FlyControl::FlyerPlayers)
                             .Field("FlayerCameras", &FlyControl::FlayerCameras)
                             .Field("playerPositions", &FlyControl::playerPositions)
                             .Field("FlyerPosition", &FlyControl::FlyerPosition)
                             .Operation("StartWithVehicleFly", &FlyControl::StartWithVehicleFly)
                             .Operation("FlyMosterTruck", &FlyControl::FlyMosterTruck)
                             .Operation("GameLose", &FlyControl::GameLose)
                             .Operation("DeActivePlayer", &FlyControl::DeActivePlayer);
}  // namespace

void FlyControl::OnStart() {
    activePalyerIndex = player::ActivePlayerNo();
}

bool FlyControl::ShowFlyer(const engine::Quat& rotation) {
    engine::SceneObject* flyer =
        player::Entry(*this, FlyerPlayers, "FlyerPlayers", activePalyerIndex);
    if (!flyer) return false;
    flyer->SetActive(true);
    engine::SceneObject* camera =
        player::Entry(*this, FlayerCameras, "FlayerCameras", activePalyerIndex);
    if (!camera) return false;
    camera->SetActive(true);
    flyer->SetPositionAndRotation(FlyerPosition, rotation);
    // Reached only with both truck and camera found, so OnUpdate starts to watch a truck only
    // after it has been placed.
    mFlyer = flyer;
    mFlying = true;
    return true;
}

void FlyControl::StartWithVehicleFly() {
    player::SetActive(FlyingControl, true);
    const std::int32_t level = Orvan::GameManager::Instance().CurrentLevel;
    engine::Log::Info("Current Level Input is " + std::to_string(level));
    // Levels count from 1 and the array from 0: level 3 takes entry 2, while level 0 gives -1,
    // which Entry logs and answers with null.
    engine::SceneObject* start =
        player::Entry(*this, playerPositions, "playerPositions", std::int64_t{level} - 1);
    if (!start) return;
    FlyerPosition = start->Position();
    activePalyerIndex = player::ActivePlayerNo();
    ShowFlyer(start->Rotation());
}

void FlyControl::FlyMosterTruck() {
    player::Hide(Tarvo_CanvasGrup);
    player::SetActive(Tarvo_Camera, false);
    activePalyerIndex = player::ActivePlayerNo();
    engine::SceneObject* car =
        player::Entry(*this, monsterTrucks, "monsterTrucks", activePalyerIndex);
    if (!car) return;
    car->SetActive(false);
    // The car is already inactive here but still supplies the placement: a car at (10, 3, 5) puts
    // the truck at (10, 53, 5).
    FlyerPosition = car->Position() + engine::Vec3(0, kLiftHeight, 0);
    ShowFlyer(car->Rotation());
}

void FlyControl::OnUpdate() {
    // An empty mFlyer alone could also mean that no truck was ever put up; mFlying tells the two
    // cases apart.
    if (!mFlying || mFlyer.Get()) return;
    // Cleared before the report, so the loss is handled once and not in each later frame.
    mFlying = false;
    if (Orvan::GameManager::Instance().GameStatus != "Loose") GameLose();
}

void FlyControl::GameLose() {
    player::Show(Orvan_CanvasGrup);
    Orvan::GameManager::Instance().GameLoose(0);
}
