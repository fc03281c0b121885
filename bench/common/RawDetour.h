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

}  // namespace bench
