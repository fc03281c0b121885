/*
 * Computes the screen area left for controls and the drawing order of the outermost canvases. A
 * nested canvas is left out of that order because it is reached through the canvas above it.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/ui/LayoutRect.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<Canvas>("Canvas")
                             .Field("sortOrder", &Canvas::sortOrder)
                             .Field("safeArea", &Canvas::safeArea);
}  // namespace

ScreenRect SafeArea(const Vec2& screenSize) {
    // Wider than 16:9 by more than rounding: a phone with a cut-out at one side or the other.
    const bool longScreen = screenSize.x > screenSize.y * (16.0f / 9.0f) + 1;
    // A 1280x720 screen is not wider than 1281, so it gets no side margin; 1600x720 is, and its
    // area runs from (48, 50) to (1552, 720).
    const float side = longScreen ? kCutoutMargin : 0;
    return {{side, kBannerStripHeight}, {screenSize.x - side, screenSize.y}};
}

std::vector<Canvas*> Canvas::DrawOrder(const Scene& scene) {
    std::vector<Canvas*> roots;
    for (Canvas* canvas : scene.FindComponents<Canvas>()) {
        if (!canvas->IsActiveAndEnabled()) continue;
        bool nested = false;
        // A disabled canvas above does not count, so the one inside it is still a root.
        for (const SceneObject* o = canvas->Object().Parent(); o && !nested; o = o->Parent())
            if (const Canvas* above = o->GetComponent<Canvas>(); above && above->IsEnabled())
                nested = true;
        if (!nested) roots.push_back(canvas);
    }
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    return roots;
}

}  // namespace engine
