#include "engine/model/ChangeRig.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<ChangeRig>("ChangeRig")
                             .Field("foldState", &ChangeRig::foldState)
                             .Field("unfoldState", &ChangeRig::unfoldState)
                             .Field("before", &ChangeRig::before)
                             .Field("after", &ChangeRig::after)
                             .Field("plates", &ChangeRig::plates)
                             .Field("plateAngle", &ChangeRig::plateAngle)
                             .Field("closedAngle", &ChangeRig::closedAngle)
                             .Field("turns", &ChangeRig::turns);

float Smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
}  // namespace

float ChangeRig::Progress() const {
    const Animator* animator = GetComponent<Animator>();
    if (!animator || !animator->Controller()) return -1;
    const AnimatorStateInfo info = animator->GetCurrentStateInfo(0);
    // A looping state counts its first pass only: the change is over once it has played.
    const float t = std::clamp(info.normalizedTime, 0.0f, 1.0f);
    if (info.IsName(foldState)) return t;
    if (info.IsName(unfoldState)) return 1 - t;
    return -1;
}

void ChangeRig::OnLateUpdate() {
    const float progress = Progress();
    if (progress < 0) return;
    // The old look is gone by three fifths of the way, the new one comes from two fifths on,
    // so for a moment the plates close over both.
    const float out = Smooth(0.0f, 0.6f, progress), in = Smooth(0.4f, 1.0f, progress);
    const float spin = 360 * turns;
    if (SceneObject* o = before.Get()) {
        o->SetLocalScale(Vec3(std::max(1 - out, 0.001f)));
        o->SetLocalEulerAngles(Vec3(0, spin * out, 0));
    }
    if (SceneObject* o = after.Get()) {
        o->SetLocalScale(Vec3(std::max(in, 0.001f)));
        o->SetLocalEulerAngles(Vec3(0, spin * (in - 1), 0));
    }
    // Plates close in the middle of the change and open again for the new body.
    const float closed = Smooth(0.1f, 0.45f, progress) * (1 - Smooth(0.6f, 0.95f, progress));
    for (const Ref<SceneObject>& ref : plates)
        if (SceneObject* plate = ref.Get()) {
            const float side = plate->LocalPosition().z >= 0 ? 1.0f : -1.0f;
            plate->SetLocalEulerAngles(
                Vec3(side * (plateAngle + (closedAngle - plateAngle) * closed), 0, 0));
        }
}

}  // namespace engine
