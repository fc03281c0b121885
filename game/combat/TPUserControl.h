#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class SceneObject;
}
class TPCharacter;

/// Touch input for the robot on foot: the stick becomes a camera-relative move vector handed to
/// the motor every physics step; while aiming the motor strafes instead.
class TPUserControl : public engine::Component {
public:
    engine::Ref<TPCharacter> m_Character;  ///< the motor on this body, found on the first frame
    engine::Ref<engine::SceneObject> m_Cam;  ///< the main camera, found on the first frame
    engine::Vec3 m_CamForward{0};  ///< kept for the scene files; the movement does not read it
    engine::Vec3 m_Move{0};  ///< world-space move of the current physics step
    bool m_Jump = false;  ///< a jump press waiting for the next physics step

    void OnStart() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;
};
