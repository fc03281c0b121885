/*
 * Turns movement requests into body rotation, jumps, crouching and animator parameters. OnStart
 * must run first, as it finds the components and saves the standing capsule size. Move then probes
 * the ground, turns, handles jump or air, fits the capsule and feeds the animator, in that order,
 * because each step uses the state left by the one before. Walking speed comes back the other way:
 * OnAnimatorMove turns the animation's displacement into body velocity while grounded.
 */
#include "game/combat/TPCharacter.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace {
const bool kRegistered = engine::Registry::Component<TPCharacter>("TPCharacter")
                             .Field("m_MovingTurnSpeed", &TPCharacter::m_MovingTurnSpeed)
                             .Field("m_StationaryTurnSpeed", &TPCharacter::m_StationaryTurnSpeed)
                             .Field("m_JumpPower", &TPCharacter::m_JumpPower)
                             .Field("m_GravityMultiplier", &TPCharacter::m_GravityMultiplier)
                             .Field("m_RunCycleLegOffset", &TPCharacter::m_RunCycleLegOffset)
                             .Field("m_MoveSpeedMultiplier", &TPCharacter::m_MoveSpeedMultiplier)
                             .Field("m_AnimSpeedMultiplier", &TPCharacter::m_AnimSpeedMultiplier)
                             .Field("m_GroundCheckDistance", &TPCharacter::m_GroundCheckDistance)
                             .Field("Mask", &TPCharacter::Mask)
                             .Field("CanUseSprint", &TPCharacter::CanUseSprint)
                             .Field("m_IsGrounded", &TPCharacter::m_IsGrounded)
                             .Field("m_Crouching", &TPCharacter::m_Crouching);

// Damping time given to SetFloat together with the step length.
constexpr float kDamp = 0.1f;
const engine::Vec3 kUp{0, 1, 0};
}  // namespace

void TPCharacter::OnStart() {
    engine::SceneObject& self = Object();
    m_Animator = engine::Ref<engine::Animator>(self.GetComponent<engine::Animator>());
    m_Rigidbody = engine::Ref<engine::Rigidbody>(self.GetComponent<engine::Rigidbody>());
    m_Capsule = engine::Ref<engine::CapsuleCollider>(self.GetComponent<engine::CapsuleCollider>());
    if (engine::CapsuleCollider* capsule = m_Capsule.Get()) {
        // The standing size is kept for two uses: restoring the capsule after a crouch and
        // measuring headroom.
        m_CapsuleHeight = capsule->height;
        m_CapsuleCenter = capsule->center;
    }
    // The motor turns the body itself; collisions must not tip it over.
    if (engine::Rigidbody* body = m_Rigidbody.Get()) body->FreezeRotation(true);
    if (engine::Animator* animator = m_Animator.Get()) animator->SetRootMotionReceiver(true);
    // Jumping and air movement overwrite m_GroundCheckDistance, so the configured value is saved
    // for the descent.
    m_OrigGroundCheckDistance = m_GroundCheckDistance;
}

// Guards Move and StrafeMotion. The helpers they call dereference these references unchecked, so a
// new entry point needs the same test.
bool TPCharacter::Ready() const {
    return m_Rigidbody.Get() && m_Capsule.Get() && m_Animator.Get();
}

void TPCharacter::Move(engine::Vec3 move, bool crouch, bool jump) {
    if (!Ready()) return;
    // Only shortens: (1, 0, 1) becomes about (0.71, 0, 0.71), while a half-strength input of
    // length 0.5 keeps its strength.
    if (glm::length(move) > 1) move = glm::normalize(move);
    move = Object().InverseTransformDirection(move);
    // Must come before the projection below, which uses the normal found here, and before the
    // choice between ground and air.
    CheckGroundStatus();
    move = move - m_GroundNormal * glm::dot(move, m_GroundNormal);
    // Angle in radians from straight ahead: x = 0, z = 1 gives 0, and x = 1, z = 0 gives about
    // 1.57.
    m_TurnAmount = std::atan2(move.x, move.z);
    m_ForwardAmount = move.z;

    const float t = std::clamp(m_ForwardAmount, 0.0f, 1.0f);
    // Blends the two turn speeds by forward motion. With 180 stationary and 360 moving, t = 0.5
    // gives 270; moving backward counts as t = 0.
    const float turnSpeed = m_StationaryTurnSpeed + (m_MovingTurnSpeed - m_StationaryTurnSpeed) * t;
    Object().Rotate(engine::Vec3(0, m_TurnAmount * turnSpeed * engine::Time::FixedDelta(), 0));

    if (m_IsGrounded)
        HandleGroundedMovement(crouch, jump);
    else
        HandleAirborneMovement();

    // Runs after the jump, which clears m_IsGrounded, so a step that takes off is already treated
    // as airborne by the crouch and animator code.
    ScaleCapsuleForCrouching(crouch);
    PreventStandingInLowHeadroom();
    UpdateAnimator(move);
}

