/*
 * Brings the player into the level and flips between robot and car afterwards. OnStart reads the
 * character index first, because the lookups in vehicles and robots depend on it, then follows one
 * of three branches: flying, car or robot. CurrentLevelsObjects runs last, so its per-level button
 * settings win over those a branch has just made. SetPlayerInitailPosition records the placed body
 * in activePlayer, which DeactiveAfterDelay later offers to the main camera as a target.
 * DoTransform changes state and isCurrentPlayerIsRobot together and leaves the visible change to
 * Transformation.
 */
#include "game/player/TransformManager.h"

#include <string>

#include "engine/cameras/FollowCamera.h"
#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "game/framework/GameManager.h"
#include "game/player/Entries.h"
#include "game/player/FlyControl.h"
#include "game/player/ShootManager.h"
#include "game/player/Transformation.h"

namespace {
using C = TransformManager;
// Runs while the program's globals are initialised. The enum comes first in the && chain, so the
// component is registered only if that succeeded. The operation names are plain strings:
// Invoke("DeactiveAfterDelay") further down uses the same spelling, so rename both together.
const bool kRegistered = engine::Registry::Enum<currentTransformationState>(
                             {{"Robot", currentTransformationState::Robot},
                              {"Vehicle", currentTransformationState::Vehicle}}) &&
                         engine::Registry::Component<C>("TransformManager")
                             .Field("TarvoCanvas", &C::TarvoCanvas)
                             .Field("RobotCanvas", &C::RobotCanvas)
                             .Field("KestoPanelGroup", &C::KestoPanelGroup)
                             .Field("TarvoCamera", &C::TarvoCamera)
                             .Field("RobotCamera", &C::RobotCamera)
                             .Field("VornSpawner", &C::VornSpawner)
                             .Field("vehicles", &C::vehicles)
                             .Field("robots", &C::robots)
                             .Field("transformation", &C::transformation)
                             .Field("activePalyerIndex", &C::activePalyerIndex)
                             .Field("isStartWithVehicle", &C::isStartWithVehicle)
                             .Field("isStartWithVehicleFly", &C::isStartWithVehicleFly)
                             .Field("playerPositions", &C::playerPositions)
                             .Field("activePlayer", &C::activePlayer)
                             .Field("CrossHair", &C::CrossHair)
                             .Field("ToRobotButton", &C::ToRobotButton)
                             .Field("ToMonsterTruckButton", &C::ToMonsterTruckButton)
                             .Field("ToFlyButton", &C::ToFlyButton)
                             .Field("PlayerHealth", &C::PlayerHealth)
                             .Required()
                             .Field("miniMap", &C::miniMap)
                             .Required()
                             .Field("isCurrentPlayerIsRobot", &C::isCurrentPlayerIsRobot)
                             .Field("state", &C::state)
                             .Operation("DoTransform", &C::DoTransform)
                             .Operation("CurrentLevelsObjects", &C::CurrentLevelsObjects)
                             .Operation("ActiveCurrentPlayer", &C::ActiveCurrentPlayer)
                             .Operation("DeactiveAfterDelay", &C::DeactiveAfterDelay);

// Levels count from 1 and list entries from 0, so level 3 gives index 2.
std::int32_t LevelIndex() {
    return Orvan::GameManager::Instance().CurrentLevel - 1;
}
}  // namespace

