#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class SceneObject;

/// Runs a target marker along a closed route of points ahead of its own object, so that
/// whoever walks toward the marker goes round the route, looping. The marker waits while the
/// object is farther than `lookAhead` from it. Off: the marker stays where it is.
class WaypointFollower : public Component {
public:
    /// The route's points in order; the last leads back to the first. Empty entries are skipped.
    std::vector<Ref<SceneObject>> route;
    /// The marker the follower moves (an object of its own, not the follower's).
    Ref<SceneObject> target;
    float lookAhead = 4;  ///< metres, on the ground plane, the marker keeps ahead of its object
    bool driveAgent = false;  ///< also sends the NavMeshAgent on this object to the marker

    /// Metres along the route from its first point to the marker, within one lap.
    float Progress() const { return mProgress; }
    /// Length of one lap of the route, metres (from the last update).
    float RouteLength() const { return mLength; }
    /// Laps the marker has run since it started.
    int Laps() const { return mLength > 0 ? static_cast<int>(mTravelled / mLength) : 0; }

    /// Moves the marker on.
    void OnUpdate() override;

private:
    bool Gather();
    Vec3 PointAt(float distance) const;
    float NearestProgress(const Vec3& point) const;

    std::vector<Vec3> mPoints;  // kept between frames: no allocation per frame
    std::vector<float> mSegments;  // mSegments[i]: from point i to the next, this frame
    float mLength = 0;
    float mProgress = 0;
    float mTravelled = 0;  // metres the marker ran, all laps
    bool mPlaced = false;
    Vec3 mSentTo{0};
    bool mSent = false;
    bool mWarned = false;
};

}  // namespace engine