void TPCharacter::CheckGroundStatus() {
    engine::CapsuleCollider& capsule = *m_Capsule.Get();
    // With a radius of 0.3 and a probe radius of 0.15, lift is 0.4 and the sphere's bottom starts
    // 0.25 above the feet. A check distance of 0.1 gives a reach of 0.35, which ends 0.1 below
    // them.
    const float lift = capsule.radius + 0.1f;
    const float probeRadius = capsule.radius * k_Half;
    // The sphere starts above the feet, so its reach adds the gap between its bottom and the
    // feet: m_GroundCheckDistance is then the depth below the feet that still counts as ground.
    const float reach = m_GroundCheckDistance + lift - probeRadius;
    const auto hit = engine::Physics::SphereCast(Object().Position() + kUp * lift, probeRadius,
                                                 -kUp, reach, Mask, engine::QueryTriggers::Ignore);
    engine::Animator& animator = *m_Animator.Get();
    if (hit) {
        m_GroundNormal = hit->normal;
        m_IsGrounded = true;
        animator.applyRootMotion = true;
    } else {
        m_IsGrounded = false;
        // Resets the normal so that the last slope does not tilt movement in the air.
        m_GroundNormal = kUp;
        animator.applyRootMotion = false;
    }
}

void TPCharacter::HandleGroundedMovement(bool crouch, bool jump) {
    engine::Animator& animator = *m_Animator.Get();
    // A jump needs no crouch request and the animator's layer 0 in the state "Grounded", so a
    // request during another state is dropped, not queued.
    if (!jump || crouch || animator.CurrentStateName(0) != "Grounded") return;
    engine::Rigidbody& body = *m_Rigidbody.Get();
    const engine::Vec3 v = body.Velocity();
    // Replaces the vertical speed instead of adding to it, so the takeoff speed does not depend on
    // the previous vertical motion.
    body.SetVelocity(engine::Vec3(v.x, m_JumpPower, v.z));
    m_IsGrounded = false;
    animator.applyRootMotion = false;
    m_GroundCheckDistance = 0.1f;
}

void TPCharacter::HandleAirborneMovement() {
    engine::Rigidbody& body = *m_Rigidbody.Get();
    engine::Vec3 gravity = engine::Physics::kDefaultGravity;
    if (engine::PhysicsWorld* world = engine::Physics::ActiveWorld()) gravity = world->Gravity();
    // As an acceleration, so that the total is the multiple of gravity whatever the mass.
    body.AddForce(gravity * m_GravityMultiplier - gravity, engine::ForceMode::Acceleration);
    // While rising, the very short probe keeps the ground just left from being found again. Once
    // falling, the configured distance returns so that landing is detected.
    m_GroundCheckDistance = body.Velocity().y < 0 ? m_OrigGroundCheckDistance : 0.01f;
}

bool TPCharacter::HeadroomBlocked() const {
    const engine::CapsuleCollider& capsule = *m_Capsule.Get();
    const float radius = capsule.radius * k_Half;
    // Starts near the feet and sweeps up to the saved standing height, not the current one, so a
    // crouched character learns whether it could stand.
    const engine::Vec3 origin = m_Rigidbody.Get()->Position() + kUp * radius;
    return engine::Physics::SphereCast(origin, radius, kUp, m_CapsuleHeight - radius,
                                       engine::LayerMask::Everything(),
                                       engine::QueryTriggers::Ignore)
        .has_value();
}

