/*
 * Turns anchors, pivot and offsets into screen pixels. OnScreen climbs to the nearest enabled
 * canvas or the root, then applies Place on the way back down, each result being the parent
 * rectangle for the next object.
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
    // In an 800 by 600 parent, the default anchors meet at (400, 300), so the size is just
    // sizeDelta, 100 by 100, giving (350, 250) to (450, 350). Anchors 0 and 1 with sizeDelta -20
    // give 780 by 580.
    const Vec2 size = (hi - lo) + sizeDelta;
    const Vec2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition;
    ScreenRect r;
    r.min = pivotAt - size * pivot;
    r.max = r.min + size;
    return r;
}

ScreenRect LayoutRect::OnScreen(const SceneObject& object, const Vec2& screenSize) {
    const ScreenRect screen{{0, 0}, screenSize};
    // Ends the climb, so a LayoutRect on the canvas object itself has no effect.
    if (const Canvas* canvas = object.GetComponent<Canvas>(); canvas && canvas->IsEnabled())
        return screen;
    const ScreenRect parent = object.Parent() ? OnScreen(*object.Parent(), screenSize) : screen;
    const LayoutRect* layout = object.GetComponent<LayoutRect>();
    return layout ? layout->Place(parent) : parent;
}

}  // namespace engine
