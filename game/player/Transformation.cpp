/*
 * Carries a character from one body to the other as a timed change. ToCar and ToRobot store the
 * bodies and the character index in fields, settle a change still running, show the rig through
 * ShowRig and start one of two routines. Each routine takes the old body away first, waits
 * kChangeSeconds, then brings out the new body with its camera and panels. The routines read the
 * fields again after the wait instead of keeping copies, which is why a change under way is
 * stopped before the next one starts.
 */
#include "game/player/Transformation.h"

#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "game/player/Entries.h"
#include "game/player/ShootManager.h"

namespace {
const bool kRegistered = engine::Registry::Component<Transformation>("Transformation")
                             .Field("TransformAnimation", &Transformation::TransformAnimation)
                             .Field("RobotCanvas", &Transformation::RobotCanvas)
                             .Field("TarvoCanvas", &Transformation::TarvoCanvas)
                             .Field("Kesto", &Transformation::Kesto)
                             .Field("MainCamera", &Transformation::MainCamera)
                             .Field("ActionCam", &Transformation::ActionCam)
                             .Field("VehicleCam", &Transformation::VehicleCam)
                             .Field("Robot", &Transformation::Robot)
                             .Field("Vehicle", &Transformation::Vehicle)
                             .Field("anim", &Transformation::anim)
                             .Field("palyerIndex", &Transformation::palyerIndex)
                             .Field("shootManager", &Transformation::shootManager);

// Does nothing without an animator, so a rig that lacks one still completes its change on time,
// just without the movement.
void SetBool(const engine::Ref<engine::Animator>& anim, const char* name, bool value) {
    if (engine::Animator* a = anim.Get()) a->SetBool(name, value);
}
}  // namespace

void Transformation::OnStart() {
    Robot = GetScene().FindWithTag("Player");
    shootManager = GetScene().FindComponent<ShootManager>();
}

// Picks the rig by palyerIndex, so the caller must have stored the index first. False comes back
// before the rig or `anim` is touched, and the callers then start no routine and leave the old
// body out.
bool Transformation::ShowRig(const engine::SceneObject& from) {
    engine::SceneObject* rig =
        player::Entry(*this, TransformAnimation, "TransformAnimation", palyerIndex);
    if (!rig) return false;
    rig->SetActive(true);
    anim = rig->GetComponent<engine::Animator>();
    // The animator may sit on a child of the rig instead of on the rig itself.
    if (!anim) anim = rig->GetComponentInChildren<engine::Animator>();
    player::PlaceAt(*rig, from);
    player::SetActive(ActionCam, true);
    if (engine::SceneObject* cam = ActionCam.Get()) player::PlaceAt(*cam, from);
    return true;
}

void Transformation::ToCar(engine::SceneObject* vehicle, engine::SceneObject* robot,
                           std::int32_t activePlayerIndex) {
    Robot = robot;
    Vehicle = vehicle;
    palyerIndex = activePlayerIndex;
    player::SetActive(ActionCam, true);
    if (!robot) {
        engine::Log::Error("Transformation on \"" + Object().Path() +
                           "\": no robot body to change");
        return;
    }
    // A change back to the robot still under way ends here; the robot never came out, so it
    // takes the car's place, and the car will come out there again.
    if (IsRoutineRunning(mChange)) {
        // Stopped during its wait, the old routine never reaches the steps that bring out the
        // robot, its camera and its panels.
        StopRoutine(mChange);
        // If the car began to change back at B, the robot still stands at its older place A.
        // Moving it to B makes ShowRig put the rig at B, and the routine later places the car
        // there too.
        if (vehicle) player::PlaceAt(*robot, *vehicle);
    }
    if (!ShowRig(*robot)) return;
    mChange = StartRoutine(ToCarTranformation());
}

void Transformation::ToRobot(engine::SceneObject* robot, engine::SceneObject* vehicle,
                             std::int32_t activePlayerIndex) {
    Robot = robot;
    Vehicle = vehicle;
    palyerIndex = activePlayerIndex;
    if (!vehicle) {
        engine::Log::Error("Transformation on \"" + Object().Path() + "\": no car body to change");
        return;
    }
    // A change to the car still under way ends here; the car never came out, so it takes the
    // robot's place, and the robot will come out there again.
    if (IsRoutineRunning(mChange)) {
        StopRoutine(mChange);
        if (robot) player::PlaceAt(*vehicle, *robot);
    }
    if (!ShowRig(*vehicle)) return;
    mChange = StartRoutine(ToRobotTranformation());
}

// Both flags are written, so one left on by an earlier change the other way cannot compete with
// the new one.
engine::Routine Transformation::ToCarTranformation() {
    SetBool(anim, "ToRobot", false);
    SetBool(anim, "ToCar", true);
    player::SetActive(Robot, false);
    player::SetActive(MainCamera, false);
    co_await engine::Wait::Seconds(kChangeSeconds);

    player::SetActive(ActionCam, false);
    if (engine::SceneObject* car = Vehicle.Get()) {
        car->SetActive(true);
        // The inactive robot still holds the place where it stood, and so marks where the car
        // comes out.
        if (engine::SceneObject* robot = Robot.Get()) player::PlaceAt(*car, *robot);
    }
    if (engine::SceneObject* rig =
            player::Entry(*this, TransformAnimation, "TransformAnimation", palyerIndex))
        rig->SetActive(false);
    player::Hide(RobotCanvas);
    player::Hide(Kesto);
    player::SetPanelActive(TarvoCanvas, true);
    player::Show(TarvoCanvas);
    player::SetActive(VehicleCam, true);
    // Comes after the car is activated, since it is the car's weapon that has to be found.
    if (ShootManager* shooter = shootManager.Get()) shooter->FindWeaponLauncher();
}

// Mirrors ToCarTranformation, except that the touch panel is shown instead of hidden and no weapon
// is looked up.
engine::Routine Transformation::ToRobotTranformation() {
    SetBool(anim, "ToCar", false);
    SetBool(anim, "ToRobot", true);
    player::SetActive(Vehicle, false);
    player::SetActive(VehicleCam, false);
    co_await engine::Wait::Seconds(kChangeSeconds);

    player::SetActive(ActionCam, false);
    player::SetActive(MainCamera, true);
    if (engine::SceneObject* robot = Robot.Get()) {
        robot->SetActive(true);
        if (engine::SceneObject* car = Vehicle.Get()) player::PlaceAt(*robot, *car);
    }
    if (engine::SceneObject* rig =
            player::Entry(*this, TransformAnimation, "TransformAnimation", palyerIndex))
        rig->SetActive(false);
    player::SetPanelActive(RobotCanvas, true);
    player::Show(RobotCanvas);
    player::Show(Kesto);
    player::SetPanelActive(TarvoCanvas, false);
    player::Hide(TarvoCanvas);
}
