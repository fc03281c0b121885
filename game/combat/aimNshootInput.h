#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class aimNshoot;

/// Hands the aim and fire buttons and the touch pad to the robot's aimNshoot every frame, until
/// the robot is destroyed.
class aimNshootInput : public engine::Component {
public:
    bool _debug = false;  ///< not read
    bool CanControl = true;  ///< cleared for good by the robot's destruction
    bool Aim = false;  ///< "Zoom" went down this frame
    bool Fire = false;  ///< "Fire" went down this frame
    float TouchPadMouseX = 0;
    float TouchPadMouseY = 0;
    engine::Ref<aimNshoot> _aimNshoot;  ///< found on the first frame

    void OnStart() override;
    void OnUpdate() override;
    /// Stops the input and plays the death animation.
    void HandleOnDead();
};
