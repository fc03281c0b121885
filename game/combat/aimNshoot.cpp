#include "game/combat/aimNshoot.h"

#include "engine/animation/Animator.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"

engine::Ref<aimNshoot> aimNshoot::Instance;

namespace {
const bool kRegistered = engine::Registry::Component<aimNshoot>("aimNshoot")
                             .Field("isAiming", &aimNshoot::isAiming)
                             .Field("isShooting", &aimNshoot::isShooting);
}  // namespace

bool aimNshoot::Aiming() {
    const aimNshoot* instance = Instance.Get();
    return instance && instance->isAiming;
}

void aimNshoot::SetAiming(bool aiming) {
    if (aimNshoot* instance = Instance.Get()) instance->isAiming = aiming;
}

void aimNshoot::OnCreate() {
    if (!Instance.Get()) Instance = engine::Ref<aimNshoot>(this);
}

void aimNshoot::OnStart() {
    _anim = engine::Ref<engine::Animator>(Object().GetComponent<engine::Animator>());
}

void aimNshoot::OnUpdate() {
    if (_inputs.Aim) isAiming = !isAiming;
    isShooting = _inputs.Fire;
    if (engine::Animator* anim = _anim.Get()) anim->SetBool("Aim", isAiming);
}
