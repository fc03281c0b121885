#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

/// Moves its object (the main camera) smoothly after the class-wide target, after all per-frame
/// updates. While the component is disabled the camera is left where it is.
class FollowCamera : public Component {
public:
    /// Horizontal distance behind the target, world units.
    float distance = 6;
    /// Height above the target, world units.
    float height = 2.5f;
    /// Height above the target's origin that the camera looks at, world units.
    float lookHeight = 1;
    /// Sideways offset to the target's right of both the camera and the point it looks at, world
    /// units: an over-the-shoulder view.
    float shoulder = 0;
    /// How fast the camera closes on its wanted placement, per second of game time; 0 or less
    /// snaps to it every frame.
    float damping = 5;

    /// Sets the target every follow camera tracks; empty stops them. Kept across scenes, and
    /// empty once the target is destroyed.
    static void SetTarget(Ref<SceneObject> target);
    /// The current target, or empty.
    static Ref<SceneObject> Target();

    /// Puts the camera at its wanted placement at once (after a cut).
    void SnapToTarget();

    /// Closes on the wanted placement; runs only while enabled.
    void OnLateUpdate() override;

private:
    bool WantedPlacement(Vec3& position, Quat& rotation) const;
};

}  // namespace engine
