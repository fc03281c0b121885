#pragma once

// What the raw-Detour baselines share, so that each comparison measures the same work.
#include <DetourCrowd.h>

namespace bench {

/// A Detour crowd on `mesh` for `agents` agents, with the avoidance settings the engine's crowd
/// uses; the caller frees it with dtFreeCrowd.
inline dtCrowd* MakeBaselineCrowd(dtNavMesh* mesh, int agents) {
    int capacity = 64;
    while (capacity < agents) capacity *= 2;
    dtCrowd* crowd = dtAllocCrowd();
    crowd->init(capacity, 1.0f, mesh);
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(0, &avoid);
    return crowd;
}

/// A walking agent of `radius` with the steering settings the engine gives its agents.
inline dtCrowdAgentParams BaselineAgentParams(float radius) {
    dtCrowdAgentParams p{};
    p.radius = radius;
    p.height = 2;
    p.maxAcceleration = 8;
    p.maxSpeed = 3.5f;
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.separationWeight = 2;
    return p;
}

}  // namespace bench
