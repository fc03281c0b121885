#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class SceneObject;
}  // namespace engine

/// Where one hand goes while aiming, and how much.
struct IK {
    float PositionWeight = 0;  ///< 0 to 1
    float RotationWeight = 0;  ///< 0 to 1
    engine::Ref<engine::SceneObject> Target;  ///< the hand's goal
};

/// Holds both hands on the gun by inverse kinematics while the robot aims.
class IKControl : public engine::Component {
public:
    IK LeftHandIK;
    IK RightHandIK;
    engine::Ref<engine::Animator> animator;  ///< found on the first frame

    void OnStart() override;
    void OnAnimatorIK(int layer) override;
};
