#pragma once

#include "engine/core/Component.h"

namespace engine {

/// The scene's navigation settings: with one in the scene, a navigation mesh is built from the
/// scene's static colliders (those without a rigid body, not triggers, not on agents) for agents
/// of this size. Without one the scene has no navigation mesh.
class NavMeshSettings : public Component {
public:
    float agentRadius = 0.5f;  ///< metres kept clear of walls
    float agentHeight = 2.0f;  ///< metres of headroom
    float agentMaxClimb = 0.4f;  ///< highest step walked up, metres
    float agentMaxSlope = 45;  ///< steepest walkable slope, degrees
    float cellSize = 0.2f;  ///< voxel width, metres (smaller: finer and slower to build)
    float cellHeight = 0.1f;  ///< voxel height, metres
    float planeExtent = 50;  ///< endless planes count as squares of this half size, metres
    bool useCache = true;  ///< load and save built meshes by the hash of their input

    /// Tells the scene's navigation system that these are its settings.
    void OnEnable() override;
    /// The scene has no settings (and so no mesh) unless another is enabled.
    void OnDisable() override;
};

}  // namespace engine
