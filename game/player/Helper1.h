#pragma once

#include <functional>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"

namespace engine {
class PanelGroup;
class ParticleEffect;
}  // namespace engine

/// Class-wide helpers around destruction.
class Helper1 {
public:
    /// The same setter as Helper::SetPanelGroup.
    static void SetPanelGroup(engine::PanelGroup* Group, float alpha, bool interactable,
                              bool blockraycast);
    /// A radial blast: plays `particle` (when given), then throws up and spins every rigid body
    /// whose collider lies within `blastRadius` metres of `centerPoint` on the layers of
    /// `dectectMask`, by its mass × `blastForce`, in its own frame; then calls `onBlastEnd`.
    static void DestructionBlast(const engine::Vec3& centerPoint, engine::ParticleEffect* particle,
                                 float blastRadius, engine::LayerMask dectectMask, float blastForce,
                                 const std::function<void()>& onBlastEnd = {});
};
