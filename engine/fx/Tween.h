#pragma once

#include <cstddef>

namespace engine {

class Image;
class Scene;

/// Tweens of user-interface values on game time: linear, stepped after the per-frame calls,
/// standing still at time scale 0. The frame a tween starts in does not count towards it (one
/// started between frames counts from the next frame); it shows its target exactly on the first
/// frame at or after its duration.
class Tween {
public:
    /// Moves the image's fill amount from its present value to `target` (limited to 0..1) over
    /// `seconds` of game time, replacing a tween already running on that image. A duration of
    /// 0 or less sets the target at once; a target that is not a number is an error line.
    static void FillAmount(Image& image, float target, float seconds);
    /// Whether a fill tween runs on the image.
    static bool IsRunning(const Image& image);
    /// Ends the image's tween where it is.
    static void Cancel(const Image& image);
    /// Tweens running in a scene.
    static std::size_t RunningCount(const Scene& scene);
};

}  // namespace engine
