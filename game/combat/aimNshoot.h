#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
}

/// The shooting input of one frame, filled by aimNshootInput.
struct InputValue {
    bool Aim = false;  ///< the aim button went down this frame
    bool Fire = false;  ///< the fire button went down this frame
    float TouchPadMouseX = 0;
    float TouchPadMouseY = 0;

    void AssignValue(bool _Aim, bool _Fire, float _TouchPadMouseX, float _TouchPadMouseY) {
        Aim = _Aim;
        Fire = _Fire;
        TouchPadMouseX = _TouchPadMouseX;
        TouchPadMouseY = _TouchPadMouseY;
    }
};

/// The robot's aiming controller. The first robot created registers itself class-wide; the
/// movement reads its aiming view through Aiming().
class aimNshoot : public engine::Component {
public:
    /// The registered controller; the first one created keeps it while it exists.
    static engine::Ref<aimNshoot> Instance;

    InputValue _inputs;
    engine::Ref<engine::Animator> _anim;  ///< found on the first frame
    bool isAiming = false;  ///< the aiming view is on
    bool isShooting = false;  ///< a shot is requested this frame

    /// isAiming of the registered controller; false without one.
    static bool Aiming();
    /// Sets isAiming of the registered controller; nothing without one.
    static void SetAiming(bool aiming);

    void OnCreate() override;
    void OnStart() override;
    /// Each aim press flips the view once.
    void OnUpdate() override;
};
