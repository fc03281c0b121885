/*
 * Polls the aim and fire buttons and the touch pad once per frame and copies them into the
 * `_inputs` record of the aimNshoot on the same object. OnStart finds that controller and hooks
 * HandleOnDead into the Dead component's delegate, so it has to run before input can pass on or
 * death can stop it. After HandleOnDead the polling stays off and the record stays zeroed.
 */
#include "game/combat/aimNshootInput.h"

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/input/TouchInput.h"
#include "game/combat/aimNshoot.h"
#include "game/player/Dead.h"

namespace {
const bool kRegistered = engine::Registry::Component<aimNshootInput>("aimNshootInput")
                             .Field("_debug", &aimNshootInput::_debug)
                             .Field("CanControl", &aimNshootInput::CanControl)
                             .Operation("HandleOnDead", &aimNshootInput::HandleOnDead);

// Runs during static initialisation, like the registration above; the second declaration is made
// only if the first one returns true.
const bool kButtons =
    engine::TouchInput::DeclareButton("Zoom") && engine::TouchInput::DeclareButton("Fire");
const bool kAxes =
    engine::TouchInput::DeclareAxis("Mouse X") && engine::TouchInput::DeclareAxis("Mouse Y");
}  // namespace

void aimNshootInput::OnStart() {
    engine::SceneObject& self = Object();
    if (aimNshoot* controller = self.GetComponent<aimNshoot>())
        _aimNshoot = engine::Ref<aimNshoot>(controller);
    else
        engine::Log::Error("Error " + self.Name() +
                           " doesn't contain aimNshoot script while aimNshootInput has a "
                           "requirement");
    if (Dead* dead = self.GetComponent<Dead>()) {
        // The callback holds a Ref instead of a bare `this`, so a call after this component is
        // gone finds null and does nothing.
        const engine::Ref<aimNshootInput> me(this);
        dead->OnDeadDelegate.push_back([me] {
            if (aimNshootInput* input = me.Get()) input->HandleOnDead();
        });
    } else {
        engine::Log::Error("aimNshootInput on \"" + self.Path() +
                           "\": no Dead component, the robot's destruction will not stop it");
    }
}

void aimNshootInput::OnUpdate() {
    if (!CanControl) return;
    // A press is true for one frame and the record is rewritten each frame, so a press does not
    // carry over into the next frame's record.
    Aim = engine::TouchInput::GetButtonDown("Zoom");
    Fire = engine::TouchInput::GetButtonDown("Fire");
    TouchPadMouseX = engine::TouchInput::GetAxis("Mouse X");
    TouchPadMouseY = engine::TouchInput::GetAxis("Mouse Y");
    if (aimNshoot* controller = _aimNshoot.Get())
        controller->_inputs.AssignValue(Aim, Fire, TouchPadMouseX, TouchPadMouseY);
}

void aimNshootInput::HandleOnDead() {
    // Cleared before the record is zeroed: from here OnUpdate returns before polling, so nothing
    // refills what is emptied below.
    CanControl = false;
    // The record would otherwise keep the last frame's presses and pad for good: a dead robot
    // flipping its view every frame, firing every step and turning on its own.
    if (aimNshoot* controller = _aimNshoot.Get())
        controller->_inputs.AssignValue(false, false, 0, 0);
    if (engine::Animator* anim = Object().GetComponent<engine::Animator>())
        anim->SetTrigger("Dead");
}
