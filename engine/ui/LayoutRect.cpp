/*
 * Turns anchors, pivot and offsets into pixel rectangles. OnScreen climbs from an object to the
 * nearest enabled canvas or to the top of the tree, and Place then narrows the rectangle level by
 * level on the way back.
 */
#include "engine/ui/LayoutRect.h"

#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<LayoutRect>("LayoutRect")
                             .Field("anchorMin", &LayoutRect::anchorMin)
                             .Field("anchorMax", &LayoutRect::anchorMax)
                             .Field("pivot", &LayoutRect::pivot)
                             .Field("anchoredPosition", &LayoutRect::anchoredPosition)
                             .Field("sizeDelta", &LayoutRect::sizeDelta);
}

ScreenRect LayoutRect::Place(const ScreenRect& parent) const {
    const Vec2 parentSize = parent.Size();
    const Vec2 lo = parent.min + parentSize * anchorMin;
    const Vec2 hi = parent.min + parentSize * anchorMax;
    const Vec2 size = (hi - lo) + sizeDelta;
    // The pivot is placed first and the rectangle built around it. With the default fields in a
    // 1280x720 parent, both anchors fall on (640, 360), the size is 100x100 and the result runs
    // from (590, 310) to (690, 410).
    const Vec2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition;
    ScreenRect r;
    r.min = pivotAt - size * pivot;
    r.max = r.min + size;
    return r;
}

bool LayoutRect::FillsParent() const {
    return anchorMin == Vec2(0, 0) && anchorMax == Vec2(1, 1) && sizeDelta == Vec2(0, 0) &&
           anchoredPosition == Vec2(0, 0);
}

ScreenRect LayoutRect::OnScreen(const SceneObject& object, const Vec2& screenSize) {
    const ScreenRect screen{{0, 0}, screenSize};
    if (const Canvas* canvas = object.GetComponent<Canvas>(); canvas && canvas->IsEnabled())
        return screen;
    const SceneObject* above = object.Parent();
    const LayoutRect* layout = object.GetComponent<LayoutRect>();
    ScreenRect parent = above ? OnScreen(*above, screenSize) : screen;
    // The safe area replaces the screen for direct children of the canvas; deeper objects get it
    // through their parent's rectangle.
    if (const Canvas* canvas = above ? above->GetComponent<Canvas>() : nullptr;
        canvas && canvas->IsEnabled() && canvas->safeArea && !(layout && layout->FillsParent()))
        parent = SafeArea(screenSize);
    return layout ? layout->Place(parent) : parent;
}

}  // namespace engine
