#pragma once

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Physics.h"

namespace engine {

class Rigidbody;

/// How one wheel of a RaycastVehicle hangs on its chassis.
struct WheelSettings {
    /// Chassis-local point the suspension hangs from (the top of its travel), metres.
    Vec3 connection{0};
    float radius = 0.4f;  ///< metres
    /// Suspension length with no load, metres.
    float restLength = 0.4f;
    /// Spring rate per kilogram of chassis, N/m/kg.
    float stiffness = 30;
    /// Damping while the spring compresses, per kilogram of chassis.
    float dampingCompression = 2.3f;
    /// Damping while the spring extends, per kilogram of chassis.
    float dampingRelaxation = 4.4f;
    /// Grip: the friction impulse a wheel can give is this times its load.
    float frictionSlip = 2;
    /// 0 to 1: how much of the sideways grip acts at the wheel's height (1) instead of at the
    /// chassis centre (0); low values keep the car from rolling over in turns.
    float rollInfluence = 0.1f;
    /// Longest compression from the rest length, metres.
    float maxTravel = 0.3f;
    /// Strongest spring force, newtons.
    float maxForce = 60000;
    /// A steered wheel.
    bool front = false;
};

/// What a wheel is doing after the last update.
struct WheelState {
    /// Touching the ground.
    bool inContact = false;
    /// Where the wheel touches (or would touch) the ground, world frame.
    Vec3 contactPoint{0};
    /// The ground's normal there.
    Vec3 contactNormal{0, 1, 0};
    /// Current suspension length, metres.
    float suspensionLength = 0;
    /// Spring force, newtons.
    float suspensionForce = 0;
    /// Turn of the wheel about its axle, radians (grows while it rolls forward).
    float rotation = 0;
    /// 1 while the wheel grips, towards 0 while it slides.
    float skid = 1;
    /// Wheel centre, world frame.
    Vec3 position{0};
    /// Wheel orientation (steering and rolling), world frame.
    Quat orientation{1, 0, 0, 0};
};

/// Bullet's raycast vehicle on a rigid body: four (or any number of) wheels that are rays with
/// springs, pushing and steering the chassis. The chassis axes are the object's: +x right,
/// +y up, +z forward. Call Update in the per-step call, before the physics step; it does
/// nothing while the chassis is out of the world. Move-only owner of the Bullet vehicle.
class RaycastVehicle {
public:
    /// A vehicle with no chassis and no wheels.
    RaycastVehicle();
    /// Drops the Bullet vehicle; the chassis is left as it is.
    ~RaycastVehicle();
    /// Takes over the other's Bullet vehicle and wheels.
    RaycastVehicle(RaycastVehicle&&) noexcept;
    /// Drops its own Bullet vehicle and takes over the other's.
    RaycastVehicle& operator=(RaycastVehicle&&) noexcept;

    /// Sets the chassis; the wheels added so far stay.
    void SetChassis(Rigidbody& chassis);
    /// The chassis, empty once it is destroyed.
    Ref<Rigidbody> Chassis() const { return mChassis; }
    /// Adds a wheel; returns its index.
    int AddWheel(const WheelSettings& settings);
    /// Number of wheels.
    int WheelCount() const { return static_cast<int>(mWheels.size()); }
    /// The settings a wheel was added with.
    const WheelSettings& Settings(int wheel) const;
    /// Layers the wheels stand on; all by default. Triggers are never stood on.
    LayerMask groundMask = kAllLayers;

    /// Driving force of a wheel along its heading, newtons (negative: backwards).
    void SetEngineForce(int wheel, float newtons);
    /// Braking force of a wheel, newtons (0 or more); a wheel with engine force does not brake.
    void SetBrake(int wheel, float newtons);
    /// Steering angle of a wheel, radians; positive turns towards +x (right).
    void SetSteering(int wheel, float radians);

    /// Casts the wheels, then pushes the chassis with springs, grip and engine for `dt` seconds.
    void Update(float dt);
    /// Springs back to rest length and forgets contacts (after the car was placed).
    void ResetSuspension();

    /// The state of a wheel after the last update; wheel placements follow the chassis now.
    WheelState Wheel(int wheel) const;
    /// Speed along the chassis forward axis, m/s (negative while reversing).
    float ForwardSpeed() const;
    /// Wheels touching the ground after the last update.
    int WheelsInContact() const;

private:
    struct Impl;
    bool ValidWheel(int wheel) const;
    std::unique_ptr<Impl> mImpl;
    Ref<Rigidbody> mChassis;
    struct WheelInput {
        WheelSettings settings;
        float engine = 0;
        float brake = 0;
        float steering = 0;
    };
    std::vector<WheelInput> mWheels;
};

}  // namespace engine
