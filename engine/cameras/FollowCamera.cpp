/*
 * Places a camera behind and above one target shared through the context, looking at a point over
 * the target's origin. WantedPlacement works out the goal from the target's present pose;
 * SnapToTarget takes it at once, while OnLateUpdate covers part of the remaining way each frame.
 * With no target, both leave the camera alone.
 */
#include "engine/cameras/FollowCamera.h"

#include <cmath>

#include "engine/core/Context.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
struct FollowTarget {
    Ref<SceneObject> target;
};

Ref<SceneObject>& TargetSlot() {
    return ContextState<FollowTarget>().target;
}

const bool kRegistered = Registry::Component<FollowCamera>("FollowCamera")
                             .Field("distance", &FollowCamera::distance)
                             .Field("height", &FollowCamera::height)
                             .Field("lookHeight", &FollowCamera::lookHeight)
                             .Field("damping", &FollowCamera::damping)
                             .Field("shoulder", &FollowCamera::shoulder)
                             .Operation("SnapToTarget", &FollowCamera::SnapToTarget);
}  // namespace

void FollowCamera::SetTarget(Ref<SceneObject> target) {
    TargetSlot() = target;
}

Ref<SceneObject> FollowCamera::Target() {
    return TargetSlot();
}

bool FollowCamera::WantedPlacement(Vec3& position, Quat& rotation) const {
    const SceneObject* target = TargetSlot().Get();
    if (!target) return false;
    // Behind the target on its heading only, so the camera does not pitch or roll with it.
    Vec3 back = target->Forward();
    back.y = 0;
    back = Normalized(back);
    // A target facing straight up or down has no heading left once y is cleared, so a fixed one
    // stands in.
    if (back == Vec3(0)) back = Axis::Forward;
    const Vec3 right = Cross(Axis::Up, back);
    const Vec3 origin = target->Position() + right * shoulder;
    // Here `back` holds the forward heading, so subtracting it moves behind. With the default
    // fields, a target at the origin heading +z puts the camera at (0, 2.5, -6).
    position = origin - back * distance + Axis::Up * height;
    const Vec3 look = origin + Axis::Up * lookHeight - position;
    // The shoulder offset is in both points and cancels out of `look`. A zero distance with equal
    // heights leaves no direction to look in, so the target's rotation is used.
    rotation = Length(look) > 1e-5f ? LookRotation(look) : target->Rotation();
    return true;
}

void FollowCamera::SnapToTarget() {
    Vec3 p;
    Quat r;
    if (WantedPlacement(p, r)) Object().SetPositionAndRotation(p, r);
}

void FollowCamera::OnLateUpdate() {
    Vec3 p;
    Quat r;
    if (!WantedPlacement(p, r)) return;
    if (damping <= 0) {
        Object().SetPositionAndRotation(p, r);
        return;
    }
    // Exponential approach: the same path whatever the frame rate.
    const float t = 1.0f - std::exp(-damping * Time::Delta());
    // At damping 5, a 0.1 s frame covers about 39% of the gap; two 0.05 s frames also leave about
    // 61%.
    SceneObject& self = Object();
    self.SetPositionAndRotation(Lerp(self.Position(), p, t), Slerp(self.Rotation(), r, t));
}

}  // namespace engine
