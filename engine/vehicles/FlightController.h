#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// The arcade flight model of the flying truck. It flies as soon as its object is active and
/// wherever the game places it: forward at a throttle-set speed, turning with a bank, climbing
/// and diving with the nose, and holding its altitude when the climb control is let go. It
/// cannot stall: lift always carries it, down to hovering at zero speed. Controls are read
/// only while an active object tagged "FlyingControl" is present (the on-screen flight
/// controls) and, if it has a panel group, that group is interactable. With a Rigidbody on the
/// object it flies the body (gravity off while flying), else it moves the object.
class FlightController : public Component {
public:
    /// Speed with the throttle centred, m/s.
    float cruiseSpeed = 16;
    /// Speed at full throttle, m/s; full back throttle slows to a hover.
    float maxSpeed = 34;
    /// How fast the speed follows the throttle, m/s².
    float acceleration = 10;
    /// Vertical speed at full climb or dive, m/s.
    float climbRate = 10;
    /// Nose angle at full climb, degrees (for the look; the climb rate sets the path).
    float pitchAngle = 20;
    /// Turn rate at full stick, degrees per second.
    float turnRate = 70;
    /// Bank angle at full turn, degrees.
    float bankAngle = 35;
    /// How quickly the body leans into bank and pitch, per second.
    float responsiveness = 4;
    /// Holds the altitude while the climb control is centred.
    bool altitudeHold = true;
    /// How hard it returns to the held altitude, per second.
    float holdStrength = 2;
    /// Tag of the on-screen flight controls.
    std::string controlsTag = "FlyingControl";
    std::string throttleAxis = "Joystick Move Y";  ///< + faster, − slower
    std::string turnAxis = "Joystick Move X";  ///< + turns right
    std::string climbAxis = "Mouse Y";  ///< + climbs, − dives
    std::string yawAxis = "Mouse X";  ///< + turns right (added to the turn)
    std::string climbButton = "Fly Up";  ///< touch button held to climb
    std::string diveButton = "Fly Down";  ///< touch button held to dive

    /// Speed along the heading, m/s.
    float Speed() const { return mSpeed; }
    /// Heading, degrees about the world up axis (0 faces +z).
    float Heading() const { return mHeading; }
    /// The altitude it holds, metres.
    float HeldAltitude() const { return mHoldAltitude; }
    /// Velocity it flies with, m/s, world frame.
    const Vec3& Velocity() const { return mVelocity; }
    /// Whether the flight controls are there to be read.
    bool TakesInput() const;

    /// Takes off from where the object is; switches gravity off on its body.
    void OnEnable() override;
    /// Gives the body its gravity back, so a switched-off truck falls.
    void OnDisable() override;
    /// Reads the controls and flies one step.
    void OnFixedUpdate() override;

private:
    void TakeOver();

    float mSpeed = 0;
    float mHeading = 0;
    float mPitch = 0;
    float mBank = 0;
    float mHoldAltitude = 0;
    Vec3 mVelocity{0};
    Vec3 mExpected{0};
    bool mGravityWas = true;
    bool mHadBody = false;
};

}  // namespace engine
