/*
 * Remembers the object guided to and works out where its guide goes on screen. Place projects a
 * point to a spot in view or an arrow at the edge, and ClearOfControls slides that arrow by
 * handing ClearSpot a row of candidate places. MinimapFrame maps world points into the minimap's
 * square and shares the ToEdge scaling to hold distant ones on its border.
 */
#include "engine/minimap/ObjectiveMarker.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Camera.h"
#include "engine/core/Context.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRect.h"

namespace engine {

namespace {
struct GuideState {
    Ref<SceneObject> target;
};

// Scale that takes `d` from the centre to the edge of a box of half sizes `half`.
float ToEdge(const Vec2& d, const Vec2& half) {
    // A component near zero never reaches its edge, so the other axis decides. For d (2, 1) and
    // half (400, 300) the scales are 200 and 300, and 200 lands on (400, 200). With both near zero
    // the result is infinite, so callers pass a real direction.
    const float sx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : INFINITY;
    const float sy = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : INFINITY;
    return std::min(sx, sy);
}
}  // namespace

void ObjectiveMarker::SetTarget(SceneObject* target) {
    ContextState<GuideState>().target = target;
}

SceneObject* ObjectiveMarker::Target() {
    SceneObject* target = ContextState<GuideState>().target.Get();
    // An inactive target stays stored, so it is returned again once it is reactivated.
    return target && target->ActiveInHierarchy() ? target : nullptr;
}

ObjectiveGuidePlacement ObjectiveMarker::Place(const Camera& camera, const Vec2& screen,
                                               const Vec3& point, float margin) {
    ObjectiveGuidePlacement out;
    const Vec4 view = camera.DrawnViewMatrix() * Vec4(point, 1);
    const Vec4 clip = camera.ProjectionMatrix() * view;
    const Vec2 centre = screen * 0.5f;
    // Limited to 0 so that a margin wider than half the screen cannot turn the box inside out.
    const Vec2 half = glm::max(centre - Vec2(margin), Vec2(0));
    // In a perspective projection w falls to 0 or below for points level with or behind the
    // camera, where the division would blow up or mirror the point.
    if (clip.w > 1e-4f) {
        const Vec2 ndc(clip.x / clip.w, clip.y / clip.w);
        // Clip space has y up and the screen has y down: on 800 by 600, (0.5, 0.5) becomes (600,
        // 150).
        const Vec2 at(centre.x * (1 + ndc.x), centre.y * (1 - ndc.y));
        if (std::abs(at.x - centre.x) <= half.x && std::abs(at.y - centre.y) <= half.y) {
            out.inView = true;
            out.at = at;
            return out;
        }
    }
    // The view-space offset gives the direction on screen, ahead or behind alike.
    Vec2 d(view.x, -view.y);
    // Forces a point behind the camera into the lower half with a minimum slope: an offset of (4,
    // -0.5) becomes (4, 1.001).
    if (view.z >= 0) d.y = std::max(std::abs(d.y), 0.25f * std::abs(d.x) + 1e-3f);
    // A point on the view axis has no direction of its own, so the arrow points down.
    if (glm::length(d) < 1e-6f) d = Vec2(0, 1);
    out.at = centre + d * ToEdge(d, half);
    out.angle = std::atan2(d.y, d.x);
    return out;
}

MinimapFrame MinimapFrame::For(const Vec2& windowSize, float uiScale, const Vec3& origin,
                               const Vec3& forward) {
    MinimapFrame v;
    v.side = 200 * uiScale;
    // Inside the safe area's right edge (clear of a long phone's cut-out), below the corner where
    // the shipped layouts keep their pause button.
    const float uiScaleOr1 = uiScale > 0 ? uiScale : 1;
    // SafeArea is asked in unscaled interface units and its answer scaled back to window pixels; a
    // scale of 0 or less counts as 1 to keep the division valid.
    const float right = SafeArea(windowSize / uiScaleOr1).max.x * uiScaleOr1;
    const float margin = 16 * uiScale;
    v.center = Vec2(right - margin - v.side * 0.5f, 92 * uiScale + v.side * 0.5f);
    v.origin = origin;
    v.yaw = std::atan2(forward.x, forward.z);
    return v;
}

Vec2 MinimapFrame::ToWindow(const Vec3& p, bool holdOnEdge, bool* onEdge) const {
    const Vec3 d = p - origin;
    const float c = std::cos(yaw), s = std::sin(yaw);
    // Turns the offset so that forward is up. Looking along +x, yaw is pi/2, so a point 50 metres
    // along x has right 0 and ahead 50; on a 200 pixel square it lands 50 pixels above the centre.
    const float right = d.x * c - d.z * s, ahead = d.x * s + d.z * c;
    Vec2 offset(right, -ahead);
    offset *= side / (2 * kRange);
    const float half = side * 0.5f;
    const bool beyond = std::abs(offset.x) > half || std::abs(offset.y) > half;
    if (onEdge) *onEdge = holdOnEdge && beyond;
    // Scaling both axes together keeps the direction, which limiting each alone would not: with
    // half 100, (300, 150) becomes (100, 50).
    if (holdOnEdge && beyond) offset *= ToEdge(offset, Vec2(half));
    return center + offset;
}

Vec2 ObjectiveMarker::ClearSpot(std::span<const Vec2> centres, const Vec2& size, const Vec2& screen,
                                std::span<const ScreenBox> covered) {
    if (centres.empty()) return Vec2(0);
    for (const Vec2& c : centres) {
        const ScreenBox box{c - size * 0.5f, c + size * 0.5f};
        if (box.min.x < 0 || box.min.y < 0 || box.max.x > screen.x || box.max.y > screen.y)
            continue;
        bool clear = true;
        for (const ScreenBox& panel : covered) clear = clear && !box.Overlaps(panel);
        if (clear) return c;
    }
    return centres.front();
}

Vec2 ObjectiveMarker::ClearOfControls(const ObjectiveGuidePlacement& guide, const Vec2& screen,
                                      float margin, const Vec2& size,
                                      std::span<const ScreenBox> covered) {
    // The slack of 1 absorbs rounding in Place. An arrow in a corner counts as on the side and
    // slides vertically.
    const bool onSide = guide.at.x <= margin + 1 || guide.at.x >= screen.x - margin - 1;
    const Vec2 along = onSide ? Vec2(0, 1) : Vec2(1, 0);
    // Nearest first: 0, +1, -1, +2, -2, ... steps of a third of the box.
    constexpr int kSteps = 12;
    Vec2 places[2 * kSteps + 1];
    const float step = std::max(size.x, size.y) / 3;
    for (int k = 0; k <= 2 * kSteps; ++k) {
        // Integer division pairs the steps: k of 1 and 2 give +1 and -1, 3 and 4 give +2 and -2. A
        // 60 by 30 box moves in steps of 20, up to 240 each way.
        const float n = static_cast<float>((k + 1) / 2) * (k % 2 ? 1.0f : -1.0f);
        places[k] = glm::clamp(guide.at + along * (n * step), Vec2(margin), screen - Vec2(margin));
    }
    return ClearSpot(places, size, screen, covered);
}

}  // namespace engine
