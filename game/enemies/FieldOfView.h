#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Collider;
}

/// A monster's sight: every 0.01 s of game time while enabled it looks for colliders of the
/// target layers inside a sphere and a cone around its facing, and remembers what it found.
class FieldOfView : public engine::Component {
public:
    bool GiveSingleTarget = true;  ///< true: single-target search; false: list search
    float viewRadius = 0;  ///< metres; the monster writes its detection range here
    float viewAngle = 0;  ///< full opening of the cone, degrees
    engine::LayerMask targetMask;  ///< layers whose colliders can be seen
    engine::LayerMask obstacleMask;  ///< layers that block sight (list search only)
    /// The list search's result; refilled by every list search.
    std::vector<engine::Ref<engine::SceneObject>> visibleTargets;
    /// The object whose collider was last seen; never cleared by a search.
    engine::Ref<engine::SceneObject> Target;
    /// The aim point of Target: its last direct child tagged "LookAt"; kept when it has none.
    engine::Ref<engine::SceneObject> LookAt;

    /// Seconds of game time between searches.
    static constexpr double kSearchPause = 0.01;

    /// One single-target search.
    void FindVisibleTarget();
    /// One list search: visible targets not hidden behind obstacles.
    void FindVisibleTargets();
    /// The horizontal unit direction at a compass angle in degrees; the object's own heading is
    /// added unless the angle is global.
    engine::Vec3 DirFromAngle(float angleInDegrees, bool angleIsGlobal) const;

    /// Starts the search routine.
    void OnEnable() override;
    /// Stops every routine of the component.
    void OnDisable() override;

private:
    engine::Routine FindTargetsWithDelay();
    /// Whether the object at `to` lies strictly inside the cone; `dir` gets the unit direction.
    bool InCone(const engine::Vec3& from, const engine::Vec3& to, engine::Vec3& dir) const;
};
