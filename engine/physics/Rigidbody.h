#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsWorld;

namespace physics_detail {
struct BodyState;
}

/// How a force or torque is applied.
enum class ForceMode {
    Force,  ///< newtons over the next step: speed change force × step / mass
    Acceleration,  ///< m/s² over the next step, whatever the mass
    Impulse,  ///< newton-seconds now: speed change impulse / mass
    VelocityChange  ///< m/s now, whatever the mass
};

/// Axes a rigid body may not move or turn along (world axes); combine with |.
enum class RigidbodyConstraints : std::uint32_t {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126
};
inline RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) |
                                             static_cast<std::uint32_t>(b));
}
inline bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flag)) ==
           static_cast<std::uint32_t>(flag);
}

/// A simulated (or kinematic) body. Its shape is made of the colliders on its object and on the
/// objects below it that have no rigid body of their own. It is in the world while enabled on an
/// active object; the object's transform follows the body after every step, and a transform set
/// by a script moves the body before the next step or query. The field values may be changed
/// directly; they apply before the next step or query (the setters apply at once).
class Rigidbody : public Component {
public:
    float mass = 1;  ///< kilograms, positive
    float drag = 0;  ///< linear damping, 1/s
    float angularDrag = 0.05f;  ///< angular damping, 1/s
    bool useGravity = true;
    /// Moved only by its transform or MovePosition/MoveRotation; pushes simulated bodies.
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    Rigidbody();
    ~Rigidbody() override;

    void SetMass(float kilograms);
    void SetDrag(float perSecond);
    void SetAngularDrag(float perSecond);
    void SetUseGravity(bool on);
    void SetKinematic(bool on);
    void SetConstraints(RigidbodyConstraints set);
    /// Sets or clears every rotation constraint.
    void FreezeRotation(bool freeze);

    /// Linear velocity, m/s, world frame.
    Vec3 Velocity() const;
    /// Sets the linear velocity (ignored while kinematic or out of the world).
    void SetVelocity(const Vec3& metresPerSecond);
    /// Angular velocity, radians/s, world frame.
    Vec3 AngularVelocity() const;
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

    /// Where the body is, world frame.
    Vec3 Position() const;
    Quat Rotation() const;
    /// Moves a kinematic body to `position` during the next step (so it pushes what it meets);
    /// a simulated body is placed there before the next step.
    void MovePosition(const Vec3& position);
    void MoveRotation(const Quat& rotation);

    /// Puts the body to rest until something wakes it.
    void Sleep();
    void WakeUp();
    bool IsSleeping() const;
    /// Whether the body is in its scene's physics world now.
    bool InWorld() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    std::unique_ptr<physics_detail::BodyState> mState;
};

}  // namespace engine
