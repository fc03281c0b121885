/*
 * Drives a four-wheeled car through a RaycastVehicle set on the object's Rigidbody. Each fixed
 * step reads the controls, turns them into steering, drive and brake for the wheels, updates the
 * vehicle, then adds anti-roll and downforce and watches for a car lying on its side or roof.
 * OnUpdate follows with what is seen and heard: it poses the wheel objects and sets the engine
 * sound from the state the fixed step left. The wheels are built in OnStart, or in a fixed step if
 * they are missing or the Rigidbody has changed.
 */
#include "engine/vehicles/CarController.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/PanelGroup.h"

namespace engine {

namespace {

// The driving panel's buttons exist on screen only (the keyboard drives through the axes).
const bool kDeclared =
    TouchInput::DeclareButton("Accelerate") && TouchInput::DeclareButton("Brake") &&
    TouchInput::DeclareButton("Steer Left") && TouchInput::DeclareButton("Steer Right");
const bool kRegistered = Registry::Component<CarController>("CarController")
                             .Field("engineForce", &CarController::engineForce)
                             .Field("reverseForce", &CarController::reverseForce)
                             .Field("brakeForce", &CarController::brakeForce)
                             .Field("handBrakeForce", &CarController::handBrakeForce)
                             .Field("coastBrakeForce", &CarController::coastBrakeForce)
                             .Field("topSpeed", &CarController::topSpeed)
                             .Field("reverseTopSpeed", &CarController::reverseTopSpeed)
                             .Field("reverseThreshold", &CarController::reverseThreshold)
                             .Field("allWheelDrive", &CarController::allWheelDrive)
                             .Field("maxSteerAngle", &CarController::maxSteerAngle)
                             .Field("highSpeedSteerAngle", &CarController::highSpeedSteerAngle)
                             .Field("steerSpeed", &CarController::steerSpeed)
                             .Field("wheelBase", &CarController::wheelBase)
                             .Field("trackWidth", &CarController::trackWidth)
                             .Field("mountHeight", &CarController::mountHeight)
                             .Field("wheelRadius", &CarController::wheelRadius)
                             .Field("suspensionRestLength", &CarController::suspensionRestLength)
                             .Field("suspensionStiffness", &CarController::suspensionStiffness)
                             .Field("dampingCompression", &CarController::dampingCompression)
                             .Field("dampingRelaxation", &CarController::dampingRelaxation)
                             .Field("suspensionTravel", &CarController::suspensionTravel)
                             .Field("frictionSlip", &CarController::frictionSlip)
                             .Field("rollInfluence", &CarController::rollInfluence)
                             .Field("antiRoll", &CarController::antiRoll)
                             .Field("downforce", &CarController::downforce)
                             .Field("groundMask", &CarController::groundMask)
                             .Field("flipResetDelay", &CarController::flipResetDelay)
                             .Field("frontLeftWheel", &CarController::frontLeftWheel)
                             .Field("frontRightWheel", &CarController::frontRightWheel)
                             .Field("rearLeftWheel", &CarController::rearLeftWheel)
                             .Field("rearRightWheel", &CarController::rearRightWheel)
                             .Field("drivingPanel", &CarController::drivingPanel)
                             .Field("throttleAxis", &CarController::throttleAxis)
                             .Field("steerAxis", &CarController::steerAxis)
                             .Field("accelerateButton", &CarController::accelerateButton)
                             .Field("brakeButton", &CarController::brakeButton)
                             .Field("leftButton", &CarController::leftButton)
                             .Field("rightButton", &CarController::rightButton)
                             .Field("handBrakeButton", &CarController::handBrakeButton)
                             .Field("engineSound", &CarController::engineSound)
                             .Field("idlePitch", &CarController::idlePitch)
                             .Field("topPitch", &CarController::topPitch)
                             .Field("idleVolume", &CarController::idleVolume)
                             .Field("topVolume", &CarController::topVolume)
                             .Operation("ResetUpright", &CarController::ResetUpright);

// Wheel order: front left, front right, rear left, rear right.
constexpr int kWheels = 4;
// Relies on the wheel order above: 0 and 1 are the front pair.
bool IsFront(int wheel) {
    return wheel < 2;
}
// Even indices are left wheels, each followed by the right wheel of its axle; ApplyAntiRoll walks
// the wheels by the same pairing.
bool IsLeft(int wheel) {
    return wheel % 2 == 0;
}

// Gives a number so that opposite buttons can be subtracted from each other. An empty name stands
// for a control that is not assigned and reads as released.
float Button(const std::string& name) {
    return !name.empty() && TouchInput::GetButton(name) ? 1.0f : 0.0f;
}
float AxisValue(const std::string& name) {
    return name.empty() ? 0.0f : TouchInput::GetAxis(name);
}

}  // namespace

float CarController::ForwardSpeed() const {
    return mVehicle.ForwardSpeed();
}

// The length of the whole velocity, so sliding sideways or falling counts; ForwardSpeed is signed
// and negative in reverse.
float CarController::Speed() const {
    const Rigidbody* body = GetComponent<Rigidbody>();
    return body ? Length(body->Velocity()) : 0.0f;
}

bool CarController::TakesInput() const {
    if (!IsActiveAndEnabled()) return false;
    // With no panel set, the car listens whenever it is active and enabled. With one, a hidden or
    // non-interactable panel also cuts off the keyboard axes, since ReadInput asks here before
    // reading anything.
    const SceneObject* panel = drivingPanel.Get();
    return !panel || (panel->ActiveInHierarchy() && PanelGroup::EffectiveInteractable(*panel));
}

AudioSource* CarController::EngineSource() const {
    const SceneObject* o = engineSound.Get();
    return o ? o->GetComponent<AudioSource>() : nullptr;
}

void CarController::BuildWheels() {
    Rigidbody* body = GetComponent<Rigidbody>();
    if (!body) return;
    // Starts from a fresh vehicle, so a rebuild does not add four more wheels to the old ones. The
    // wheel settings are copied from the fields here, and changing such a field later has no
    // effect on the wheels until the next build.
    mVehicle = RaycastVehicle();
    mVehicle.SetChassis(*body);
    mVehicle.groundMask = groundMask;
    for (int i = 0; i < kWheels; ++i) {
        WheelSettings w;
        // Left is negative x and front is positive z. With a trackWidth of 1.6 and a wheelBase of
        // 2.6, wheel 0 sits at x -0.8, z 1.3 and wheel 3 at x 0.8, z -1.3.
        w.connection = Vec3((IsLeft(i) ? -0.5f : 0.5f) * trackWidth, mountHeight,
                            (IsFront(i) ? 0.5f : -0.5f) * wheelBase);
        w.radius = wheelRadius;
        w.restLength = suspensionRestLength;
        w.stiffness = suspensionStiffness;
        w.dampingCompression = dampingCompression;
        w.dampingRelaxation = dampingRelaxation;
        w.maxTravel = suspensionTravel;
        w.frictionSlip = frictionSlip;
        w.rollInfluence = rollInfluence;
        // The limit grows with the body's mass but has a floor: a mass of 1200 would give 48000
        // and gets 60000, while 2000 gets 80000.
        w.maxForce = std::max(60000.0f, body->mass * 40);
        w.front = IsFront(i);
        mVehicle.AddWheel(w);
    }
    mBuilt = true;
}

void CarController::OnStart() {
    if (!GetComponent<Rigidbody>()) {
        Log::Error("CarController on \"" + Object().Name() + "\" needs a Rigidbody on its object");
        // Keeps OnFixedUpdate from logging the same error again on every step.
        mWarnedNoBody = true;
        return;
    }
    BuildWheels();
}

void CarController::OnEnable() {
    // Time spent flipped before the component was disabled must not count towards a reset now.
    mFlippedTime = 0;
    mVehicle.ResetSuspension();
}

void CarController::OnDisable() {
    mThrottle = 0;
    mSteerInput = 0;
    mHandBrake = false;
    // The angle eases towards its target over several steps, so without this the car would start
    // again with its wheels still turned. The sound needs no matching start in OnEnable, as
    // OnUpdate plays it again.
    mSteerAngle = 0;
    if (AudioSource* s = EngineSource()) s->Stop();
}

void CarController::ReadInput() {
    if (!TakesInput()) {
        // Zero input is the same as letting go of the controls: the car rolls out on the coasting
        // brake and is then held still.
        mThrottle = 0;
        mSteerInput = 0;
        mHandBrake = false;
        return;
    }
    // The clamp keeps an axis and a button held together from adding up to 2. Accelerate and brake
    // pressed together cancel to 0, which counts as released.
    mThrottle = Clamp(AxisValue(throttleAxis) + Button(accelerateButton) - Button(brakeButton),
                      -1.0f, 1.0f);
    mSteerInput =
        Clamp(AxisValue(steerAxis) + Button(rightButton) - Button(leftButton), -1.0f, 1.0f);
    mHandBrake = Button(handBrakeButton) > 0;
}

void CarController::OnFixedUpdate() {
    Rigidbody* body = GetComponent<Rigidbody>();
    if (!body) {
        if (!mWarnedNoBody)
            Log::Error("CarController on \"" + Object().Name() +
                       "\" needs a Rigidbody on its object");
        mWarnedNoBody = true;
        return;
    }
    // Also covers a Rigidbody that was added after OnStart had found none.
    if (!mBuilt || mVehicle.Chassis() != Ref<Rigidbody>(body)) BuildWheels();
    const float dt = Time::Delta();
    ReadInput();

    const float forward = mVehicle.ForwardSpeed();
    const float speedShare = topSpeed > 0 ? Clamp01(std::fabs(forward) / topSpeed) : 0.0f;
    // The steering limit moves from maxSteerAngle at rest to highSpeedSteerAngle at top speed:
    // with 35 and 10 degrees, half the top speed allows 22.5. Speed in reverse counts the same.
    const float limit = Lerp(maxSteerAngle, highSpeedSteerAngle, speedShare);
    // Limits how far the wheels turn in one step: a steerSpeed of 120 degrees a second and a step
    // of 0.02 s allow 2.4 degrees.
    mSteerAngle = MoveTowards(mSteerAngle, mSteerInput * limit, steerSpeed * dt);

    // The brake control brakes while rolling forward and reverses once nearly stopped; the
    // accelerator does the same the other way round.
    float drive = 0;
    float brake = 0;
    // The engine force fades out over the last 8% below topSpeed instead of cutting off. With a
    // topSpeed of 50 the fade covers 4, so 48 gives half the force and 50 or more gives none.
    if (mThrottle > 0) {
        if (forward < -reverseThreshold)
            brake = brakeForce * mThrottle;
        else
            drive = engineForce * mThrottle * Clamp01((topSpeed - forward) / (0.08f * topSpeed));
    } else if (mThrottle < 0) {
        // Drive is negative in reverse. Forward speed is negative there too, so adding it to
        // reverseTopSpeed gives the speed still to gain; the 0.01 keeps the divisor above zero
        // when reverseTopSpeed is 0.
        if (forward > reverseThreshold)
            brake = brakeForce * -mThrottle;
        else
            drive = -reverseForce * -mThrottle *
                    Clamp01((reverseTopSpeed + forward) / (0.1f * reverseTopSpeed + 0.01f));
    } else {
        // Released: roll out, then hold still (also on a slope).
        brake = std::fabs(forward) < 0.6f ? brakeForce : coastBrakeForce;
    }

    // The total drive is shared among the driven wheels: a drive of 4000 gives each rear wheel
    // 2000, or each of the four 1000 with all-wheel drive.
    const int driven = allWheelDrive ? 4 : 2;
    for (int i = 0; i < kWheels; ++i) {
        float wheelDrive = allWheelDrive || !IsFront(i) ? drive / static_cast<float>(driven) : 0;
        float wheelBrake = brake / kWheels;
        // The handbrake acts on the rear pair only and adds half its force per wheel to the normal
        // brake. With all-wheel drive the front wheels keep their engine force.
        if (mHandBrake && !IsFront(i)) {
            wheelDrive = 0;  // a wheel with engine force ignores its brake
            wheelBrake += handBrakeForce / 2;
        }
        mVehicle.SetEngineForce(i, wheelDrive);
        mVehicle.SetBrake(i, wheelBrake);
        mVehicle.SetSteering(i, IsFront(i) ? glm::radians(mSteerAngle) : 0.0f);
    }
    // Comes after the loop so that all four wheels have this step's drive, brake and steering when
    // the vehicle moves on.
    mVehicle.Update(dt);

    ApplyAntiRoll(*body);
    // The push grows with the square of the speed, so doubling the speed gives four times the
    // force. It acts along the car's own down direction and needs a wheel on the ground, so a car
    // in the air is not pushed.
    if (downforce > 0 && mVehicle.WheelsInContact() > 0) {
        const float v = Length(body->Velocity());
        body->AddForce(-(body->Rotation() * Axis::Up) * (downforce * v * v));
    }
    CheckFlipped(*body, dt);
}

void CarController::ApplyAntiRoll(Rigidbody& body) {
    if (antiRoll <= 0 || mVehicle.WheelCount() < kWheels) return;
    const Vec3 up = body.Rotation() * Axis::Up;
    for (int left = 0; left < kWheels; left += 2) {
        const WheelState l = mVehicle.Wheel(left);
        const WheelState r = mVehicle.Wheel(left + 1);
        const float compressionL = l.inContact ? suspensionRestLength - l.suspensionLength : 0;
        const float compressionR = r.inContact ? suspensionRestLength - r.suspensionLength : 0;
        // Pushes up on the more compressed side and down on the other, against the lean. With a
        // rest length of 0.3, lengths of 0.2 left and 0.28 right and an antiRoll of 10000,
        // compressions of 0.1 and 0.02 give a force of 800. A wheel off the ground counts as
        // uncompressed and takes no force, but its partner still does.
        const float force = (compressionL - compressionR) * antiRoll;
        if (l.inContact) body.AddForceAtPosition(up * force, l.position);
        if (r.inContact) body.AddForceAtPosition(up * -force, r.position);
    }
}

void CarController::CheckFlipped(Rigidbody& body, float dt) {
    // The cosine of the car's tilt: 1 when level, 0 on its side, -1 on its roof. The limit of 0.3
    // is a tilt of about 73 degrees.
    const float upright = Dot(body.Rotation() * Axis::Up, Axis::Up);
    if (upright < 0.3f && Length(body.Velocity()) < 2.0f)
        mFlippedTime += dt;
    else
        mFlippedTime = 0;
    // A negative flipResetDelay turns the automatic reset off. Otherwise the car must stay tipped
    // and nearly still without a break for longer than the delay, as one step outside those limits
    // sets the time back to 0.
    if (flipResetDelay >= 0 && mFlippedTime > flipResetDelay) ResetUpright();
}

void CarController::ResetUpright() {
    mFlippedTime = 0;
    SceneObject& self = Object();
    Vec3 heading = self.Forward();
    heading.y = 0;
    // A vertical nose leaves no level heading to normalise, but the car's up axis then lies level
    // and can supply one. The last fallback keeps Normalized from getting a vector of almost no
    // length.
    if (Length(heading) < 1e-3f) heading = self.Up() * -1.0f;  // nose straight down or up
    heading.y = 0;
    if (Length(heading) < 1e-3f) heading = Axis::Forward;
    // Keeps the level heading but drops pitch and roll. The lift makes room for the wheels below
    // the body: a radius of 0.35 and a rest length of 0.3 raise it by 0.65.
    self.SetPositionAndRotation(self.Position() + Vec3(0, wheelRadius + suspensionRestLength, 0),
                                LookRotation(Normalized(heading)));
    if (Rigidbody* body = GetComponent<Rigidbody>()) {
        // Without this the speed and spin from the crash would carry on in the new pose and could
        // tip the car again.
        body->SetVelocity(Vec3(0));
        body->SetAngularVelocity(Vec3(0));
    }
    mVehicle.ResetSuspension();
    Log::Info("CarController: \"" + self.Name() + "\" put back on its wheels");
}

void CarController::OnUpdate() {
    const Ref<SceneObject> wheels[kWheels] = {frontLeftWheel, frontRightWheel, rearLeftWheel,
                                              rearRightWheel};
    // The second bound keeps Wheel(i) within the wheels that exist, and a wheel object that is not
    // set is skipped.
    for (int i = 0; i < kWheels && i < mVehicle.WheelCount(); ++i) {
        SceneObject* w = wheels[i].Get();
        if (!w) continue;
        const WheelState s = mVehicle.Wheel(i);
        w->SetPositionAndRotation(s.position, s.orientation);
    }
    if (AudioSource* s = EngineSource(); s && s->IsActiveAndEnabled()) {
        // Started here rather than at enabling: the sound's own object may come alive later.
        if (!s->IsPlaying() && !s->clip.Empty()) {
            // Set before Play so that the engine sound does not end with its clip.
            s->loop = true;
            s->Play();
        }
        const float share = topSpeed > 0 ? Clamp01(std::fabs(ForwardSpeed()) / topSpeed) : 0.0f;
        // Speed sets the base and the throttle adds to it in either direction. An idlePitch of 0.8
        // and a topPitch of 2 at half speed with full throttle give 1.4 + 0.15 = 1.55. Volume
        // works the same way but is limited to 1.
        s->pitch = Lerp(idlePitch, topPitch, share) + 0.15f * std::fabs(mThrottle);
        s->volume = Clamp01(Lerp(idleVolume, topVolume, share) + 0.1f * std::fabs(mThrottle));
    }
}

}  // namespace engine