void TPCharacter::ScaleCapsuleForCrouching(bool crouch) {
    engine::CapsuleCollider& capsule = *m_Capsule.Get();
    if (m_IsGrounded && crouch) {
        // Without this return the capsule would halve on each step: 1.6, 0.8, 0.4.
        if (m_Crouching) return;
        capsule.SetHeight(capsule.height / 2);
        capsule.SetCenter(capsule.center / 2.0f);
        m_Crouching = true;
        return;
    }
    // Not asking to crouch is not enough to stand up: under an obstacle the capsule keeps its
    // current size and the crouch state holds.
    if (HeadroomBlocked()) {
        m_Crouching = true;
        return;
    }
    capsule.SetHeight(m_CapsuleHeight);
    capsule.SetCenter(m_CapsuleCenter);
    m_Crouching = false;
}

void TPCharacter::PreventStandingInLowHeadroom() {
    if (!m_Crouching && HeadroomBlocked()) m_Crouching = true;
}

void TPCharacter::UpdateAnimator(const engine::Vec3& move) {
    engine::Animator& animator = *m_Animator.Get();
    const float dt = engine::Time::FixedDelta();
    animator.SetFloat("Forward", m_ForwardAmount, kDamp, dt);
    animator.SetFloat("Turn", m_TurnAmount, kDamp, dt);
    animator.SetBool("Crouch", m_Crouching);
    animator.SetBool("OnGround", m_IsGrounded);
    if (!m_IsGrounded) animator.SetFloat("Jump", m_Rigidbody.Get()->Velocity().y);

    const float phase = animator.NormalizedTime(0) + m_RunCycleLegOffset;
    // Keeps the fraction of the current loop: a phase of 2.7 gives 0.7. Its side of k_Half sets
    // the sign of JumpLeg, and the forward amount sets its size.
    const float cycle = phase - std::floor(phase);
    const float jumpLeg = (cycle < k_Half ? 1.0f : -1.0f) * m_ForwardAmount;
    // Written only on the ground, so during a jump the parameter keeps its value from the last
    // grounded step.
    if (m_IsGrounded) animator.SetFloat("JumpLeg", jumpLeg);

    const bool moving = move.x != 0 || move.y != 0 || move.z != 0;
    // The multiplier applies only to movement on the ground; idle and airborne animation play at
    // normal speed.
    animator.speed = m_IsGrounded && moving ? m_AnimSpeedMultiplier : 1.0f;
}

void TPCharacter::OnAnimatorMove() {
    engine::Animator* animator = m_Animator.Get();
    engine::Rigidbody* body = m_Rigidbody.Get();
    const float dt = engine::Time::Delta();
    // The dt test prevents a division by zero below, and in the air the body keeps its own
    // momentum.
    if (!animator || !body || !m_IsGrounded || dt <= 0) return;
    // Displacement over time gives velocity: 0.05 in 0.02 seconds is 2.5 per second before the
    // multiplier. The body's own vertical speed is kept, so gravity still acts.
    const engine::Vec3 v = animator->DeltaPosition() * m_MoveSpeedMultiplier / dt;
    body->SetVelocity(engine::Vec3(v.x, body->Velocity().y, v.z));
}

// Refreshes the ground state and the strafe parameters only; unlike Move it does not turn, jump,
// add extra gravity or change the capsule.
void TPCharacter::StrafeMotion(float turn, float forward) {
    if (!Ready()) return;
    CheckGroundStatus();
    engine::Animator& animator = *m_Animator.Get();
    const float dt = engine::Time::FixedDelta();
    animator.SetFloat("StrafeForward", forward, kDamp, dt);
    animator.SetFloat("StrafeTurn", turn, kDamp, dt);
    animator.SetBool("OnGround", m_IsGrounded);
    if (!m_IsGrounded) animator.SetFloat("Jump", m_Rigidbody.Get()->Velocity().y);
}

// Needs only the animator, not the full Ready test. It passes the same damping as Move and leaves
// the strafe parameters alone.
void TPCharacter::ResetAnimator() {
    engine::Animator* animator = m_Animator.Get();
    if (!animator) return;
    const float dt = engine::Time::FixedDelta();
    animator->SetFloat("Forward", 0, kDamp, dt);
    animator->SetFloat("Turn", 0, kDamp, dt);
}
