/*
 * Drives the player's changes between robot, car and flying truck through real engine frames and
 * checks what is active, where the bodies stand and what the log says. The fixture builds a small
 * scene by hand and wires the four manager components to the same bodies, cameras and panels, so a
 * change begun in one is visible through the others. Begin comes after a test's inputs are set,
 * since the first frame picks the start body; later steps stop just before and just after a timer
 * is due. Level, stored character, time scale and camera target live outside the scene.
 */
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cameras/FollowCamera.h"
#include "engine/core/Camera.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/data/PersistentStore.h"
#include "engine/data/SceneSerializer.h"
#include "engine/ui/PanelGroup.h"
#include "engine/weapons/DamagePackage.h"
#include "engine/weapons/WeaponLauncher.h"
#include "game/player/FlyControl.h"
#include "game/player/HealthManager.h"
#include "game/player/PlayerSpawnManager.h"
#include "game/player/ShootManager.h"
#include "game/player/TransformManager.h"
#include "game/player/Transformation.h"
#include "tests/game/player/PlayerTestSupport.h"

using engine::LogLevel;
using engine::PanelGroup;
using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
using Texts = std::vector<std::string>;

namespace {

// The fixture's lists are filled from these two counts, and the expected error texts repeat them
// as "3 entries" and "15 entries". The six wing fields of ShootManager also need three characters
// with two wings each.
constexpr int kCharacters = 3;
constexpr int kLevels = 15;

// Takes a zero-based index, one less than the level number: level 2 is index 1 and starts at (10,
// 1, -5). The positions differ from level to level, so a wrong index shows up as a wrong place.
Vec3 StartPosition(int levelIndex) {
    return Vec3(10.0f * static_cast<float>(levelIndex), 1, -5.0f * static_cast<float>(levelIndex));
}
// The + 1 keeps the first level's yaw at 20 instead of 0, so a body whose rotation was never set
// cannot pass for a placed one.
Quat StartRotation(int levelIndex) {
    return engine::Euler(Vec3(0, 20.0f * static_cast<float>(levelIndex + 1), 0));
}

bool Near(const Vec3& a, const Vec3& b) {
    return glm::length(a - b) < 1e-4f;
}
// A quaternion and its negative describe the same rotation, hence the absolute value. For unit
// quaternions the dot product is the cosine of half the angle between them, so the limit lets
// through about half a degree.
bool Near(const Quat& a, const Quat& b) {
    return std::abs(glm::dot(a, b)) > 1 - 1e-5f;
}

/// The player's set of bodies, rigs, cameras and panels as the gameplay scene has them: every
/// body, rig and camera inactive, one placement per level.
class PlayerForms : public playertest::PlayerSceneTest {
protected:
    void SetUp() override {
        PlayerSceneTest::SetUp();
        // The stored character outlives the engine, so a number saved by an earlier test would
        // otherwise choose the start body here.
        engine::PersistentStore::DeleteKey("ActivePlayerNo");
        // Some tests call TearDown and SetUp again on the same fixture object. Without clearing,
        // the lists would still begin with pointers into the destroyed scene, and index 0 would no
        // longer be character 0 of the new one.
        for (auto* list : {&robots, &cars, &rigs, &flyers, &flyerCameras, &wings}) list->clear();
        launchers.clear();
        mLog.Clear();
        SceneObject& canvas = Scene().CreateObject("Canvas");
        robotPanel = &Panel(canvas, "RobotPanel");
        carPanel = &Panel(canvas, "CarPanel");
        touchPanel = &Panel(canvas, "TouchPanel");
        mainPanel = &Panel(canvas, "Orvan");
        toRobot = &Scene().CreateObject("ToRobotButton", &canvas);
        toTruck = &Scene().CreateObject("ToMonsterTruckButton", &canvas);
        toFly = &Scene().CreateObject("ToFlyButton", &canvas);
        miniMap = &Scene().CreateObject("MiniMap", &canvas);
        crossHair = &Scene().CreateObject("CrossHair", &canvas);
        flyingControl = &Scene().CreateObject("FlyingControl", &canvas);
        flyingControl->SetTag("FlyingControl");
        flyingControl->SetActive(false);
        flyingPanel = Inactive("FlyingPanel");
        robotCamera = Inactive("RobotCamera");
        carCamera = Inactive("CarCamera");
        actionCam = Inactive("ActionCam");
        spawner = &Scene().CreateObject("Spawner");

        // The parent is part of the object paths, and the configuration errors quote them, as in
        // "Managers/TransformManager".
        SceneObject& managers = Scene().CreateObject("Managers");
        SceneObject& tmObject = Scene().CreateObject("TransformManager", &managers);
        tm = &tmObject.AddComponent<TransformManager>();
        change = &Scene().CreateObject("Transformation", &managers).AddComponent<Transformation>();
        shooter = &Scene().CreateObject("ShootManager", &managers).AddComponent<ShootManager>();
        fly = &Scene().CreateObject("FlyControl", &managers).AddComponent<FlyControl>();

        // TransformManager and FlyControl share the same start objects, so a ground start and a
        // flying start on one level are measured against the same placement.
        for (int i = 0; i < kLevels; ++i) {
            SceneObject& start = Scene().CreateObject("Start" + std::to_string(i + 1));
            start.SetPositionAndRotation(StartPosition(i), StartRotation(i));
            tm->playerPositions.emplace_back(&start);
            fly->playerPositions.emplace_back(&start);
        }
        for (int c = 0; c < kCharacters; ++c) {
            const std::string n = std::to_string(c);
            robots.push_back(Inactive("Robot" + n));
            robots.back()->SetTag("Player");
            cars.push_back(Inactive("Car" + n));
            rigs.push_back(Inactive("Rig" + n));
            flyers.push_back(Inactive("Flyer" + n));
            flyerCameras.push_back(Inactive("FlyerCamera" + n));
            // Two entries per character, left before right: character c owns wings[2c] and
            // wings[2c + 1], so character 2 has 4 and 5. The ShootManager fields below are filled
            // in that order.
            wings.push_back(Inactive("WingLeft" + n));
            wings.push_back(Inactive("WingRight" + n));
            // The launcher is a child of the car, so it is inactive in the hierarchy as long as
            // the car is. That lets the tag search find the launcher of the car that is out and
            // not those of hidden cars.
            SceneObject& gun = Scene().CreateObject("Launcher" + n, cars.back());
            gun.SetTag("WeaponLauncher");
            launchers.push_back(&gun.AddComponent<engine::WeaponLauncher>());
            tm->robots.emplace_back(robots.back());
            tm->vehicles.emplace_back(cars.back());
            change->TransformAnimation.emplace_back(rigs.back());
            // The cars are listed with both managers, so the truck that FlyControl takes away at
            // take-off is the very body TransformManager brought out.
            fly->monsterTrucks.emplace_back(cars.back());
            fly->FlyerPlayers.emplace_back(flyers.back());
            fly->FlayerCameras.emplace_back(flyerCameras.back());
        }
        tm->TarvoCanvas = carPanel;
        tm->RobotCanvas = robotPanel;
        tm->KestoPanelGroup = touchPanel;
        tm->TarvoCamera = carCamera;
        tm->RobotCamera = robotCamera;
        tm->VornSpawner = spawner;
        tm->transformation = change;
        tm->CrossHair = crossHair;
        tm->ToRobotButton = toRobot;
        tm->ToMonsterTruckButton = toTruck;
        tm->ToFlyButton = toFly;
        tm->miniMap = miniMap;
        // Transformation gets the same panels and cameras as TransformManager: one sets them for
        // the start, the other switches them when a change begins and ends.
        change->RobotCanvas = robotPanel;
        change->TarvoCanvas = carPanel;
        change->Kesto = touchPanel;
        change->MainCamera = robotCamera;
        change->ActionCam = actionCam;
        change->VehicleCam = carCamera;
        shooter->FirstLeft = wings[0];
        shooter->FirstRight = wings[1];
        shooter->SecondLeft = wings[2];
        shooter->SecondRight = wings[3];
        shooter->ThirdLeft = wings[4];
        shooter->ThirdRight = wings[5];
        shooter->FlyingPanel = flyingPanel;
        fly->Tarvo_CanvasGrup = carPanel;
        fly->Orvan_CanvasGrup = mainPanel;
        fly->Tarvo_Camera = carCamera;
        fly->FlyingControl = flyingControl;
    }

