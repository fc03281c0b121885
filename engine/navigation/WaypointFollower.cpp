/*
 * Each update turns the route's objects into a closed polyline, finds the nearest spot that lies
 * far enough ahead of the walker, and puts the target marker there. Gather must succeed first,
 * because the position lookups read the points and segment lengths it caches. The first successful
 * update places progress by projecting the walker onto the route; later updates only push it
 * forward from where it stood. Progress wraps at one lap, while the travelled total keeps growing
 * so that laps can be counted.
 */
#include "engine/navigation/WaypointFollower.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/navigation/NavMeshAgent.h"

namespace engine {

namespace {

// Exists for its side effect: the registration runs during static initialisation.
const bool kRegistered = Registry::Component<WaypointFollower>("WaypointFollower")
                             .Field("route", &WaypointFollower::route)
                             .Field("target", &WaypointFollower::target)
                             .Field("lookAhead", &WaypointFollower::lookAhead)
                             .Field("driveAgent", &WaypointFollower::driveAgent);

// Ignores height, so a slope or a raised marker does not count toward the look-ahead.
float FlatDistance(const Vec3& a, const Vec3& b) {
    return Length(Vec3(a.x - b.x, 0, a.z - b.z));
}

}  // namespace

// Rereads positions each time, so route points may move during play. The error is logged once per
// bad spell, since a successful pass rearms it.
bool WaypointFollower::Gather() {
    mPoints.clear();
    for (const Ref<SceneObject>& r : route)
        if (const SceneObject* p = r.Get()) mPoints.push_back(p->Position());
    const bool ok = !mPoints.empty() && target.Get();
    if (!ok) {
        if (!mWarned)
            Log::Error("WaypointFollower on \"" + Object().Path() + "\": " +
                       (mPoints.empty() ? "the route has no points" : "no target marker is set"));
        mWarned = true;
        return false;
    }
    mWarned = false;
    // Measured once a frame: the marker's search looks up points along the route many times.
    mSegments.resize(mPoints.size());
    mLength = 0;
    for (std::size_t i = 0; i < mPoints.size(); ++i) {
        // The modulo closes the loop from last point to first; a lone point gets a segment of
        // length zero.
        mSegments[i] = Distance(mPoints[i], mPoints[(i + 1) % mPoints.size()]);
        mLength += mSegments[i];
    }
    return true;
}

// Needs at least one gathered point. On a square route with 10 m sides, distance 25 uses up two
// sides and leaves 5, halfway along the third.
Vec3 WaypointFollower::PointAt(float distance) const {
    if (mPoints.size() == 1 || mLength <= 0) return mPoints.front();
    float left = std::fmod(std::max(distance, 0.0f), mLength);
    for (std::size_t i = 0; i < mPoints.size(); ++i) {
        const Vec3& a = mPoints[i];
        const Vec3& b = mPoints[(i + 1) % mPoints.size()];
        const float segment = mSegments[i];
        // Coincident points give a zero segment, which is skipped to avoid dividing by zero.
        if (left <= segment && segment > 0) return Lerp(a, b, left / segment);
        left -= segment;
    }
    // Reached when rounding leaves a sliver past the last segment; the route closes at the first
    // point anyway.
    return mPoints.front();
}

float WaypointFollower::NearestProgress(const Vec3& point) const {
    float best = 0, bestDistance = std::numeric_limits<float>::max(), along = 0;
    for (std::size_t i = 0; i < mPoints.size(); ++i) {
        const Vec3& a = mPoints[i];
        const Vec3& b = mPoints[(i + 1) % mPoints.size()];
        const Vec3 ab = b - a;
        const float length = Length(ab);
        // Clamping keeps the projection on the stretch. From (0,0,0) to (10,0,0), the point
        // (4,0,3) gives t = 40/100 = 0.4, so 4 m along and 3 m away.
        const float t =
            length > 0 ? std::clamp(Dot(point - a, ab) / (length * length), 0.0f, 1.0f) : 0.0f;
        const float d = Distance(point, a + ab * t);
        if (d < bestDistance) {
            bestDistance = d;
            best = along + t * length;
        }
        along += length;
    }
    return best;
}

void WaypointFollower::OnUpdate() {
    if (!Gather()) return;
    SceneObject& marker = *target.Get();
    const Vec3 self = Object().Position();
    if (!mPlaced) {
        // Start on the stretch of the route nearest the walker.
        mProgress = NearestProgress(self);
        mPlaced = true;
    }
    if (mLength > 0) {
        // Coarse steps to the first point far enough ahead, then halving back to it; at most
        // one lap per frame.
        const float step = std::clamp(lookAhead * 0.25f, 0.05f, 2.0f);
        float advanced = 0;
        while (FlatDistance(self, PointAt(mProgress + advanced)) < lookAhead && advanced < mLength)
            advanced += step;
        if (advanced > 0) {
            // With lookAhead 4 the step is 1 m. A walker standing at the marker on a long straight
            // stops the coarse loop at 4, and twelve halvings of 3..4 narrow it to 1/4096 m. The
            // high end is kept because it is the one that met the distance.
            float low = std::max(advanced - step, 0.0f), high = advanced;
            for (int i = 0; i < 12; ++i) {
                const float mid = (low + high) * 0.5f;
                (FlatDistance(self, PointAt(mProgress + mid)) < lookAhead ? low : high) = mid;
            }
            advanced = high;
        }
        mTravelled += advanced;
        mProgress = std::fmod(mProgress + advanced, mLength);
    }
    const Vec3 at = PointAt(mProgress);
    marker.SetPosition(at);
    if (driveAgent)
        if (auto* agent = GetComponent<NavMeshAgent>())
            if (agent->IsActiveAndEnabled() &&
                (!mSent || !agent->HasDestination() || Distance(mSentTo, at) > 0.5f)) {
                agent->SetDestination(at);
                mSentTo = at;
                mSent = true;
            }
}

}  // namespace engine
