/*
 * Forwards panel settings to Helper and applies a blast to the bodies around a point. The blast is
 * one pass within the call: effect, impulses, then the callback, which runs even when nothing was
 * in range.
 */
#include "game/player/Helper1.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/player/Helper.h"

void Helper1::SetPanelGroup(engine::PanelGroup* Group, float alpha, bool interactable,
                            bool blockraycast) {
    Helper::SetPanelGroup(Group, alpha, interactable, blockraycast);
}

void Helper1::DestructionBlast(const engine::Vec3& centerPoint, engine::ParticleEffect* particle,
                               float blastRadius, engine::LayerMask dectectMask, float blastForce,
                               const std::function<void()>& onBlastEnd) {
    if (particle) particle->Play();
    for (const engine::Ref<engine::Collider>& ref :
         engine::Physics::OverlapSphere(centerPoint, blastRadius, dectectMask)) {
        engine::Collider* collider = ref.Get();
        if (!collider) continue;
        const engine::SceneObject& object = collider->Object();
        engine::Log::Info("game object name is " + object.Name());
        // The body is searched for up the hierarchy, since a collider may sit on a child part.
        // Colliders without one are passed over.
        engine::Rigidbody* body = object.GetComponentInParent<engine::Rigidbody>();
        if (!body) continue;
        // The axes are the body's own: one lying on its side is pushed sideways, not up.
        body->AddMassScaledRelativeImpulse(engine::Vec3(0, 1, 0), blastForce);
        body->AddMassScaledRelativeTorqueImpulse(engine::Vec3(0, 0, 1), blastForce);
    }
    if (onBlastEnd) onBlastEnd();
}
