#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/SceneSystem.h"

namespace engine {

class Animator;
class Scene;

/// The per-scene animation phase: updates every active, enabled Animator of its scene once a
/// frame, in scene order (object creation order, then the order animators were added).
/// Animators enabled during the phase start with the next frame; ones disabled during it are
/// skipped from that moment.
class AnimationSystem final : public SceneSystem {
public:
    /// The system of a scene (every scene has one while this module is linked), or null.
    static AnimationSystem* Of(const Scene& scene);

    /// Frame phase 6: advances every registered animator by `dt` game seconds.
    void Animate(float dt) override;

    /// Called by an animator when it is enabled on an active object.
    void Add(Animator& animator);
    /// Called by an animator when it stops being enabled or is destroyed.
    void Remove(Animator& animator);
    /// Animators currently updated (including ones added during this frame's phase).
    std::size_t Count() const;

private:
    void Insert(Animator& animator);

    std::vector<Animator*> mAnimators;  // scene order; null slots only while iterating
    std::vector<Animator*> mPending;  // added while iterating
    bool mIterating = false;
};

}  // namespace engine