void TransformManager::OnStart() {
    activePalyerIndex = player::ActivePlayerNo();
    // Tested before the car flag, so a level with both flags set starts flying.
    if (isStartWithVehicleFly) {
        FlyControl* fly = GetScene().FindComponent<FlyControl>();
        if (!fly) {
            engine::Log::Error("TransformManager on \"" + Object().Path() +
                               "\": the level starts flying but the scene has no FlyControl");
            // Leaving here also skips CurrentLevelsObjects, so the buttons and minimap stay as the
            // scene set them.
            return;
        }
        // This branch places no body: activePlayer, state and isCurrentPlayerIsRobot keep the
        // values they had before OnStart.
        fly->StartWithVehicleFly();
        player::Hide(RobotCanvas);
        player::Hide(KestoPanelGroup);
        player::SetPanelActive(TarvoCanvas, false);
        player::Hide(TarvoCanvas);
        player::SetActive(CrossHair, false);
    } else if (isStartWithVehicle) {
        state = currentTransformationState::Vehicle;
        isCurrentPlayerIsRobot = false;
        player::SetActive(TarvoCamera, true);
        engine::SceneObject* car = player::Entry(*this, vehicles, "vehicles", activePalyerIndex);
        if (!car) return;
        // The car has to be active before the launcher lookup below, which searches for an active
        // object by tag.
        car->SetActive(true);
        if (!SetPlayerInitailPosition(car, LevelIndex())) return;
        if (ShootManager* shooter = GetScene().FindComponent<ShootManager>())
            shooter->FindWeaponLauncher();
        else
            engine::Log::Error("TransformManager on \"" + Object().Path() +
                               "\": no ShootManager in the scene to arm the car");
        player::SetActive(CrossHair, false);
        // Not final: on levels 4 and 11 the call to CurrentLevelsObjects at the end switches this
        // button on again.
        player::SetActive(ToRobotButton, false);
        player::Hide(RobotCanvas);
        player::Hide(KestoPanelGroup);
        player::SetPanelActive(TarvoCanvas, true);
        player::Show(TarvoCanvas);
    } else {
        isCurrentPlayerIsRobot = true;
        engine::SceneObject* robot = player::Entry(*this, robots, "robots", activePalyerIndex);
        if (!robot) return;
        robot->SetActive(true);
        if (!SetPlayerInitailPosition(robot, LevelIndex())) return;
        player::SetActive(CrossHair, true);
        player::SetPanelActive(RobotCanvas, true);
        player::Show(RobotCanvas);
        player::SetPanelActive(TarvoCanvas, false);
        player::Hide(TarvoCanvas);
        // On most levels this lasts only kCameraOffSeconds, until DeactiveAfterDelay turns the
        // camera off; levels 7 and 8 schedule no such call.
        player::SetActive(RobotCamera, true);
        state = currentTransformationState::Robot;
        engine::Log::Info("Done Robot Active");
    }
    // Has to stay after the branches, since it overrides buttons they set. The early returns above
    // skip it.
    CurrentLevelsObjects();
}

void TransformManager::OnUpdate() {
    engine::SceneObject* spawner = VornSpawner.Get();
    // An unset spawner is a valid set-up and passes silently. Once mSpawnerFailed is set, nothing
    // here clears it, so the spawner stays put for the rest of this component's life.
    if (!spawner || mSpawnerFailed) return;
    // The start flag picks the body, not the current form: while the other form is out the
    // spawner stays where that body went.
    const auto& bodies = isStartWithVehicle ? vehicles : robots;
    engine::SceneObject* body =
        player::Entry(*this, bodies, isStartWithVehicle ? "vehicles" : "robots", activePalyerIndex);
    if (!body) {
        mSpawnerFailed = true;  // once, not every frame
        return;
    }
    spawner->SetPosition(body->Position());
}

// Returns null after logging, so a caller has to test the result before using it.
Transformation* TransformManager::Transformer() {
    Transformation* t = transformation.Get();
    if (!t)
        engine::Log::Error("TransformManager on \"" + Object().Path() +
                           "\": transformation is not set");
    return t;
}

// Both bodies are looked up before anything changes, so a missing entry in either list leaves the
// form as it was. Because state flips as soon as the change starts, a second call during the
// animation takes the opposite branch and starts the way back.
void TransformManager::DoTransform() {
    Transformation* t = Transformer();
    if (!t) return;
    if (state == currentTransformationState::Robot) {
        engine::SceneObject* car = player::Entry(*this, vehicles, "vehicles", activePalyerIndex);
        if (!car) return;
        engine::SceneObject* robot = player::Entry(*this, robots, "robots", activePalyerIndex);
        if (!robot) return;
        // The body that comes out goes first and the one that leaves second; ToRobot below follows
        // the same order.
        t->ToCar(car, robot, activePalyerIndex);
        isCurrentPlayerIsRobot = false;
        state = currentTransformationState::Vehicle;
        engine::Log::Info("ToCar is Called ");
    } else {
        engine::SceneObject* robot = player::Entry(*this, robots, "robots", activePalyerIndex);
        if (!robot) return;
        engine::SceneObject* car = player::Entry(*this, vehicles, "vehicles", activePalyerIndex);
        if (!car) return;
        t->ToRobot(robot, car, activePalyerIndex);
        state = currentTransformationState::Robot;
        isCurrentPlayerIsRobot = true;
        engine::Log::Info("ToRobot is Called ");
    }
}

