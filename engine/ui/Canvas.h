#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Scene;
struct ScreenRect;

/// Height of the strip at the bottom of the screen that the advertising banner takes, layout
/// pixels; a canvas in the safe area keeps it free whether or not a banner shows.
inline constexpr float kBannerStripHeight = 50;
/// Side margins of a screen longer than 16:9 (a phone's cut-out and rounded corners lie there
/// in landscape), layout pixels.
inline constexpr float kCutoutMargin = 48;

/// The part of a screen of `screenSize` layout pixels that controls may use.
ScreenRect SafeArea(const Vec2& screenSize);

/// A canvas: the root of a user-interface tree covering the whole screen; higher sort orders
/// draw on top and take touches first.
class Canvas : public Component {
public:
    int sortOrder = 0;  ///< draw order among canvases; ties keep scene order
    /// Lays the children out inside the screen's safe area (clear of a phone's cut-outs and
    /// rounded corners and of the advertising banner's strip) instead of the whole screen. A
    /// child stretched over the whole canvas (a background, a shade, a loading screen) still
    /// covers the whole screen.
    bool safeArea = false;

    /// The active, enabled canvases that are not inside another canvas, in drawing order (lowest
    /// sort order first, then scene order).
    static std::vector<Canvas*> DrawOrder(const Scene& scene);
};

}  // namespace engine
