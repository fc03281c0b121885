#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

/// The chase camera of a car or a flying truck: after all per-frame updates it closes on a
/// point behind and above its own target (on the target's heading, so it does not roll with
/// it) and looks at the target. Independent of FollowCamera's class-wide target, so switching
/// bodies is switching camera objects.
class VehicleCamera : public Component {
public:
    /// What it follows; while empty the camera stays where it is.
    Ref<SceneObject> target;
    /// Horizontal distance behind the target, metres.
    float distance = 8;
    /// Height above the target, metres.
    float height = 3.2f;
    /// Height above the target's origin that the camera looks at, metres.
    float lookHeight = 1.2f;
    /// How fast it closes on its place, per second of game time; 0 or less snaps every frame.
    float damping = 4;

    /// Jumps to its place at once (after a cut).
    void SnapToTarget();
    /// Starts at its place.
    void OnEnable() override;
    /// Closes on its place.
    void OnLateUpdate() override;

private:
    bool Wanted(Vec3& position, Quat& rotation) const;
};

}  // namespace engine
