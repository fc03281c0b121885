#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneSystem.h"
#include "engine/ui/Image.h"

namespace engine {

/// The per-scene effects system: steps particle effects and tweens in the animation phase on
/// the frame's game time.
class FxSystem final : public SceneSystem {
public:
    explicit FxSystem(Scene& scene) : mScene(scene) {}

    struct FillTween {
        Ref<Image> image;
        float from = 0;
        float to = 0;
        double duration = 0;  // seconds of game time
        double elapsed = 0;
        std::uint64_t startFrame = 0;
    };

    /// Starts or replaces the fill tween of an image.
    void StartFill(Image& image, float target, float seconds);
    FillTween* FindFill(const Image& image);
    void CancelFill(const Image& image);
    std::size_t TweenCount() const { return mFills.size(); }

    void Animate(float dt) override;

private:
    Scene& mScene;
    std::vector<FillTween> mFills;
};

}  // namespace engine
