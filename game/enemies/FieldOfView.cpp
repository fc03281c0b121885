/*
 * Searches for targets on a timer that runs only while the component is enabled. Each round
 * collects colliders in a sphere, keeps those inside the cone and stores the outcome in public
 * fields for other components to read. The two searches differ in memory: the single search keeps
 * its old Target when it finds nothing, while the list search starts empty and also tests for
 * obstacles. Both borrow one shared buffer and empty it before they finish.
 */
#include "game/enemies/FieldOfView.h"

#include <cmath>

#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace {
const bool kRegistered = engine::Registry::Component<FieldOfView>("FieldOfView")
                             .Field("GiveSingleTarget", &FieldOfView::GiveSingleTarget)
                             .Field("viewRadius", &FieldOfView::viewRadius)
                             .Field("viewAngle", &FieldOfView::viewAngle)
                             .Field("targetMask", &FieldOfView::targetMask)
                             .Field("obstacleMask", &FieldOfView::obstacleMask)
                             .Field("visibleTargets", &FieldOfView::visibleTargets)
                             .Field("Target", &FieldOfView::Target)
                             .Field("LookAt", &FieldOfView::LookAt)
                             .Operation("FindVisibleTarget", &FieldOfView::FindVisibleTarget)
                             .Operation("FindVisibleTargets", &FieldOfView::FindVisibleTargets);
// One buffer for every cone's search (a search calls nothing that searches again): it grows
// to the most a cone has found once, not once per monster.
std::vector<engine::Ref<engine::Collider>>& Found() {
    static std::vector<engine::Ref<engine::Collider>> found;
    return found;
}
}  // namespace

void FieldOfView::OnEnable() {
    // Paired with the stop in OnDisable; without that, each switching off and on would add another
    // search loop.
    StartRoutine(FindTargetsWithDelay());
}

void FieldOfView::OnDisable() {
    StopAllRoutines();
}

engine::Routine FieldOfView::FindTargetsWithDelay() {
    for (;;) {
        // The wait comes first, so the first search runs one pause after enabling. The mode is
        // read anew each round and can be changed while the loop runs.
        co_await engine::Wait::Seconds(kSearchPause);
        if (GiveSingleTarget)
            FindVisibleTarget();
        else
            FindVisibleTargets();
    }
}

bool FieldOfView::InCone(const engine::Vec3& from, const engine::Vec3& to,
                         engine::Vec3& dir) const {
    // viewAngle is the full opening, so half of it counts on each side: at 90, a target 44 degrees
    // off the facing is seen and one at 45 is not.
    dir = engine::Normalized(to - from);
    // Strictly inside: a target exactly on the edge is not seen, and an angle of 0 sees nothing.
    return engine::Angle(Object().Forward(), dir) < viewAngle * 0.5f;
}

void FieldOfView::FindVisibleTarget() {
    const engine::Vec3 origin = Object().Position();
    std::vector<engine::Ref<engine::Collider>>& found = Found();
    // No ray is cast in this search, so obstacleMask has no effect on it.
    engine::Physics::OverlapSphere(origin, viewRadius, found, targetMask);
    for (const auto& collider : found) {
        if (!collider) continue;
        engine::SceneObject& seen = collider->Object();
        engine::Vec3 dir;
        // The last qualifying collider wins; distance plays no part.
        if (InCone(origin, seen.Position(), dir)) Target = &seen;
    }
    // Drops the references but keeps the vector's capacity for the next search.
    found.clear();
    // Runs for a Target kept from an earlier search too, so LookAt follows changes among its
    // children. With several tagged children the last one wins.
    if (engine::SceneObject* target = Target.Get()) {
        for (engine::SceneObject* child : target->Children())
            if (child->CompareTag("LookAt")) LookAt = child;
    }
}

void FieldOfView::FindVisibleTargets() {
    visibleTargets.clear();
    const engine::Vec3 origin = Object().Position();
    std::vector<engine::Ref<engine::Collider>>& found = Found();
    engine::Physics::OverlapSphere(origin, viewRadius, found, targetMask);
    for (const auto& collider : found) {
        if (!collider) continue;
        engine::SceneObject& seen = collider->Object();
        engine::Vec3 dir;
        if (!InCone(origin, seen.Position(), dir)) continue;
        // The ray ends at the target's position, so an obstacle behind the target does not hide
        // it.
        const float distance = engine::Distance(origin, seen.Position());
        if (!engine::Physics::Raycast(origin, dir, distance, obstacleMask))
            visibleTargets.emplace_back(&seen);
    }
    found.clear();
}

engine::Vec3 FieldOfView::DirFromAngle(float angleInDegrees, bool angleIsGlobal) const {
    // A local angle is turned into a world one by adding the object's yaw: local 30 on an object
    // facing 90 gives 120.
    if (!angleIsGlobal) angleInDegrees += Object().EulerAnglesWorld().y;
    // Degrees to radians. Angle 0 then gives (0, 0, 1) and 90 gives about (1, 0, 0), so angles run
    // from +z towards +x.
    const float a = angleInDegrees * 0.017453292f;
    return {std::sin(a), 0, std::cos(a)};
}
