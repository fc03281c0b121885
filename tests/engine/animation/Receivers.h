#pragma once

#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/StateBehaviour.h"
#include "engine/core/Component.h"

namespace animtest {

std::vector<std::string>& Journal();

/// Receives the clip events "LeftFoot", "RightFoot" and "Mark".
class EventReceiver : public engine::Component {
public:
    void LeftFoot();
    void RightFoot();
    void Mark();
};

/// Takes root motion in OnAnimatorMove.
class RootMotionReceiver : public engine::Component {
public:
    void OnAnimatorMove() override;
    int moves = 0;
    engine::Vec3 received{0};
};

/// Sets the left-hand goal in the IK pass.
class IKSetter : public engine::Component {
public:
    void OnAnimatorIK(int layer) override;
    bool setGoals = true;
    float positionWeight = 0.75f;
};

/// Records enter and exit with the state's information.
class RecordingBehaviour : public engine::StateBehaviour {
public:
    std::string tag = "b";
    float amount = 20;
    int enters = 0;
    int exits = 0;
    void OnCreate(engine::Animator& animator) override;
    void OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
    void OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo& state) override;
};

}  // namespace animtest
