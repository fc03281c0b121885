#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastVehicle.h"

namespace engine {

class Rigidbody;
class AudioSource;

/// A four-wheeled car on Bullet's raycast vehicle, driven by the touch controls (accelerate,
/// brake/reverse, steer left and right, hand brake) or the keyboard axes that stand in for them.
/// Needs a Rigidbody on its object (the chassis, +z forward, its origin the centre of mass).
/// It drives only while its object is active; a car placed by the game keeps driving from
/// there. Wheels are optional child objects that it turns and steers for drawing. The wheel
/// geometry fields (wheel base to suspension) are read when the car first drives; the others
/// every step.
class CarController : public Component {
public:
    // Drive.
    /// Driving force at full throttle, newtons, shared by the driven wheels.
    float engineForce = 12000;
    /// Force backwards at full reverse, newtons.
    float reverseForce = 9000;
    /// Braking force, newtons, over all four wheels.
    float brakeForce = 14000;
    /// Hand-brake force on the rear wheels, newtons.
    float handBrakeForce = 9000;
    /// Braking force with no pedal pressed, newtons: the car rolls out and comes to rest.
    float coastBrakeForce = 3600;
    /// Forward speed the engine stops pushing at, m/s.
    float topSpeed = 26;
    /// Backward speed the engine stops pushing at, m/s.
    float reverseTopSpeed = 8;
    /// Below this speed, m/s, the brake control reverses instead of braking.
    float reverseThreshold = 1;
    /// All four wheels driven (else the rear pair).
    bool allWheelDrive = true;

    // Steering.
    /// Steering angle at a standstill, degrees.
    float maxSteerAngle = 34;
    /// Steering angle at top speed, degrees; the limit falls linearly in between.
    float highSpeedSteerAngle = 9;
    /// How fast the wheels turn to the wanted angle, degrees per second.
    float steerSpeed = 160;

    // Body and wheels.
    /// Distance between the front and rear axles, metres.
    float wheelBase = 2.8f;
    /// Distance between the left and right wheels, metres.
    float trackWidth = 1.9f;
    /// Height of the suspension mounts above the chassis origin, metres.
    float mountHeight = 0.1f;
    /// Wheel radius, metres.
    float wheelRadius = 0.5f;
    /// Suspension length with no load, metres.
    float suspensionRestLength = 0.45f;
    /// Spring rate per kilogram of chassis, N/m/kg.
    float suspensionStiffness = 28;
    /// Spring damping while compressing, per kilogram of chassis.
    float dampingCompression = 3.1f;
    /// Spring damping while extending, per kilogram of chassis.
    float dampingRelaxation = 3.9f;
    /// Longest compression from the rest length, metres.
    float suspensionTravel = 0.3f;
    /// Grip of the tyres (friction impulse per unit of wheel load).
    float frictionSlip = 1.6f;
    /// 0 to 1: share of the sideways grip that rolls the body; low keeps it upright.
    float rollInfluence = 0.3f;
    /// Anti-roll bar stiffness: newtons per metre of left-right compression difference.
    float antiRoll = 9000;
    /// Downforce per (m/s)², newtons: keeps the car on the ground at speed.
    float downforce = 6;
    /// Layers the wheels stand on.
    LayerMask groundMask = kAllLayers;
    /// Seconds lying on its side or roof, nearly still, before the car is put back upright.
    float flipResetDelay = 2;

    /// Child objects drawn as the wheels (front left, front right, rear left, rear right);
    /// any may be empty.
    Ref<SceneObject> frontLeftWheel;
    Ref<SceneObject> frontRightWheel;  ///< see frontLeftWheel
    Ref<SceneObject> rearLeftWheel;  ///< see frontLeftWheel
    Ref<SceneObject> rearRightWheel;  ///< see frontLeftWheel

    // Controls.
    /// The on-screen driving panel; while it is set and not interactable the car takes no input.
    Ref<SceneObject> drivingPanel;
    std::string throttleAxis = "Joystick Move Y";  ///< touch axis: + accelerates, − brakes/reverses
    std::string steerAxis = "Joystick Move X";  ///< touch axis: + steers right
    std::string accelerateButton = "Accelerate";  ///< touch button held to accelerate
    std::string brakeButton = "Brake";  ///< touch button held to brake, then reverse
    std::string leftButton = "Steer Left";  ///< touch button held to steer left
    std::string rightButton = "Steer Right";  ///< touch button held to steer right
    std::string handBrakeButton = "Handbrake";  ///< touch button held for the hand brake

    // Sound.
    /// The engine sound; its pitch and volume follow the speed. Empty: no sound.
    Ref<SceneObject> engineSound;
    /// Engine pitch at a standstill.
    float idlePitch = 0.7f;
    /// Engine pitch at top speed.
    float topPitch = 1.9f;
    /// The engine sound's volume at a standstill and at top speed (throttle adds a little).
    float idleVolume = 0.35f;
    float topVolume = 0.8f;  ///< see idleVolume

    /// Forward speed, m/s (negative while reversing).
    float ForwardSpeed() const;
    /// Speed over ground, m/s.
    float Speed() const;
    /// Throttle after the last step, −1 to 1.
    float Throttle() const { return mThrottle; }
    /// Steering input after the last step, −1 (left) to 1 (right).
    float SteerInput() const { return mSteerInput; }
    /// Current steering angle of the front wheels, degrees.
    float SteerAngle() const { return mSteerAngle; }
    /// Wheels on the ground after the last step.
    int WheelsOnGround() const { return mVehicle.WheelsInContact(); }
    /// The Bullet vehicle, for checks.
    const RaycastVehicle& Vehicle() const { return mVehicle; }
    /// Whether the car takes input now (active, and its panel, if any, is interactable).
    bool TakesInput() const;

    /// Puts the car back on its wheels where it is, facing its heading, at rest.
    void ResetUpright();

    /// Builds the wheels and finds the body.
    void OnStart() override;
    /// Forgets the last placement's suspension state.
    void OnEnable() override;
    /// Lets go of every control; stops the engine sound.
    void OnDisable() override;
    /// Reads the controls, then drives, steers and brakes the wheels.
    void OnFixedUpdate() override;
    /// Turns the wheel objects; runs the engine sound and sets its pitch.
    void OnUpdate() override;

private:
    void BuildWheels();
    void ReadInput();
    void ApplyAntiRoll(Rigidbody& body);
    void CheckFlipped(Rigidbody& body, float dt);
    AudioSource* EngineSource() const;

    RaycastVehicle mVehicle;
    bool mBuilt = false;
    bool mWarnedNoBody = false;
    float mThrottle = 0;
    float mSteerInput = 0;
    bool mHandBrake = false;
    float mSteerAngle = 0;
    float mFlippedTime = 0;
};

}  // namespace engine
