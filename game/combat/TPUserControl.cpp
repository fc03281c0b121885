/*
 * Turns the touch stick and buttons into one order for the robot's motor in each physics step.
 * Frames only collect the jump press; the physics step reads the stick, builds the move from the
 * camera's axes and then either walks or strafes, depending on aimNshoot's aiming state. The
 * camera and motor are looked up once at the start, and either may be missing.
 */
#include "game/combat/TPUserControl.h"

#include "engine/core/Application.h"
#include "engine/core/Camera.h"
#include "engine/core/Keys.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/input/TouchInput.h"
#include "game/combat/TPCharacter.h"
#include "game/combat/aimNshoot.h"

namespace {
const bool kRegistered = engine::Registry::Component<TPUserControl>("TPUserControl")
                             .Field("m_CamForward", &TPUserControl::m_CamForward)
                             .Field("m_Move", &TPUserControl::m_Move)
                             .Field("m_Jump", &TPUserControl::m_Jump);

// These names must stay the same as the ones read in OnFixedUpdate.
const bool kAxes = engine::TouchInput::DeclareAxis("Joystick Move X") &&
                   engine::TouchInput::DeclareAxis("Joystick Move Y");
const bool kButtons =
    engine::TouchInput::DeclareButton("Jump") && engine::TouchInput::DeclareButton("Sprint");
}  // namespace

void TPUserControl::OnStart() {
    if (engine::Camera* camera = engine::Camera::Main())
        m_Cam = engine::Ref<engine::SceneObject>(camera->Object());
    else
        engine::Log::Warning(
            "Warning: no main camera found. Third person character needs a Camera tagged "
            "\"MainCamera\", for camera-relative controls.");
    m_Character = engine::Ref<TPCharacter>(Object().GetComponent<TPCharacter>());
}

void TPUserControl::OnUpdate() {
    // Latched until the next physics step, so a press between two steps is not lost.
    if (!m_Jump) m_Jump = engine::TouchInput::GetButtonDown("Jump");
}

void TPUserControl::OnFixedUpdate() {
    const float h = engine::TouchInput::GetAxis("Joystick Move X");
    const float v = engine::TouchInput::GetAxis("Joystick Move Y");
    const bool crouch = engine::Application::IsKeyHeld(engine::Key::C);

    // Without a camera there is no direction to move in.
    if (const engine::SceneObject* cam = m_Cam.Get())
        m_Move = v * cam->Forward() + h * cam->Right();
    else
        m_Move = engine::Vec3(0);

    TPCharacter* character = m_Character.Get();
    // For a robot that may sprint, the stick is halved unless the button is held: a push of 0.6
    // becomes 0.3 walking and 1.2 sprinting. Without that ability it stays 0.6.
    if (character && character->UseSprint())
        m_Move *= engine::TouchInput::GetButton("Sprint") ? 2.0f : 0.5f;

    if (character) {
        // Strafing takes the raw stick values, so neither the camera's direction nor the sprint
        // scale affects it, and a jump press is not passed on. The walking parameters are faded
        // first.
        if (aimNshoot::Aiming()) {
            character->ResetAnimator();
            character->StrafeMotion(h, v);
        } else {
            character->Move(m_Move, crouch, m_Jump);
        }
    }
    // Cleared even when the press was not used, so a jump pressed while aiming does not go off
    // after aiming ends. When one frame runs two physics steps, only the first one jumps.
    m_Jump = false;
}
