#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/animation/StateBehaviour.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Button.h"
#include "engine/weapons/DamagePackage.h"
#include "game/enemies/AIBehaviourInterface.h"
#include "game/enemies/EnemyTypes.h"

namespace engine {
class Animator;
class Collider;
class Image;
class NavMeshAgent;
class ParticleEffect;
class Rigidbody;
class WaypointFollower;
}  // namespace engine
class AIHitBoxDamage;
class FieldOfView;

/// The controller of a monster: a six-state machine run on a timed tick, walking with the
/// navigation agent, seeing through the detection cone, attacking through the hit boxes its
/// attack states arm, keeping its health and bar, and reporting one completed task at death.
class BaseBehaviour : public engine::Component, public AIBehaviourInterface<float> {
public:
    /// The attacks; a value's name is also the name of that attack's animation state.
    enum class AnimationNameAttack : std::int32_t { Attack1 = 0, Attack2 = 1, Attack3 = 2 };
    /// One row of the attack table.
    struct AnimationOverrideBaseAttack {
        AnimationNameAttack ClipName = AnimationNameAttack::Attack1;  ///< the attack state
        ColliderType Type = ColliderType::RightHand;  ///< the hit box it uses
        std::string Clip;  ///< the clip; nothing reads it
        float Damage = 0;  ///< the attack's amount
    };
    /// One row of the state redirection table.
    struct UsingState {
        State StateToWork = State::Idle;  ///< the state this row is about
        State NextState = State::Idle;  ///< nothing reads it
        bool value = false;  ///< false: requests for StateToWork go to the next row's state
    };

    State AttackState = State::Idle;  ///< the machine's current state
    float UpdateDelay = 0;  ///< seconds of game time between ticks, read at creation
    float AnimationSpeed = 1;  ///< animation playback speed, set at creation
    engine::Ref<engine::Animator> Anim;  ///< found on the same object at creation
    int EnemyLayer = 9;  ///< layer of what its attacks hurt
    float Speed = 1;  ///< navigation speed while patrolling and chasing, m/s
    engine::Ref<engine::WaypointFollower> Tracker;  ///< found on the same object at creation
    engine::Ref<engine::NavMeshAgent> Agent;  ///< found on the same object at creation
    float DetectionRange = 200;  ///< metres, copied into the cone at creation
    float AttackRange = 20;  ///< metres: strictly closer attacks, strictly farther chases
    float AttackDelay = 3;  ///< seconds: the longest wait after an attack tick
    engine::Ref<FieldOfView> View;  ///< found on the same object at creation
    std::vector<AnimationOverrideBaseAttack> BaseAttackAnimationOverrideController;
    std::string IdleState = "Idle";  ///< animation state played in Idle
    std::string WalkState = "Walk";  ///< animation state played in Patrol and Chase
    std::string DeadState = "Dead";  ///< animation state played at death
    std::string SpecialState = "Special";  ///< animation state of the special attack
    std::string HitState = "Hit";  ///< animation state played when hurt
    int AttackNumber = 0;  ///< attack variant last drawn; mirrored in "AttackNumber"
    bool useSpecial = false;  ///< attacking schedules the special attack
    float SpecialDamage = 300;  ///< amount the special attack reports
    engine::Ref<engine::ParticleEffect> SpecialParticle;  ///< effect of the special attack
    float SpecialAttackDelay = 2;  ///< seconds from an attack tick to the special attack
    std::vector<UsingState> StateConditions;  ///< the redirection table
    std::vector<engine::Ref<engine::Collider>> HitBox;  ///< hit-box colliders, built when enabled
    std::vector<engine::Ref<AIHitBoxDamage>> HitBoxDamageCache;  ///< hit boxes, same index
    engine::Ref<engine::Image> FG;  ///< health bar foreground; its parent is the bar
    float Health = 0;  ///< current health; its value at enabling is the full health
    float MaxHealth = 0;  ///< full health, copied from Health when enabled
    bool isDead = false;  ///< set once, at death
    engine::Ref<engine::SceneObject> Pelvis;  ///< root bone of the ragdoll
    std::vector<engine::Ref<engine::Rigidbody>> body;  ///< bodies under Pelvis, built at creation
    std::vector<engine::Ref<engine::Collider>> Col;  ///< colliders under Pelvis, at creation
    bool useAnimation = false;  ///< the monster may do without a ragdoll
    std::vector<engine::PressAction> EventDead;  ///< run at death
    float DelayTime = 2;  ///< seconds from death to the second stage
    std::vector<engine::PressAction> DelayedEventDead;  ///< run DelayTime after death
    bool isStarted = false;  ///< the tick routine keeps running while set
    bool isWaitingForRealTime = false;  ///< nothing reads it
    /// Sounded where the monster stands when an attack winds up; empty: silent.
    engine::AudioClipRef WindUpClip;
    /// The monster's body takes on this colour (by its alpha) while an attack winds up, so the
    /// blow is seen coming; alpha 0 leaves it as it is.
    engine::Color WindUpTint{1, 1, 1, 0};