    PanelGroup& Panel(SceneObject& parent, const std::string& name) {
        return Scene().CreateObject(name, &parent).AddComponent<PanelGroup>();
    }
    // The scene owns the object; the returned pointer is good until the engine is reset or the
    // object is destroyed.
    SceneObject* Inactive(const std::string& name) {
        SceneObject& o = Scene().CreateObject(name);
        o.SetActive(false);
        return &o;
    }
    /// Runs the first frame of level `level` with character `character` (-1: none stored),
    /// keeping the set-up's log.
    void Begin(int level, int character = -1, bool car = false, bool flying = false) {
        // Level, character and flags must be in place before the step, because the set-ups that
        // choose and place the start body run in that first frame. With -1 the key stays deleted,
        // which is the case of a new player.
        Orvan::GameManager::Instance().CurrentLevel = level;
        if (character >= 0) engine::PersistentStore::SetInt("ActivePlayerNo", character);
        tm->SetStartFlags(car, flying);
        mEngine->Step(playertest::kFrame);
    }
    /// Info lines of the player's components (the controller's own lines left out).
    Texts PlayerLines() const {
        Texts out;
        for (const std::string& line : Lines(LogLevel::Info))
            if (line != "Time is ZERO" && line.find(" --> ") == std::string::npos)
                out.push_back(line);
        return out;
    }
    // Shown and Hidden each demand all three settings, so they are not opposites: a panel that is
    // transparent but still takes input satisfies neither. Neither looks at whether the panel's
    // object is active, which the tests check separately.
    static bool Shown(const PanelGroup& g) {
        return g.alpha == 1 && g.interactable && g.blocksRaycasts;
    }
    static bool Hidden(const PanelGroup& g) {
        return g.alpha == 0 && !g.interactable && !g.blocksRaycasts;
    }
    /// Moves a body off its start, as driving or walking would.
    static void Move(SceneObject& body, const Vec3& p, float yaw) {
        body.SetPositionAndRotation(p, engine::Euler(Vec3(0, yaw, 0)));
    }

