#pragma once

/// What the gameplay controller needs of the transformation controller, which lives in the
/// player library above this one: the level's start flags going in, the current form coming
/// out. The transformation controller implements it; the controller reaches it through its
/// `transformManager` reference, so the framework never depends on the player library.
class TransformationFlags {
public:
    /// Copies the level record's start flags (car start, flying-truck start).
    virtual void SetStartFlags(bool startWithVehicle, bool startWithVehicleFly) = 0;
    /// Whether the robot form is the current one.
    virtual bool IsRobotCurrent() const = 0;

protected:
    ~TransformationFlags() = default;
};
