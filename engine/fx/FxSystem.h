#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/EnabledComponents.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneSystem.h"
#include "engine/ui/Image.h"

namespace engine {

/// The per-scene effects system: steps particle effects and tweens in the animation phase on
/// the frame's game time.
class ParticleEffect;

class FxSystem final : public SceneSystem {
public:
    /// Made for every scene.
    FxSystem() = default;

    /// One running fill tween.
    struct FillTween {
        Ref<Image> image;  ///< empty once the image is destroyed; the tween then ends
        float from = 0;  ///< fill amount at the start
        float to = 0;  ///< target, 0 to 1
        double duration = 0;  ///< seconds of game time
        double elapsed = 0;  ///< seconds of game time counted so far
        std::uint64_t startFrame = 0;  ///< the frame it started in, which does not count
    };

    /// Starts or replaces the fill tween of an image.
    void StartFill(Image& image, float target, float seconds);
    /// The image's running tween, or null.
    FillTween* FindFill(const Image& image);
    /// Ends the image's tween where it is.
    void CancelFill(const Image& image);
    /// Tweens running.
    std::size_t TweenCount() const { return mFills.size(); }

    /// Steps particle effects on active objects and the tweens by `dt` game seconds.
    void Animate(float dt) override;

    /// An effect that became enabled (its OnEnable calls it).
    void Join(ParticleEffect& effect);
    /// An effect that stopped being enabled.
    void Leave(const ParticleEffect& effect);
    /// The enabled effects, in scene order.
    const std::vector<ParticleEffect*>& Effects() const { return mEffects.Items(); }

private:
    std::vector<FillTween> mFills;
    EnabledComponents<ParticleEffect> mEffects;
};

}  // namespace engine
