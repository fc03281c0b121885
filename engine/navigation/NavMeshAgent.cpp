/*
 * Records what the agent is asked to do in its own fields and passes the request to the scene's
 * NavigationSystem, a friend class with access to them. Without a system, SetDestination and Warp
 * return false, while ResetPath and OnDisable still clear the agent's own state.
 */
#include "engine/navigation/NavMeshAgent.h"

#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/navigation/NavigationSystem.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<NavMeshAgent>("NavMeshAgent")
                             .Field("speed", &NavMeshAgent::speed)
                             .Field("angularSpeed", &NavMeshAgent::angularSpeed)
                             .Field("acceleration", &NavMeshAgent::acceleration)
                             .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
                             .Field("radius", &NavMeshAgent::radius)
                             .Field("height", &NavMeshAgent::height)
                             .Field("baseOffset", &NavMeshAgent::baseOffset)
                             .Field("isStopped", &NavMeshAgent::isStopped)
                             .Field("autoBraking", &NavMeshAgent::autoBraking)
                             .Field("updatePosition", &NavMeshAgent::updatePosition)
                             .Field("updateRotation", &NavMeshAgent::updateRotation)
                             .Field("driveRigidbody", &NavMeshAgent::driveRigidbody)
                             .Operation("ResetPath", &NavMeshAgent::ResetPath);
}

bool NavMeshAgent::SetDestination(const Vec3& target) {
    // Stored before the request, which receives only the agent. The fields stay set when the
    // request fails, so the wish outlives a false result.
    mWanted = target;
    mHasDestination = true;
    mDestinationDirty = true;
    mArrived = false;
    return mSystem && mSystem->RequestDestination(*this);
}

void NavMeshAgent::ResetPath() {
    mHasDestination = false;
    mDestinationDirty = false;
    mArrived = false;
    mHasPath = false;
    mPathPending = false;
    mPathStatus = NavPathStatus::Invalid;
    mRemaining = 0;
    if (mSystem) mSystem->CancelDestination(*this);
}

bool NavMeshAgent::Warp(const Vec3& position) {
    if (!mSystem || !mSystem->PlaceAgent(*this, position)) return false;
    // Reads mLastWritten and not `position`, so it must follow PlaceAgent. With baseOffset 1, a
    // stored height of 2 puts the pivot at 3.
    Object().SetPosition(mLastWritten + Vec3(0, baseOffset, 0));
    return true;
}

void NavMeshAgent::OnEnable() {
    if (NavigationSystem* nav = NavigationSystem::Of(GetScene())) nav->AddAgent(*this);
}

void NavMeshAgent::OnDisable() {
    if (mSystem) mSystem->RemoveAgent(*this);
    // Keeps Velocity() from reporting the last movement while the agent is switched off.
    mVelocity = Vec3(0);
}

}  // namespace engine
