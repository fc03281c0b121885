#pragma once

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class CapsuleCollider;
class Rigidbody;
}  // namespace engine

/// The robot's on-foot motor: a capsule rigid body moved by the animation's root motion on the
/// ground and by physics in the air, with a ground probe, turning, jumping, crouching and the
/// parameters of the locomotion blend.
class TPCharacter : public engine::Component {
public:
    float m_MovingTurnSpeed = 360;  ///< degrees per second at full forward speed
    float m_StationaryTurnSpeed = 180;  ///< degrees per second standing
    float m_JumpPower = 12;  ///< take-off speed, m/s
    float m_GravityMultiplier = 2;  ///< total gravity in the air, in multiples of normal gravity
    float m_RunCycleLegOffset = 0.2f;  ///< phase offset that picks the leading leg of a jump
    float m_MoveSpeedMultiplier = 1;  ///< scale of the root-motion displacement
    float m_AnimSpeedMultiplier = 1;  ///< playback speed while moving on the ground
    /// How far below the feet the ground probe reaches, metres; jumping and falling change it.
    float m_GroundCheckDistance = 0.1f;
    engine::LayerMask Mask;  ///< layers that count as ground
    bool CanUseSprint = false;  ///< lets the input scale the stick for sprinting

    engine::Ref<engine::Rigidbody> m_Rigidbody;
    engine::Ref<engine::Animator> m_Animator;
    bool m_IsGrounded = false;
    float m_OrigGroundCheckDistance = 0;
    static constexpr float k_Half = 0.5f;
    float m_TurnAmount = 0;  ///< radians
    float m_ForwardAmount = 0;
    engine::Vec3 m_GroundNormal{0};
    float m_CapsuleHeight = 0;
    engine::Vec3 m_CapsuleCenter{0};
    engine::Ref<engine::CapsuleCollider> m_Capsule;
    bool m_Crouching = false;

    void OnStart() override;
    /// Takes over the animator's root motion while grounded.
    void OnAnimatorMove() override;

    /// One physics step of walking: `move` in world space.
    void Move(engine::Vec3 move, bool crouch, bool jump);
    /// One physics step of strafing while aiming, from the raw stick values.
    void StrafeMotion(float turn, float forward);
    /// Fades "Forward" and "Turn" toward 0.
    void ResetAnimator();
    bool UseSprint() const { return CanUseSprint; }

private:
    bool Ready() const;
    void CheckGroundStatus();
    void HandleGroundedMovement(bool crouch, bool jump);
    void HandleAirborneMovement();
    bool HeadroomBlocked() const;
    void ScaleCapsuleForCrouching(bool crouch);
    void PreventStandingInLowHeadroom();
    void UpdateAnimator(const engine::Vec3& move);
};
