// Components and behaviours that record what the animation system calls on them.
#include "tests/engine/animation/Receivers.h"

#include <sstream>

#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"

namespace animtest {

// The list is created on first use and shared by the receivers below, so their entries stand in
// the order of the calls, whichever object made them. Callers get a reference they can change, so
// a test that compares the whole list needs it empty at its start.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// Clip event entries are the object's name, a space and the function's name, such as "Robot Mark".
// Tests compare these texts exactly, so the format is part of what they check.
void EventReceiver::LeftFoot() {
    Journal().push_back(Object().Name() + " LeftFoot");
}
void EventReceiver::RightFoot() {
    Journal().push_back(Object().Name() + " RightFoot");
}
void EventReceiver::Mark() {
    Journal().push_back(Object().Name() + " Mark");
}

// Sums the per-frame deltas, so received is the total root motion over the counted calls. It only
// records the motion and does not move the object itself.
void RootMotionReceiver::OnAnimatorMove() {
    auto* animator = GetComponent<engine::Animator>();
    ++moves;
    received += animator->DeltaPosition();
    std::ostringstream s;
    s << Object().Name() << " move";
    Journal().push_back(s.str());
}

// The call is recorded before setGoals is looked at, so the journal shows the IK pass even when no
// goal is set. The position weight can be chosen by a test, while the rotation weight is fixed at
// 0.5.
void IKSetter::OnAnimatorIK(int layer) {
    auto* animator = GetComponent<engine::Animator>();
    Journal().push_back(Object().Name() + " IK " + std::to_string(layer));
    if (!setGoals) return;
    animator->SetIKPosition(engine::AvatarIKGoal::LeftHand, {1, 2, 3});
    animator->SetIKRotation(engine::AvatarIKGoal::LeftHand, engine::Euler(0, 90, 0));
    animator->SetIKPositionWeight(engine::AvatarIKGoal::LeftHand, positionWeight);
    animator->SetIKRotationWeight(engine::AvatarIKGoal::LeftHand, 0.5f);
}

// The tag tells several behaviours apart in the journal. As it is read here, a value from a
// definition appears only if it was filled in before this call.
void RecordingBehaviour::OnCreate(engine::Animator& animator) {
    Journal().push_back("create " + tag + " on " + animator.Object().Name());
}

// Records the entered state and also what the Animator reports as current at that moment, so a
// test can see whether the switch has happened when the callback runs. Entering Move at time 0
// with the default tag, and Move already current, gives "enter Move b layer 0 t 0 current Move".
void RecordingBehaviour::OnStateEnter(engine::Animator& animator,
                                      const engine::AnimatorStateInfo& state) {
    ++enters;
    std::ostringstream s;
    s << "enter " << state.name << " " << tag << " layer " << state.layer << " t "
      << state.normalizedTime << " current " << animator.CurrentStateName(state.layer);
    Journal().push_back(s.str());
}

void RecordingBehaviour::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo& state) {
    ++exits;
    std::ostringstream s;
    s << "exit " << state.name << " " << tag << " layer " << state.layer;
    Journal().push_back(s.str());
}

namespace {
// The operation names are the link between an event's function text in a controller and the method
// called, so "Mark" here must match "Mark" in the JSON exactly.
const bool kEvents = engine::Registry::Component<EventReceiver>("TestEventReceiver")
                         .Operation("LeftFoot", &EventReceiver::LeftFoot)
                         .Operation("RightFoot", &EventReceiver::RightFoot)
                         .Operation("Mark", &EventReceiver::Mark);
const bool kMove = engine::Registry::Component<RootMotionReceiver>("TestRootMotionReceiver");
const bool kIK = engine::Registry::Component<IKSetter>("TestIKSetter");
// Only tag and amount can be set from a definition; the enter and exit counts stay out because
// they are results.
const bool kBehaviour =
    engine::StateBehaviours::Register<RecordingBehaviour>("TestRecordingBehaviour")
        .Field("tag", &RecordingBehaviour::tag)
        .Field("amount", &RecordingBehaviour::amount);
}  // namespace

}  // namespace animtest
