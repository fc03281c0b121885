/*
 * Steers both hands on each IK pass according to whether aimNshoot reports aiming. While aiming,
 * Place hands each record's weights and target pose to the animator; otherwise both hands get zero
 * weights.
 */
#include "game/combat/IKControl.h"

#include "engine/animation/Animator.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "game/combat/aimNshoot.h"

namespace {
const bool kRegistered = engine::Registry::Record<IK>("IK")
                             .Field("PositionWeight", &IK::PositionWeight)
                             .Field("RotationWeight", &IK::RotationWeight)
                             .Field("Target", &IK::Target) &&
                         engine::Registry::Component<IKControl>("IKControl")
                             .Field("LeftHandIK", &IKControl::LeftHandIK)
                             .Field("RightHandIK", &IKControl::RightHandIK)
                             .Field("animator", &IKControl::animator);

void Place(engine::Animator& animator, engine::AvatarIKGoal goal, const IK& ik) {
    animator.SetIKPositionWeight(goal, ik.PositionWeight);
    animator.SetIKRotationWeight(goal, ik.RotationWeight);
    // A hand without a target keeps its weights but has nowhere to go: the animated pose stays.
    const engine::SceneObject* target = ik.Target.Get();
    if (!target) {
        // Overrides the weights set above while leaving the record itself untouched, so a target
        // assigned later takes effect on the next pass.
        animator.SetIKPositionWeight(goal, 0);
        animator.SetIKRotationWeight(goal, 0);
        return;
    }
    animator.SetIKPosition(goal, target->Position());
    animator.SetIKRotation(goal, target->Rotation());
}
}  // namespace

void IKControl::OnStart() {
    // Replaces whatever the registered animator field held, even with an empty reference when the
    // object has no Animator; OnAnimatorIK then does nothing.
    animator = engine::Ref<engine::Animator>(Object().GetComponent<engine::Animator>());
}

void IKControl::OnAnimatorIK(int /*layer*/) {
    engine::Animator* a = animator.Get();
    if (!a) return;
    if (aimNshoot::Aiming()) {
        Place(*a, engine::AvatarIKGoal::LeftHand, LeftHandIK);
        Place(*a, engine::AvatarIKGoal::RightHand, RightHandIK);
        return;
    }
    // Written on each pass without aiming, so that no weight from the last aim stays on the
    // animator.
    for (engine::AvatarIKGoal goal :
         {engine::AvatarIKGoal::LeftHand, engine::AvatarIKGoal::RightHand}) {
        a->SetIKPositionWeight(goal, 0);
        a->SetIKRotationWeight(goal, 0);
    }
}