    // Borrowed pointers into the current scene, assigned again by each SetUp.
    PanelGroup* robotPanel = nullptr;
    PanelGroup* carPanel = nullptr;
    PanelGroup* touchPanel = nullptr;
    PanelGroup* mainPanel = nullptr;
    SceneObject* toRobot = nullptr;
    SceneObject* toTruck = nullptr;
    SceneObject* toFly = nullptr;
    SceneObject* miniMap = nullptr;
    SceneObject* crossHair = nullptr;
    SceneObject* flyingControl = nullptr;
    SceneObject* flyingPanel = nullptr;
    SceneObject* robotCamera = nullptr;
    SceneObject* carCamera = nullptr;
    SceneObject* actionCam = nullptr;
    SceneObject* spawner = nullptr;
    TransformManager* tm = nullptr;
    Transformation* change = nullptr;
    ShootManager* shooter = nullptr;
    FlyControl* fly = nullptr;
    // Indexed by character, apart from wings, which holds two entries for each.
    std::vector<SceneObject*> robots, cars, rigs, flyers, flyerCameras, wings;
    std::vector<engine::WeaponLauncher*> launchers;
};

TEST_F(PlayerForms, RobotStartWithoutAStoredCharacterUsesCharacterZero) {
    Begin(2);
    EXPECT_EQ(PlayerLines(), (Texts{"Player is Getting Robot0", "Done Robot Active"}));
    EXPECT_TRUE(robots[0]->ActiveSelf());
    EXPECT_FALSE(robots[1]->ActiveSelf());
    // Level 2 uses index 1 of the placements.
    EXPECT_TRUE(Near(robots[0]->Position(), StartPosition(1)));
    EXPECT_TRUE(Near(robots[0]->Rotation(), StartRotation(1)));
    EXPECT_EQ(tm->activePlayer.Get(), robots[0]);
    EXPECT_EQ(tm->state, currentTransformationState::Robot);
    EXPECT_TRUE(tm->isCurrentPlayerIsRobot);
    EXPECT_TRUE(robotCamera->ActiveSelf());
    EXPECT_TRUE(crossHair->ActiveSelf());
    EXPECT_TRUE(Shown(*robotPanel));
    EXPECT_FALSE(carPanel->Object().ActiveSelf());
    EXPECT_TRUE(Hidden(*carPanel));
    // The spawner follows the robot, the start body.
    robots[0]->SetPosition(Vec3(3, 0, 4));
    Frames(1);
    EXPECT_TRUE(Near(spawner->Position(), Vec3(3, 0, 4)));
}

// Per level: whether the robot camera goes off 0.1 s in, and what happens to the robot, fly and
// truck buttons and the minimap: 1 on, 0 off, -1 unchanged.
struct LevelRow {
    int level;
    bool cameraOff;
    // Values below zero mean that the object must keep whatever state it had before the call.
    int toRobot, toFly, toTruck, miniMap;
};

// Calls the level table directly for each row instead of starting a new scene, so the state left
// by one round has to be reset before the next. The rows for 16 and 0 lie outside the 15 levels
// and expect no change at all.
TEST_F(PlayerForms, LevelTableOfButtonsMinimapAndCamera) {
    const LevelRow rows[] = {
        {1, true, 0, 0, -1, -1},     {2, true, 0, 0, -1, -1},    {3, true, -1, -1, 0, 0},
        {4, true, 1, 0, -1, -1},     {5, true, 0, 0, 0, 0},      {6, true, 0, 0, -1, -1},
        {7, false, -1, 0, -1, -1},   {8, false, -1, 0, -1, -1},  {9, true, -1, -1, 0, 0},
        {10, true, 0, 0, -1, -1},    {11, true, 1, 0, -1, -1},   {12, true, 0, 0, -1, -1},
        {13, true, 0, 0, -1, -1},    {14, true, 0, 0, -1, -1},   {15, true, 0, 0, -1, -1},
        {16, false, -1, -1, -1, -1}, {0, false, -1, -1, -1, -1},
    };
    Begin(1);
    SceneObject* const objects[] = {toRobot, toFly, toTruck, miniMap};
    for (const LevelRow& row : rows) {
        SCOPED_TRACE("level " + std::to_string(row.level));
        Orvan::GameManager::Instance().CurrentLevel = row.level;
        const int expected[] = {row.toRobot, row.toFly, row.toTruck, row.miniMap};
        // Both starting states are needed to tell "unchanged" from a fixed result: an object
        // expected at -1 must end on after starting on, and off after starting off, while 0 and 1
        // must give the same end from either.
        for (bool before : {true, false}) {
            for (SceneObject* o : objects) o->SetActive(before);
            robotCamera->SetActive(true);
            // Begin(1) has already started the camera's 0.1 s timer. Left pending, it could switch
            // the camera off early or in a row that expects it to stay on.
            tm->CancelInvoke();
            tm->CurrentLevelsObjects();
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(objects[k]->ActiveSelf(), expected[k] < 0 ? before : expected[k] == 1)
                    << objects[k]->Name() << " from " << before;
            // The checks fall at 0.05 s and 0.15 s, on either side of the 0.1 s delay.
            Step(0.05);
            EXPECT_TRUE(robotCamera->ActiveSelf());
            Step(0.1);
            EXPECT_EQ(robotCamera->ActiveSelf(), !row.cameraOff);
        }
    }
}

// Where the level camera goes off, the main camera is the view: it follows the start body from
// behind at once, wherever the level lies.
TEST_F(PlayerForms, TheMainCameraTakesOverBehindTheBodyWhenTheLevelCameraGoesOff) {
    // Built before Begin, so the camera is already in the scene when the start body is chosen and
    // the level camera's timer starts.
    SceneObject& main = Scene().CreateObject("Main Camera");
    main.SetTag("MainCamera");
    main.AddComponent<engine::Camera>();
    auto& follow = main.AddComponent<engine::FollowCamera>();
    follow.distance = 8;
    follow.height = 4;
    // The target is static and may still be set from elsewhere; it has to be empty here, because a
    // target that is already set is kept.
    engine::FollowCamera::SetTarget({});
    Begin(2);
    Step(0.05);
    EXPECT_TRUE(robotCamera->ActiveSelf());
    Step(0.1);
    EXPECT_FALSE(robotCamera->ActiveSelf());
    EXPECT_EQ(engine::FollowCamera::Target().Get(), robots[0]);
    // Eight units back along the body's own forward direction and four up. Level 2 starts at
    // height 1, so the camera must sit at height 5. The tight tolerance of Near rules out a camera
    // still gliding towards its place.
    const Vec3 behind = robots[0]->Position() - robots[0]->Forward() * 8.0f + Vec3(0, 4, 0);
    EXPECT_TRUE(Near(main.Position(), behind)) << main.Position().x << " " << main.Position().z;

    // A target some other part of the game chose (the robot's own camera mount) is kept.
    SceneObject& mount = Scene().CreateObject("Mount");
    engine::FollowCamera::SetTarget(mount);
    // Called directly instead of through the timer, so the switch-off runs a second time with the
    // mount as target.
    tm->DeactiveAfterDelay();
    EXPECT_EQ(engine::FollowCamera::Target().Get(), &mount);
    // The mount dies with this scene while the static target lives on, so it is cleared before the
    // test ends.
    engine::FollowCamera::SetTarget({});
}

TEST_F(PlayerForms, CarStartPlacesTheCharactersCarArmsItAndShowsTheCarPanel) {
    for (int level : {4, 6}) {
        SCOPED_TRACE(level);
        // Each level needs a first frame of its own, so the whole scene is rebuilt within the
        // test.
        TearDown();
        SetUp();
        Begin(level, 1, true);
        EXPECT_EQ(PlayerLines(), Texts{"Player is Getting Car1"});
        EXPECT_TRUE(cars[1]->ActiveSelf());
        EXPECT_FALSE(robots[1]->ActiveSelf());
        // The level number is one-based and the placements are zero-based: level 4 expects index
        // 3, which is (30, 1, -15).
        EXPECT_TRUE(Near(cars[1]->Position(), StartPosition(level - 1)));
        EXPECT_TRUE(Near(cars[1]->Rotation(), StartRotation(level - 1)));
        EXPECT_EQ(tm->state, currentTransformationState::Vehicle);
        EXPECT_FALSE(tm->isCurrentPlayerIsRobot);
        EXPECT_TRUE(carCamera->ActiveSelf());
        // Launcher 1 hangs under car 1, so this also shows that the car was active by the time the
        // launcher was looked up.
        EXPECT_EQ(shooter->weaponLauncher.Get(), launchers[1]);
        EXPECT_FALSE(crossHair->ActiveSelf());
        // Level 4's table brings the robot button back; level 6 keeps it off.
        EXPECT_EQ(toRobot->ActiveSelf(), level == 4);
        EXPECT_TRUE(Hidden(*robotPanel));
        EXPECT_TRUE(Hidden(*touchPanel));
        EXPECT_TRUE(carPanel->Object().ActiveSelf());
        EXPECT_TRUE(Shown(*carPanel));
        cars[1]->SetPosition(Vec3(7, 0, 7));
        Frames(1);
        EXPECT_TRUE(Near(spawner->Position(), Vec3(7, 0, 7)));
    }
}

TEST_F(PlayerForms, ToCarBringsTheCarOutAtTheRobotsLastPlacementAfterTheChange) {
    Begin(2, 2);
    // Moved away from the level start, so that a car brought out at the start position instead of
    // at the robot would fail the checks below.
    Move(*robots[2], Vec3(40, 2, 30), 75);
    mLog.Clear();
    // DoTransform picks the direction from the current form: from a robot it goes to the car, and
    // from a car to the robot. State and flag switch at once, well before the new body appears.
    tm->DoTransform();
    EXPECT_EQ(PlayerLines(), Texts{"ToCar is Called "});
    EXPECT_EQ(tm->state, currentTransformationState::Vehicle);
    EXPECT_FALSE(tm->isCurrentPlayerIsRobot);
    // At once: the robot and its camera go, the rig and the action camera stand in its place.
    EXPECT_FALSE(robots[2]->ActiveSelf());
    EXPECT_FALSE(robotCamera->ActiveSelf());
    EXPECT_TRUE(rigs[2]->ActiveSelf());
    EXPECT_TRUE(actionCam->ActiveSelf());
    EXPECT_TRUE(Near(rigs[2]->Position(), Vec3(40, 2, 30)));
    EXPECT_TRUE(Near(actionCam->Rotation(), engine::Euler(Vec3(0, 75, 0))));
    EXPECT_FALSE(cars[2]->ActiveSelf());

    // A pause holds the change at its midpoint.
    Step(1.25);
    // With the scale at 0, the 10 s step adds no game time, so the change stays at 1.25 s of its
    // 2.5 s. The scale is global and is put back to 1 before going on.
    engine::Time::SetScale(0);
    Step(10);
    EXPECT_FALSE(cars[2]->ActiveSelf());
    EXPECT_TRUE(rigs[2]->ActiveSelf());
    engine::Time::SetScale(1);
    // 1.25 + 1.2 = 2.45 s, just short of the 2.5 s change; the next 0.1 s carries it past the end.
    Step(1.2);
    EXPECT_FALSE(cars[2]->ActiveSelf());
    Step(0.1);
    EXPECT_TRUE(cars[2]->ActiveSelf());
    EXPECT_TRUE(Near(cars[2]->Position(), Vec3(40, 2, 30)));
    EXPECT_TRUE(Near(cars[2]->Rotation(), engine::Euler(Vec3(0, 75, 0))));
    EXPECT_FALSE(rigs[2]->ActiveSelf());
    EXPECT_FALSE(actionCam->ActiveSelf());
    EXPECT_TRUE(carCamera->ActiveSelf());
    EXPECT_TRUE(Hidden(*robotPanel));
    EXPECT_TRUE(Hidden(*touchPanel));
    EXPECT_TRUE(Shown(*carPanel));
    EXPECT_EQ(shooter->weaponLauncher.Get(), launchers[2]);
    EXPECT_TRUE(Lines(LogLevel::Error).empty());
}

// The reverse of the change to a car, with the same 2.5 s: nothing is out at 2.45 s and the robot
// is there at 2.55 s. Unlike the car, the robot also brings the touch panel back, and the car
// panel's object is switched off as well as hidden.
TEST_F(PlayerForms, ToRobotBringsTheRobotOutAtTheCarsLastPlacement) {
    Begin(6, 0, true);
    Move(*cars[0], Vec3(-20, 0, 12), -30);
    mLog.Clear();
    tm->DoTransform();
    EXPECT_EQ(PlayerLines(), Texts{"ToRobot is Called "});
    EXPECT_EQ(tm->state, currentTransformationState::Robot);
    EXPECT_TRUE(tm->isCurrentPlayerIsRobot);
    EXPECT_FALSE(cars[0]->ActiveSelf());
    EXPECT_FALSE(carCamera->ActiveSelf());
    EXPECT_TRUE(rigs[0]->ActiveSelf());
    Step(2.45);
    EXPECT_FALSE(robots[0]->ActiveSelf());
    Step(0.1);
    EXPECT_TRUE(robots[0]->ActiveSelf());
    EXPECT_TRUE(Near(robots[0]->Position(), Vec3(-20, 0, 12)));
    EXPECT_TRUE(Near(robots[0]->Rotation(), engine::Euler(Vec3(0, -30, 0))));
    EXPECT_TRUE(robotCamera->ActiveSelf());
    EXPECT_FALSE(rigs[0]->ActiveSelf());
    EXPECT_FALSE(actionCam->ActiveSelf());
    EXPECT_TRUE(Shown(*robotPanel));
    EXPECT_TRUE(Shown(*touchPanel));
    EXPECT_FALSE(carPanel->Object().ActiveSelf());
    EXPECT_TRUE(Hidden(*carPanel));
    // The spawner stays with the car, the start body, now parked where it went.
    robots[0]->SetPosition(Vec3(0, 0, 0));
    // The robot is moved away first, so the spawner can match the car's place only by still
    // following the car.
    Frames(1);
    EXPECT_TRUE(Near(spawner->Position(), Vec3(-20, 0, 12)));
}

// The first change would end at 2.5 s. The second starts at 1 s and ends at 3.5 s, so the check at
// 2.55 s must find neither body and the one at 3.55 s the robot alone. If the first routine were
// left running, the car would come out in between.
TEST_F(PlayerForms, ASecondTransformDuringAChangeEndsTheFirstSoOnlyOneBodyComesOut) {
    Begin(2);
    const Vec3 stood = robots[0]->Position();
    mLog.Clear();
    tm->DoTransform();
    Step(1);
    tm->DoTransform();
    EXPECT_EQ(PlayerLines(), (Texts{"ToCar is Called ", "ToRobot is Called "}));
    EXPECT_EQ(tm->state, currentTransformationState::Robot);
    EXPECT_TRUE(tm->isCurrentPlayerIsRobot);
    // The first change never brings the car out...
    Step(1.55);
    EXPECT_FALSE(cars[0]->ActiveSelf());
    EXPECT_FALSE(robots[0]->ActiveSelf());
    // ...and the second brings the robot back where it stood; the car stays away.
    Step(1);
    EXPECT_TRUE(robots[0]->ActiveSelf());
    EXPECT_FALSE(cars[0]->ActiveSelf());
    EXPECT_TRUE(Near(robots[0]->Position(), stood));
    EXPECT_TRUE(Shown(*robotPanel));
    EXPECT_TRUE(Lines(LogLevel::Error).empty());
    // A third press, after the change, goes to the car from there as usual.
    tm->DoTransform();
    // 2.6 s is past the full 2.5 s, counted from this press.
    Step(2.6);
    EXPECT_TRUE(cars[0]->ActiveSelf());
    EXPECT_FALSE(robots[0]->ActiveSelf());
    EXPECT_TRUE(Near(cars[0]->Position(), stood));
}

// Take-off runs on a 2 s timer: the wings appear at once, while the car stays until the swap
// between 1.95 s and 2.05 s. The flying truck takes the car's place and heading with 50 added to
// the height, 1 + 50 = 51.
TEST_F(PlayerForms, TakeOffWithCharacterTwoLiftsTheFlyingTruckFiftyUnitsAboveTheCar) {
    Begin(6, 2, true);
    Move(*cars[2], Vec3(15, 1, -8), 120);
    mLog.Clear();
    shooter->StartFlying();
    EXPECT_TRUE(wings[4]->ActiveSelf());
    EXPECT_TRUE(wings[5]->ActiveSelf());
    EXPECT_FALSE(wings[0]->ActiveSelf());
    EXPECT_FALSE(wings[2]->ActiveSelf());
    Step(1.95);
    EXPECT_TRUE(cars[2]->ActiveSelf());
    EXPECT_FALSE(flyers[2]->ActiveSelf());
    Step(0.1);
    EXPECT_FALSE(cars[2]->ActiveSelf());
    EXPECT_TRUE(flyers[2]->ActiveSelf());
    EXPECT_TRUE(flyerCameras[2]->ActiveSelf());
    EXPECT_TRUE(flyingPanel->ActiveSelf());
    EXPECT_TRUE(Near(flyers[2]->Position(), Vec3(15, 51, -8)));
    EXPECT_TRUE(Near(flyers[2]->Rotation(), engine::Euler(Vec3(0, 120, 0))));
    EXPECT_TRUE(Near(fly->FlyerPosition, Vec3(15, 51, -8)));
    EXPECT_FALSE(carCamera->ActiveSelf());
    // The car panel is hidden by its settings while its object stays active, unlike after a change
    // to the robot.
    EXPECT_TRUE(carPanel->Object().ActiveSelf());
    EXPECT_TRUE(Hidden(*carPanel));
    EXPECT_EQ(tm->state, currentTransformationState::Vehicle);
    EXPECT_TRUE(mLog.Entries().empty());
}

TEST_F(PlayerForms, TakeOffWithAnUnknownCharacterDoesNothing) {
    Begin(6, 0, true);
    // Set after Begin, so the start itself is normal and the bad index meets StartFlying alone.
    // Valid characters are 0 to 2.
    shooter->activePalyerIndex = 3;
    shooter->StartFlying();
    EXPECT_FALSE(shooter->IsInvoking());
    for (SceneObject* w : wings) EXPECT_FALSE(w->ActiveSelf());
    // Longer than the 2 s take-off, so a timer that had started in spite of the check would have
    // taken the car away by now.
    Step(3);
    EXPECT_TRUE(cars[0]->ActiveSelf());
}

TEST_F(PlayerForms, FlyingStartPlacesCharacterZerosFlyingTruckAtTheLevelStart) {
    Begin(7, -1, false, true);
    EXPECT_EQ(PlayerLines(), Texts{"Current Level Input is 7"});
    EXPECT_TRUE(flyingControl->ActiveSelf());
    EXPECT_TRUE(flyers[0]->ActiveSelf());
    EXPECT_TRUE(flyerCameras[0]->ActiveSelf());
    // Level 7 uses index 6, (60, 1, -30). A flying start takes the placement as it is, without the
    // 50 units that a take-off from the car adds.
    EXPECT_TRUE(Near(flyers[0]->Position(), StartPosition(6)));
    EXPECT_TRUE(Near(flyers[0]->Rotation(), StartRotation(6)));
    for (SceneObject* body : robots) EXPECT_FALSE(body->ActiveSelf());
    for (SceneObject* body : cars) EXPECT_FALSE(body->ActiveSelf());
    // The state stays at Robot in a flying start while the flag says the player is not a robot, so
    // code that must recognise this case cannot go by the state alone.
    EXPECT_EQ(tm->state, currentTransformationState::Robot);
    EXPECT_FALSE(tm->isCurrentPlayerIsRobot);
    EXPECT_TRUE(Hidden(*robotPanel));
    EXPECT_TRUE(Hidden(*touchPanel));
    EXPECT_FALSE(carPanel->Object().ActiveSelf());
    EXPECT_FALSE(crossHair->ActiveSelf());
    EXPECT_FALSE(toFly->ActiveSelf());  // level 7's table
}

TEST_F(PlayerForms, WeaponLauncherByTagThenByName) {
    Begin(2);
    // Hiding the cars also hides the launchers below them, so the search by tag comes up empty.
    for (SceneObject* car : cars) car->SetActive(false);
    mLog.Clear();
    shooter->FindWeaponLauncher();
    EXPECT_EQ(PlayerLines(), (Texts{"Weapon Launche Not Found111", "Weapon Launche Not Found222"}));
    EXPECT_EQ(shooter->weaponLauncher.Get(), nullptr);
    mLog.Clear();
    shooter->Shoot();  // nothing to fire
    EXPECT_EQ(PlayerLines(), Texts{"Shoot is called"});

    SceneObject& shotgun = Scene().CreateObject("weapon_shotgun");
    auto& fallback = shotgun.AddComponent<engine::WeaponLauncher>();
    mLog.Clear();
    shooter->FindWeaponLauncher();
    // The same two lines appear although the fallback is found, so they tell that the tag search
    // missed, not that no launcher was set.
    EXPECT_EQ(PlayerLines(), (Texts{"Weapon Launche Not Found111", "Weapon Launche Not Found222"}));
    EXPECT_EQ(shooter->weaponLauncher.Get(), &fallback);

    // An active car makes the tag search succeed. It then wins over the shotgun, which is still in
    // the scene, and nothing is logged.
    cars[1]->SetActive(true);
    mLog.Clear();
    shooter->FindWeaponLauncher();
    EXPECT_TRUE(mLog.Entries().empty());
    EXPECT_EQ(shooter->weaponLauncher.Get(), launchers[1]);
}

TEST_F(PlayerForms, GameLoseShowsTheMainPanelAndReportsTheLoss) {
    Begin(2);
    // Hidden beforehand, and the flying control switched on, so that both checks below see a real
    // change.
    mainPanel->Hide();
    flyingControl->SetActive(true);
    fly->GameLose();
    EXPECT_TRUE(Shown(*mainPanel));
    EXPECT_EQ(Orvan::GameManager::Instance().GameStatus, "Loose");
    EXPECT_FALSE(flyingControl->ActiveSelf());
}

TEST_F(PlayerForms, ADestroyedFlyingTruckLosesTheLevelOnce) {
    Begin(7, -1, false, true);
    mainPanel->Hide();
    // Half a second with the truck alive shows that the loss comes from its destruction and not
    // from the flying start.
    Step(0.5);
    EXPECT_EQ(Orvan::GameManager::Instance().GameStatus, "");
    Scene().Destroy(*flyers[0]);
    // About 30 frames pass with the truck gone. A check that reported the loss in each of them
    // would leave warnings in the log.
    Step(0.5);
    EXPECT_EQ(Orvan::GameManager::Instance().GameStatus, "Loose");
    EXPECT_TRUE(Shown(*mainPanel));
    EXPECT_TRUE(Lines(LogLevel::Warning).empty());  // reported once, not every frame
}

TEST_F(PlayerForms, AFlyingTruckDestroyedAfterTheLossReportsNothingMore) {
    Begin(7, -1, false, true);
    // The level is already lost when the truck goes, so the truck's own loss report must be held
    // back.
    Orvan::GameManager::Instance().GameLoose(0);
    mLog.Clear();
    Scene().Destroy(*flyers[0]);
    Step(0.5);
    EXPECT_TRUE(Lines(LogLevel::Warning).empty());  // no "called multiple times"
}

// The shipped flying truck: a plain hit lowers the shared health, and the weapon kit's hits
// destroy it, losing the level before its own task is counted.
TEST_F(PlayerForms, ShippedFlyingTruckLosesTheLevelBeforeItsTask) {
    SceneObject& hud = Scene().CreateObject("HealthManager");
    // Set before Begin, so the first frame starts the shared health at 1000 and the plain hit of
    // 40 leaves 960.
    hud.AddComponent<HealthManager>().startHealth = 1000;
    Begin(2);
    SceneObject* truck =
        engine::InstantiatePrefab(Scene(), "FlyingTruck", Vec3(0, 30, 0), Quat(1, 0, 0, 0));
    ASSERT_NE(truck, nullptr);
    mLog.Clear();
    truck->SendMessage("RecieveDamage", 40.0f);
    EXPECT_EQ(HealthManager::CurrentHealth, 960);
    // The weapon kit's hits are 40 and 60. The first leaves the level open, and the second brings
    // their sum to 100 and destroys the truck.
    truck->SendMessage("ApplyDamage", engine::DamagePackage{40, {}});
    EXPECT_EQ(Orvan::GameManager::Instance().GameStatus, "");
    truck->SendMessage("ApplyDamage", engine::DamagePackage{60, {}});
    EXPECT_EQ(Orvan::GameManager::Instance().GameStatus, "Loose");
    const Texts info = PlayerLines();
    const auto loss = std::find(info.begin(), info.end(), "OnLevelCheck");
    const auto task = std::find(info.begin(), info.end(), "Task Completed");
    // Both lines must be present before their order means anything: a missing line would give the
    // end position, which compares as later than any real one.
    ASSERT_NE(loss, info.end());
    ASSERT_NE(task, info.end());
    EXPECT_LT(loss, task);
}

// An index outside the scene's arrays: one error line naming the array and the index, and the
// operation stops there.
TEST_F(PlayerForms, IndexesOutsideTheArraysAreConfigurationErrors) {
    struct Case {
        const char* name;
        int level, character;
        bool car, flying;
        std::string error;
    };
    // Level numbers turn into indexes one lower: level 16 asks for entry 15 and level 20 for entry
    // 19, while the last valid entry is 14.
    const Case cases[] = {
        {"robot", 2, 5, false, false,
         "TransformManager on \"Managers/TransformManager\": robots has no entry 5 (3 entries)"},
        {"car", 2, 3, true, false,
         "TransformManager on \"Managers/TransformManager\": vehicles has no entry 3 (3 entries)"},
        {"level", 16, 0, false, false,
         "TransformManager on \"Managers/TransformManager\": playerPositions has no entry 15 (15 "
         "entries)"},
        {"flying level", 20, 0, false, true,
         "FlyControl on \"Managers/FlyControl\": playerPositions has no entry 19 (15 entries)"},
        {"flyer", 3, 4, false, true,
         "FlyControl on \"Managers/FlyControl\": FlyerPlayers has no entry 4 (3 entries)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Level 2's table switches this button off, so its staying on shows in the first two cases
        // that the table was not reached. The rows for levels 3 and 16 leave the button alone
        // either way.
        toRobot->SetActive(true);
        Begin(c.level, c.character, c.car, c.flying);
        const Texts errors = Lines(LogLevel::Error);
        EXPECT_NE(std::find(errors.begin(), errors.end(), c.error), errors.end()) << errors.back();
        // The set-up stopped before the level table and before any placement.
        EXPECT_TRUE(toRobot->ActiveSelf());
        EXPECT_EQ(tm->activePlayer.Get(), nullptr);
        for (const std::string& line : PlayerLines())
            EXPECT_EQ(line.rfind("Player is Getting", 0), std::string::npos) << line;
        Frames(2);  // the spawner's follow reports nothing more
    }
}

TEST_F(PlayerForms, ChangesWithoutARigOrCarAreConfigurationErrors) {
    Begin(2);
    // Two rigs remain, so index 2 is the first one missing while the robots and cars still have
    // that entry.
    change->TransformAnimation.pop_back();
    tm->activePalyerIndex = 2;
    mLog.Clear();
    tm->DoTransform();
    EXPECT_EQ(Lines(LogLevel::Error),
              Texts{"Transformation on \"Managers/Transformation\": TransformAnimation has no "
                    "entry 2 (2 entries)"});
    // The failed change must not leave its routine behind, or it would later bring out a body for
    // a change that never began.
    EXPECT_FALSE(change->IsRoutineRunning(1));

    mLog.Clear();
    fly->monsterTrucks.clear();
    // FlyControl does not pick up the 2 given to TransformManager above; it asks for entry 0,
    // which fails because the list is now empty.
    fly->FlyMosterTruck();
    EXPECT_EQ(Lines(LogLevel::Error),
              Texts{"FlyControl on \"Managers/FlyControl\": monsterTrucks has no entry 0 (0 "
                    "entries)"});
    for (SceneObject* f : flyers) EXPECT_FALSE(f->ActiveSelf());
}

TEST_F(PlayerForms, SpawnManagerLeavesTheSecondLevelsBodyPlacedButInactive) {
    auto& spawn = Scene().CreateObject("Spawn").AddComponent<PlayerSpawnManager>();
    // Filled before Begin and with the same start objects, so the expected places are again those
    // of StartPosition.
    spawn.playerPositions = tm->playerPositions;
    Begin(2);
    SceneObject& body = *cars[1];
    body.SetActive(true);
    mLog.Clear();
    // The second argument is the zero-based placement index, not the level number. Index 1 places
    // the body and switches it off until ActiveCurrentPlayer is called, while index 3 below leaves
    // it active.
    spawn.SetPlayerInitailPosition(&body, 1);
    EXPECT_FALSE(body.ActiveSelf());
    EXPECT_TRUE(Near(body.Position(), StartPosition(1)));
    EXPECT_EQ(PlayerLines(), Texts{"Player is Getting Car1"});
    spawn.ActiveCurrentPlayer();
    EXPECT_TRUE(body.ActiveSelf());
    spawn.SetPlayerInitailPosition(&body, 3);
    EXPECT_TRUE(body.ActiveSelf());
    EXPECT_TRUE(Near(body.Position(), StartPosition(3)));
    mLog.Clear();
    // 15 is one past the last entry, so the call ends in an error line that names the array and
    // the index.
    spawn.SetPlayerInitailPosition(&body, 15);
    EXPECT_EQ(
        Lines(LogLevel::Error),
        Texts{"PlayerSpawnManager on \"Spawn\": playerPositions has no entry 15 (15 entries)"});
}

}  // namespace