    // The machine's work, one tick each.
    void Idle() override;
    void Rampage() override;
    void Patrol() override;
    void Chase() override;
    void Attack() override;
    void Dead() override;
    /// The damage receiver: logs, hurts, and requests Dead when health runs out.
    void RecieveDamage(float DamageAmount) override;
    /// Same as RecieveDamage.
    void Damage(float Amount) { RecieveDamage(Amount); }
    /// Same as RecieveDamage.
    void ApplyDamage(float Amount) { RecieveDamage(Amount); }
    /// A weapon-kit hit: RecieveDamage with the package's amount.
    void ApplyDamage(engine::DamagePackage package) {
        RecieveDamage(static_cast<float>(package.Damage));
    }

    /// Requests a state through the redirection table.
    void UpdateState(State NextState);
    /// The redirection step: sets AttackState; true when a redirection took place.
    bool ChangeState(State NextState);
    /// The attack tick: opens the attack parameters, attacks, schedules ResetAnimator.
    void StartAttack();
    /// Closes the attack parameters.
    void StopAttack();
    /// Attack number back to 0 and the attack parameters closed.
    void ResetAnimator();
    /// The special attack (by its timed call): suspends the machine.
    void SpecialAttack();
    /// Plays the special effect (called by name from the special animation).
    void StartFireThrow();
    /// Stops the special effect and resumes the machine (called by name from the animation).
    void StopFireThrow();
    /// Row of the attack table for an attack state; 0 when none matches.
    int GiveIndex(const engine::AnimatorStateInfo& state) const;
    /// Index of the first hit box of that type; 0 when none matches.
    int GiveIndex(ColliderType type) const;
    /// Reports a melee hit in the log.
    void GiveDamage(float Damage);
    /// Turns at once to face the target on the horizontal plane.
    void LookAtCustom(const engine::SceneObject* target);
    /// Ragdoll bodies simulated and colliders on when true; kinematic and off when false.
    void RagdollActive(bool value);
    /// Collects the hit boxes on this object and its active descendants.
    void RetrieveAllCollider();
    /// Switches every hit-box collider off.
    void DisableAllCollider();
    /// Switches on the hit box at `index` and arms it with `amount` against `layer`.
    void ArmHitBox(int index, float amount, int layer);
    /// An attack winds up: sounds it and keeps the hit box for OpenHitBox.
    void ReadyStrike(int index, float amount, int layer);
    /// The wind-up is over (by the attack clip's event): arms the readied hit box, unless the
    /// fight is over.
    void OpenHitBox();
    /// Forgets a readied hit box (the attack state was left).
    void CancelStrike();

    /// Finds its components, sets speeds, prepares the ragdoll.
    void OnCreate() override;
    /// Starts the tick (whose first tick runs at once), collects the hit boxes, fills the bar.
    void OnEnable() override;

protected:
    /// Starts a tick routine, ending one still waiting.
    void StartTicking();
    /// Whether the cone's target is set and its object active.
    bool TargetPresent() const;
    /// The cone's target object, or null.
    engine::SceneObject* TargetObject() const;

private:
    engine::Routine UpdateEnum();
    engine::Routine DelayCall(float delay);
    void Play(const std::string& state);
    void RunEvents(const std::vector<engine::PressAction>& events, const char* list);
    void ClearAttack();
    bool StandDown();

    struct Strike {
        int index = 0;
        float amount = 0;
        int layer = 0;
    };
    std::optional<Strike> mStrike;  // readied by a wind-up, armed by OpenHitBox
    std::optional<engine::Color> mUntinted;  // the body's colour while the wind-up tints it
    void Untint();

    float mWaitDelay = 0;  // the tick's wait, made once at creation
    std::uint64_t mAttackFrame = ~std::uint64_t{0};  // frame of the last attack tick
    engine::RoutineId mTick = 0;
    bool mWarnedRedirect = false;
};
