/*
 * Keeps a camera behind and above the target held in its own field. Wanted computes the goal
 * placement, OnEnable jumps there, and OnLateUpdate then eases toward it each frame. An empty
 * target makes all of them do nothing.
 */
#include "engine/cameras/VehicleCamera.h"

#include <cmath>

#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<VehicleCamera>("VehicleCamera")
                             .Field("target", &VehicleCamera::target)
                             .Field("distance", &VehicleCamera::distance)
                             .Field("height", &VehicleCamera::height)
                             .Field("lookHeight", &VehicleCamera::lookHeight)
                             .Field("damping", &VehicleCamera::damping)
                             .Operation("SnapToTarget", &VehicleCamera::SnapToTarget);
}  // namespace

bool VehicleCamera::Wanted(Vec3& position, Quat& rotation) const {
    const SceneObject* t = target.Get();
    if (!t) return false;
    Vec3 back = t->Forward();
    back.y = 0;
    // A vehicle pointing almost straight up or down leaves too short a heading to normalise
    // reliably, so below 1e-4 the fixed forward axis is used.
    back = Length(back) > 1e-4f ? Normalized(back) : Axis::Forward;
    const Vec3 origin = t->Position();
    // With the default fields, a target at the origin heading +z gives (0, 3.2, -8), and `look`
    // becomes (0, -2, 8).
    position = origin - back * distance + Axis::Up * height;
    const Vec3 look = origin + Axis::Up * lookHeight - position;
    rotation = Length(look) > 1e-5f ? LookRotation(look) : t->Rotation();
    return true;
}

void VehicleCamera::SnapToTarget() {
    Vec3 p;
    Quat r;
    if (Wanted(p, r)) Object().SetPositionAndRotation(p, r);
}

// Without this the camera would glide in from wherever it was last left.
void VehicleCamera::OnEnable() {
    SnapToTarget();
}

void VehicleCamera::OnLateUpdate() {
    Vec3 p;
    Quat r;
    if (!Wanted(p, r)) return;
    SceneObject& self = Object();
    if (damping <= 0) {
        self.SetPositionAndRotation(p, r);
        return;
    }
    // At damping 4, a 0.25 s frame gives t of about 0.63; a zero time step gives 0 and holds the
    // camera still.
    const float t = 1.0f - std::exp(-damping * Time::Delta());
    self.SetPositionAndRotation(Lerp(self.Position(), p, t), Slerp(self.Rotation(), r, t));
}

}  // namespace engine
