#pragma once

#include "engine/animation/StateBehaviour.h"
#include "engine/core/Ref.h"

class AIHitBoxDamage;
class BaseBehaviour;

/// On a monster's attack states: entering the state arms the hit box the attack table names for
/// it and switches its collider on; leaving switches it off again.
class AIAttackBehaviour : public engine::StateBehaviour {
public:
    int EnemyLayer = 10;  ///< layer the hit box reacts to; the monster's at creation
    float DamageAmount = 20;  ///< amount of this attack, from the attack table
    int HitBoxNumber = 0;  ///< index of the hit box in the monster's lists
    int animationIndex = 0;  ///< row of the attack table for this state
    /// The state opens with a wind-up: entry only readies the hit box and sounds the wind-up,
    /// and the state's clip event "OpenHitBox" on the monster arms it. Off: armed at entry.
    bool armOnEvent = false;
    /// The controller of the monster this animation belongs to (its object's or the nearest
    /// above), found at creation.
    engine::Ref<BaseBehaviour> Controller;
    /// The hit box used, found at the first entry.
    engine::Ref<AIHitBoxDamage> Damage;

    /// Finds the monster's controller.
    void OnCreate(engine::Animator& animator) override;
    /// Arms the hit box, or readies it for the clip event.
    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
    /// Disarms it.
    void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};
