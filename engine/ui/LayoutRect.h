#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// A rectangle on screen in pixels, origin at the bottom-left corner, y up.
struct ScreenRect {
    /// Bottom-left corner, pixels.
    Vec2 min{0, 0};
    /// Top-right corner, pixels.
    Vec2 max{0, 0};
    /// Width and height in pixels.
    Vec2 Size() const { return max - min; }
    /// Whether the point lies inside, edges included.
    bool Contains(const Vec2& p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y;
    }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

/// A layout rectangle relative to its parent's rectangle (anchors 0..1), in pixels.
class LayoutRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};  ///< lower-left anchor, fraction of the parent's rectangle
    Vec2 anchorMax{0.5f, 0.5f};  ///< upper-right anchor, fraction of the parent's rectangle
    Vec2 pivot{0.5f, 0.5f};  ///< point of this rectangle placed at the anchored position (0..1)
    Vec2 anchoredPosition{0, 0};  ///< pixels from the anchor reference point to the pivot
    Vec2 sizeDelta{100, 100};  ///< pixels added to the size the anchors span

    /// Whether the rectangle is exactly its parent's (stretched over it, no margins).
    bool FillsParent() const;
    /// This rectangle inside a parent rectangle.
    ScreenRect Place(const ScreenRect& parent) const;
    /// The rectangle of `object` on a screen of `screenSize` pixels: a canvas (or an object
    /// outside any layout) covers the whole screen; an object without a LayoutRect covers its
    /// parent's rectangle. The children of a canvas in the safe area are placed in it.
    static ScreenRect OnScreen(const SceneObject& object, const Vec2& screenSize);
};

}  // namespace engine