// currentLevel is an index into playerPositions, already reduced by LevelIndex, not a level
// number. activePlayer is written only after the body has been placed, so a false return leaves
// the earlier one remembered.
bool TransformManager::SetPlayerInitailPosition(engine::SceneObject* Player,
                                                std::int32_t currentLevel) {
    if (!Player) return false;
    engine::SceneObject* start =
        player::Entry(*this, playerPositions, "playerPositions", currentLevel);
    if (!start) return false;
    player::PlaceAt(*Player, *start);
    activePlayer = Player;
    engine::Log::Info("Player is Getting " + Player->Name());
    return true;
}

// Levels outside 1 to 15 change nothing. Objects a case doesn't mention keep their state: level 3,
// for example, hides the monster truck button and the minimap but leaves the robot and fly buttons
// alone.
void TransformManager::CurrentLevelsObjects() {
    switch (Orvan::GameManager::Instance().CurrentLevel) {
        case 1:
        case 2:
        case 6:
        case 10:
        case 12:
        case 13:
        case 14:
        case 15:
            Invoke("DeactiveAfterDelay", kCameraOffSeconds);
            player::SetActive(ToRobotButton, false);
            player::SetActive(ToFlyButton, false);
            break;
        case 3:
        case 9:
            Invoke("DeactiveAfterDelay", kCameraOffSeconds);
            player::SetActive(ToMonsterTruckButton, false);
            player::SetActive(miniMap, false);
            break;
        case 4:
        case 11:
            Invoke("DeactiveAfterDelay", kCameraOffSeconds);
            // For a car start this undoes the hiding in OnStart, so the player can change to the
            // robot on these levels.
            player::SetActive(ToRobotButton, true);
            player::SetActive(ToFlyButton, false);
            break;
        case 5:
            Invoke("DeactiveAfterDelay", kCameraOffSeconds);
            player::SetActive(ToRobotButton, false);
            player::SetActive(ToFlyButton, false);
            player::SetActive(ToMonsterTruckButton, false);
            player::SetActive(miniMap, false);
            break;
        case 7:
        case 8:
            // No Invoke here, so a robot camera that OnStart switched on stays on.
            player::SetActive(ToFlyButton, false);
            break;
        default:
            break;
    }
}

void TransformManager::ActiveCurrentPlayer() {
    player::SetActive(activePlayer, true);
}

void TransformManager::DeactiveAfterDelay() {
    player::SetActive(RobotCamera, false);
    // The view falls to the main camera; where it follows no body it would stay wherever the
    // scene put it, far from this level's start.
    engine::Camera* main = engine::Camera::Main();
    // Without a main camera, or with one that has no FollowCamera, only the robot camera is
    // switched off.
    engine::FollowCamera* follow =
        main ? main->Object().GetComponent<engine::FollowCamera>() : nullptr;
    if (!follow) return;
    const engine::SceneObject* target = engine::FollowCamera::Target().Get();
    // The target is shared by all follow cameras, so a live one set elsewhere is kept. It is
    // replaced only when missing or inactive, which includes a body whose parent is switched off.
    if (!target || !target->ActiveInHierarchy()) {
        if (engine::SceneObject* body = activePlayer.Get())
            engine::FollowCamera::SetTarget(engine::Ref<engine::SceneObject>(*body));
    }
    // Runs for a kept target as well as a new one, so the view is at the body as soon as the robot
    // camera goes.
    follow->SnapToTarget();
}
