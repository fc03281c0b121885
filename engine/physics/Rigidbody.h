#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsWorld;

namespace physics_detail {
struct BodyState;
struct ContactBook;
}  // namespace physics_detail

/// How a force or torque is applied.
enum class ForceMode {
    Force,  ///< newtons over the next step: speed change force × step / mass
    Acceleration,  ///< m/s² over the next step, whatever the mass
    Impulse,  ///< newton-seconds now: speed change impulse / mass
    VelocityChange  ///< m/s now, whatever the mass
};

/// Axes a rigid body may not move or turn along (world axes); combine with |.
enum class RigidbodyConstraints : std::uint32_t {
    /// No constraint.
    None = 0,
    /// Keeps the world x position.
    FreezePositionX = 2,
    /// Keeps the world y position.
    FreezePositionY = 4,
    /// Keeps the world z position.
    FreezePositionZ = 8,
    /// No turning about the world x axis.
    FreezeRotationX = 16,
    /// No turning about the world y axis.
    FreezeRotationY = 32,
    /// No turning about the world z axis.
    FreezeRotationZ = 64,
    /// All three positions.
    FreezePosition = 14,
    /// All three rotations.
    FreezeRotation = 112,
    /// Every position and rotation.
    FreezeAll = 126
};
/// The union of two constraint sets.
inline RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) |
                                             static_cast<std::uint32_t>(b));
}
/// Whether `set` holds every bit of `flag`.
inline bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) ==
           static_cast<std::uint32_t>(flag);
}

/// A simulated (or kinematic) body. Its shape is made of the colliders on its object and on the
/// objects below it that have no rigid body of their own. It is in the world while enabled on an
/// active object; the object's transform follows the body after every step, and a transform set
/// by a script moves the body before the next step or query. The field values may be changed
/// directly; they apply before the next step or query (the setters apply at once).
class Rigidbody final : public Component {
public:
    float mass = 1;  ///< kilograms, positive
    float drag = 0;  ///< linear damping, 1/s
    float angularDrag = 0.05f;  ///< angular damping, 1/s
    /// Pulled by the world's gravity.
    bool useGravity = true;
    /// Moved only by its transform or MovePosition/MoveRotation; pushes simulated bodies.
    bool isKinematic = false;
    /// Axes the body may not move or turn along.
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    /// Not yet in any world; it joins when enabled on an active object.
    Rigidbody();
    /// Leaves the physics world if it is still in one.
    ~Rigidbody() override;

    /// Sets the mass in kilograms at once; 0 or less is a logged error (a tiny mass is used).
    void SetMass(float kilograms);
    /// Sets the linear damping (1/s), applied at once.
    void SetDrag(float perSecond);
    /// Sets the angular damping (1/s), applied at once.
    void SetAngularDrag(float perSecond);
    /// Turns gravity on or off for this body, at once.
    void SetUseGravity(bool on);
    /// Makes the body kinematic or simulated, at once.
    void SetKinematic(bool on);
    /// Replaces the constraints, applied at once.
    void SetConstraints(RigidbodyConstraints set);
    /// Sets or clears every rotation constraint.
    void FreezeRotation(bool freeze);

    /// Linear velocity, m/s, world frame.
    Vec3 Velocity() const;
    /// Sets the linear velocity (ignored while kinematic or out of the world).
    void SetVelocity(const Vec3& metresPerSecond);
    /// Angular velocity, radians/s, world frame.
    Vec3 AngularVelocity() const;
    /// Sets the angular velocity, radians/s (ignored while kinematic or out of the world).
    void SetAngularVelocity(const Vec3& radiansPerSecond);
    /// Velocity of a world point moving with the body, m/s.
    Vec3 PointVelocity(const Vec3& worldPoint) const;

    /// A force (world frame) on the centre; see ForceMode. Ignored while kinematic.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    /// A force in the body's local frame.
    void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
    /// A force at a world point; it turns the body too.
    void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    /// A torque, world frame (newton-metres, or rad/s² / rad/s for the mass-free modes).
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
    /// A torque in the body's local frame.
    void AddRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);
    /// A blast at `position`: a push along the line from (position − up × upwardsModifier) to
    /// the body's centre, of `force` × (1 − distance / radius); nothing beyond `radius` metres
    /// (a radius of 0 or less means no falloff).
    void AddExplosionForce(float force, const Vec3& position, float radius,
                           float upwardsModifier = 0, ForceMode mode = ForceMode::Force);
    /// An impulse of localDirection × mass × scale in the body's local frame.
    void AddMassScaledRelativeImpulse(const Vec3& localDirection, float scale);
    /// An angular impulse of localAxis × mass × scale in the body's local frame.
    void AddMassScaledRelativeTorqueImpulse(const Vec3& localAxis, float scale);

    /// Where the body is, world frame; the object's position while out of the world.
    Vec3 Position() const;
    /// The body's world rotation; the object's while out of the world.
    Quat Rotation() const;
    /// Moves a kinematic body to `position` during the next step (so it pushes what it meets);
    /// a simulated body is placed there before the next step.
    void MovePosition(const Vec3& position);
    /// Turns a kinematic body to `rotation` during the next step, a simulated one before it;
    /// out of the world, turns the object.
    void MoveRotation(const Quat& rotation);

    /// Puts the body to rest until something wakes it; nothing while kinematic.
    void Sleep();
    /// Wakes the body so that it is simulated again.
    void WakeUp();
    /// Whether the simulation has put the body to rest.
    bool IsSleeping() const;
    /// Whether the body is in its scene's physics world now.
    bool InWorld() const;

    /// Joins the scene's physics world with its colliders.
    void OnEnable() override;
    /// Leaves the physics world.
    void OnDisable() override;
    /// Leaves the physics world.
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    friend class RaycastVehicle;
    friend struct physics_detail::ContactBook;  // reads the velocities a step started with
    std::unique_ptr<physics_detail::BodyState> mState;
};

}  // namespace engine
