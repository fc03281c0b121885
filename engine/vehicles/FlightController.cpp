/*
 * Flies an object at a set speed along a compass heading, one fixed step at a time. Each step
 * turns the controls into a wanted speed, a turn and a climb, eases the stored speed, bank and
 * pitch towards them, and builds one velocity and one attitude. These go to a non-kinematic body
 * in the physics world, or else straight to the object. The position expected after the step is
 * kept, so the next step can tell its own motion from a placement and start afresh from there.
 */
#include "engine/vehicles/FlightController.h"

#include <cmath>

#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/PanelGroup.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<FlightController>("FlightController")
                             .Field("cruiseSpeed", &FlightController::cruiseSpeed)
                             .Field("maxSpeed", &FlightController::maxSpeed)
                             .Field("acceleration", &FlightController::acceleration)
                             .Field("climbRate", &FlightController::climbRate)
                             .Field("pitchAngle", &FlightController::pitchAngle)
                             .Field("turnRate", &FlightController::turnRate)
                             .Field("bankAngle", &FlightController::bankAngle)
                             .Field("responsiveness", &FlightController::responsiveness)
                             .Field("altitudeHold", &FlightController::altitudeHold)
                             .Field("holdStrength", &FlightController::holdStrength)
                             .Field("controlsTag", &FlightController::controlsTag)
                             .Field("throttleAxis", &FlightController::throttleAxis)
                             .Field("turnAxis", &FlightController::turnAxis)
                             .Field("climbAxis", &FlightController::climbAxis)
                             .Field("yawAxis", &FlightController::yawAxis)
                             .Field("climbButton", &FlightController::climbButton)
                             .Field("diveButton", &FlightController::diveButton);

float AxisOf(const std::string& name) {
    return name.empty() ? 0.0f : TouchInput::GetAxis(name);
}
float ButtonOf(const std::string& name) {
    return !name.empty() && TouchInput::GetButton(name) ? 1.0f : 0.0f;
}

// A placement by the game moves the truck much further than one step of flight.
constexpr float kPlacedDistance = 1.0f;
}  // namespace

bool FlightController::TakesInput() const {
    if (!IsActiveAndEnabled()) return false;
    const SceneObject* controls = GetScene().FindWithTag(controlsTag);
    return controls && PanelGroup::EffectiveInteractable(*controls);
}

// Adopts the object's present pose as the start of flight, flattening its forward vector to get
// the heading: facing +x gives 90 degrees. An object pointing straight up or down has no usable
// heading and gets 0. Speed is left alone, so a truck moved in mid-flight keeps its pace.
void FlightController::TakeOver() {
    SceneObject& self = Object();
    Vec3 forward = self.Forward();
    forward.y = 0;
    mHeading = Length(forward) > 1e-4f ? glm::degrees(std::atan2(forward.x, forward.z)) : 0.0f;
    mHoldAltitude = self.Position().y;
    mExpected = self.Position();
    mPitch = 0;
    mBank = 0;
}

void FlightController::OnEnable() {
    TakeOver();
    mSpeed = cruiseSpeed;
    mVelocity = Vec3(0);
    if (Rigidbody* body = GetComponent<Rigidbody>()) {
        mHadBody = true;
        mGravityWas = body->useGravity;
        body->SetUseGravity(false);
    }
}

void FlightController::OnDisable() {
    // Gravity is restored only if enabling found a body and saved its setting; otherwise
    // mGravityWas would be stale.
    if (Rigidbody* body = GetComponent<Rigidbody>(); body && mHadBody)
        body->SetUseGravity(mGravityWas);
    mHadBody = false;
}

void FlightController::OnFixedUpdate() {
    const float dt = Time::Delta();
    SceneObject& self = Object();
    // The allowance grows with speed, so fast flight isn't mistaken for a placement: at 34 m/s and
    // a 0.02 s step it is 1.68 m.
    if (Distance(self.Position(), mExpected) > kPlacedDistance + Length(mVelocity) * dt) TakeOver();

    float throttle = 0, turn = 0, climb = 0;
    if (TakesInput()) {
        throttle = Clamp(AxisOf(throttleAxis), -1.0f, 1.0f);
        turn = Clamp(AxisOf(turnAxis) + AxisOf(yawAxis), -1.0f, 1.0f);
        climb =
            Clamp(AxisOf(climbAxis) + ButtonOf(climbButton) - ButtonOf(diveButton), -1.0f, 1.0f);
    }

    // Forward throttle blends cruise to top speed, back throttle scales cruise down to zero. With
    // the defaults, 0.5 asks for 25 m/s, -0.5 for 8 and -1 for 0.
    const float wanted =
        throttle >= 0 ? Lerp(cruiseSpeed, maxSpeed, throttle) : cruiseSpeed * (1.0f + throttle);
    mSpeed = MoveTowards(mSpeed, wanted, acceleration * dt);
    mHeading = std::fmod(mHeading + turn * turnRate * dt, 360.0f);

    const float altitude = self.Position().y;
    float vertical = 0;
    // Inputs within 0.05 of centre count as released. While climbing, the held altitude follows
    // the truck, so letting go holds the height just reached rather than an old one.
    if (std::fabs(climb) > 0.05f) {
        vertical = climb * climbRate;
        mHoldAltitude = altitude;
    } else if (altitudeHold) {
        // The correction is proportional to the error: 3 m too low gives 6 m/s upwards, while 8 m
        // would give 16 and is capped at climbRate, 10.
        vertical = Clamp((mHoldAltitude - altitude) * holdStrength, -climbRate, climbRate);
    }

    // The exponential makes the easing independent of step length; at 4 per second and 0.02 s,
    // about 7.7% of the remaining angle is closed.
    const float lean = 1.0f - std::exp(-responsiveness * dt);
    mBank = Lerp(mBank, -turn * bankAngle, lean);
    mPitch = Lerp(mPitch, -climb * pitchAngle, lean);
    const float h = glm::radians(mHeading);
    const Vec3 heading(std::sin(h), 0, std::cos(h));
    mVelocity = heading * mSpeed + Axis::Up * vertical;
    const Quat attitude = Euler(mPitch, mHeading, mBank);

    Rigidbody* body = GetComponent<Rigidbody>();
    if (body && body->InWorld() && !body->isKinematic) {
        body->SetVelocity(mVelocity);
        // Zeroed each step so that spin picked up in a collision doesn't fight the attitude set
        // here.
        body->SetAngularVelocity(Vec3(0));
        body->MoveRotation(attitude);
        mExpected = self.Position() + mVelocity * dt;  // the physics step moves it
    } else {
        self.SetPositionAndRotation(self.Position() + mVelocity * dt, attitude);
        mExpected = self.Position();
    }
}

}  // namespace engine
