#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class NavigationSystem;

/// How much of the way to the destination the agent's path covers.
enum class NavPathStatus { Complete, Partial, Invalid };

/// A walker on the scene's navigation mesh, steered by the scene's crowd: it keeps to the mesh,
/// steers around other agents, turns toward where it goes and moves its object (or hands its
/// velocity to the object's rigid body). It takes part while enabled on an active object.
class NavMeshAgent : public Component {
public:
    float speed = 3.5f;  ///< top speed, m/s
    float angularSpeed = 120;  ///< turning speed, degrees/s
    float acceleration = 8;  ///< m/s², both speeding up and braking
    float stoppingDistance = 0;  ///< metres short of the destination where it stops
    float radius = 0.5f;  ///< metres, for avoidance
    float height = 2;  ///< metres, for avoidance
    float baseOffset = 0;  ///< the object's pivot above the mesh surface, metres
    bool isStopped = false;  ///< brakes to a halt and keeps its path; false walks on
    bool autoBraking = true;  ///< slows down so that it halts at the stopping distance
    bool updatePosition = true;  ///< moves the object (false: only the velocity is known)
    bool updateRotation = true;  ///< turns the object's yaw toward its velocity
    bool driveRigidbody = false;  ///< hands the velocity to the object's rigid body instead

    /// Sends the agent to `target`; a point off the mesh goes to the nearest point of the mesh
    /// (and the path to the nearest reachable one). False when the agent is not on a mesh or
    /// no mesh point is near (the wish is kept for when it is placed).
    bool SetDestination(const Vec3& target);
    /// Forgets the destination; the agent brakes to a halt.
    void ResetPath();
    /// Where the agent is going (the mesh point chosen for the last SetDestination).
    const Vec3& Destination() const { return mDestination; }
    /// Whether a destination is set and not yet given up.
    bool HasDestination() const { return mHasDestination; }
    /// Metres left along the path; the straight distance while the path is being found.
    float RemainingDistance() const { return mRemaining; }
    /// World velocity, m/s, as the crowd moved it at the last step.
    const Vec3& Velocity() const { return mVelocity; }
    /// Whether a path is being computed.
    bool PathPending() const { return mPathPending; }
    /// Whether the agent has a path to follow now.
    bool HasPath() const { return mHasPath; }
    /// Whether the path reaches the destination.
    NavPathStatus PathStatus() const { return mPathStatus; }
    /// Whether the agent stands within its stopping distance of the destination.
    bool HasArrived() const { return mArrived; }
    /// Whether the agent is on the scene's navigation mesh.
    bool IsOnNavMesh() const { return mCrowdIndex >= 0; }
    /// Moves the agent (and its object) to the mesh point nearest `position`; false when none.
    bool Warp(const Vec3& position);

    /// Joins the scene's crowd (at its next step, once the mesh is known).
    void OnEnable() override;
    /// Leaves the crowd; the destination is kept.
    void OnDisable() override;

private:
    friend class NavigationSystem;

    NavigationSystem* mSystem = nullptr;
    int mCrowdIndex = -1;
    Vec3 mWanted{0};  // as asked, before snapping to the mesh
    Vec3 mDestination{0};
    Vec3 mVelocity{0};
    Vec3 mLastWritten{0};
    float mRemaining = 0;
    std::uint32_t mTargetPolygon = 0;
    bool mHasDestination = false;
    bool mDestinationDirty = false;
    bool mPathPending = false;
    bool mHasPath = false;
    bool mArrived = false;
    NavPathStatus mPathStatus = NavPathStatus::Invalid;
    bool mWarnedNoMesh = false;
};

}  // namespace engine
