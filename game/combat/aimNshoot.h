#pragma once

/// The robot's aiming state, class-wide: the movement input reads it every physics step to
/// switch the motor between walking and strafing.
class aimNshoot {
public:
    /// Whether the robot holds its gun up.
    static bool Aiming() { return sAiming; }
    /// Raises or lowers the gun.
    static void SetAiming(bool aiming) { sAiming = aiming; }

private:
    static inline bool sAiming = false;
};
