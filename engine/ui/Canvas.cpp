/*
 * Picks the canvases that start a drawing pass and puts them in order. Canvases nested in another
 * enabled canvas are left out, since they are reached through the outer one's tree.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/Registry.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
const bool kRegistered =
    Registry::Component<Canvas>("Canvas").Field("sortOrder", &Canvas::sortOrder);
}

std::vector<Canvas*> Canvas::DrawOrder(const Scene& scene) {
    std::vector<Canvas*> roots;
    for (Canvas* canvas : scene.FindComponents<Canvas>()) {
        if (!canvas->IsActiveAndEnabled()) continue;
        bool nested = false;
        // Starts at the parent so that a canvas never counts itself; a disabled canvas above does
        // not make this one nested.
        for (const SceneObject* o = canvas->Object().Parent(); o && !nested; o = o->Parent())
            if (const Canvas* above = o->GetComponent<Canvas>(); above && above->IsEnabled())
                nested = true;
        if (!nested) roots.push_back(canvas);
    }
    // Stability keeps ties in scene order: orders 5, 0, 5 become 0, first 5, second 5.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    return roots;
}

}  // namespace engine
