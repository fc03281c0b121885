#pragma once

#include <span>

#include "engine/core/Math.h"

namespace engine {

class Camera;
class SceneObject;

/// Where the guide to the objective goes on a screen, in the screen's units (y down).
struct ObjectiveGuidePlacement {
    /// The objective is ahead and on screen: the world marker is drawn at `at`. Otherwise the
    /// edge arrow is, pointing along `angle`.
    bool inView = false;
    Vec2 at{0};
    float angle = 0;  ///< the arrow's direction, radians: 0 points right, pi/2 down
};

/// A box on a screen, in the screen's units (y down).
struct ScreenBox {
    Vec2 min{0};
    Vec2 max{0};
    bool Overlaps(const ScreenBox& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
};

/// The object the player is guided to now (a finish point, a target, a person or a point to
/// bring them to), kept for the engine's run; the game sets it every frame. The view draws an
/// arrow at the screen edge or a marker over it, and the minimap shows it.
class ObjectiveMarker {
public:
    /// Guides to `target`; null guides nowhere.
    static void SetTarget(SceneObject* target);
    /// The object guided to; null when there is none or it was destroyed or deactivated.
    static SceneObject* Target();

    /// The guide for the world point `point` seen by `camera` on a screen of `screen`: the
    /// point on screen when it is ahead and at least `margin` inside every edge, else an arrow
    /// `margin` inside the edge, in the point's direction from the screen's centre. A point
    /// behind the camera gets an arrow in the lower half: turn round.
    static ObjectiveGuidePlacement Place(const Camera& camera, const Vec2& screen,
                                         const Vec3& point, float margin);
    /// Where the guide's distance label of `size` goes: the first of `centres` (in the order
    /// preferred) whose box is on `screen` and clear of every `covered` box (the interface's
    /// panels, which are drawn over the guide); the first when none is.
    static Vec2 ClearSpot(std::span<const Vec2> centres, const Vec2& size, const Vec2& screen,
                          std::span<const ScreenBox> covered);
    /// Where the edge arrow of `guide` (placed `margin` inside the edge) is drawn: where it was
    /// placed, else slid along its edge to the nearest spot where a box of `size` round it is
    /// clear of the `covered` boxes (the controls at the screen's edges); unmoved when none is.
    static Vec2 ClearOfControls(const ObjectiveGuidePlacement& guide, const Vec2& screen,
                                float margin, const Vec2& size, std::span<const ScreenBox> covered);
};

/// The minimap's square on a window and its map of the world round `origin`, up being where
/// `forward` looks.
struct MinimapFrame {
    Vec2 center{0};
    float side = 0;  ///< pixels
    Vec3 origin{0};
    float yaw = 0;
    static constexpr float kRange = 100;  ///< metres from the centre to an edge

    /// The minimap of a window of `windowSize` whose interface is drawn at `uiScale`.
    static MinimapFrame For(const Vec2& windowSize, float uiScale, const Vec3& origin,
                            const Vec3& forward);
    /// The window point of the world point `p`; with `holdOnEdge`, a point beyond the range is
    /// held on the square's edge in its direction (and `onEdge` says so).
    Vec2 ToWindow(const Vec3& p, bool holdOnEdge = false, bool* onEdge = nullptr) const;
};

}  // namespace engine
