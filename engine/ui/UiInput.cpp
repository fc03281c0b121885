/*
 * Routes a touch from a screen point to a button press. HitAt finds the topmost image that catches
 * the point, ButtonAt climbs from it to a button, and ClickAt presses that button in the active
 * scene. Nothing is cached: drawing order and rectangles are worked out anew for each touch.
 */
#include "engine/ui/UiInput.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/PanelGroup.h"

namespace engine {

namespace {
// Drawing order inside one canvas: parents before children, siblings in order. Nested canvases
// are drawn where they sit.
void CollectDrawn(SceneObject& object, std::vector<SceneObject*>& out) {
    // An inactive object hides its whole subtree, so its children are not visited.
    if (!object.ActiveInHierarchy()) return;
    out.push_back(&object);
    for (SceneObject* child : object.Children()) CollectDrawn(*child, out);
}
}  // namespace

SceneObject* UiInput::HitAt(const Scene& scene, const Vec2& point, const Vec2& screenSize) {
    const std::vector<Canvas*> canvases = Canvas::DrawOrder(scene);
    // Both loops run backwards through drawing order, so what was drawn last is tested first.
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        std::vector<SceneObject*> drawn;
        CollectDrawn((*c)->Object(), drawn);
        for (auto o = drawn.rbegin(); o != drawn.rend(); ++o) {
            const Image* image = (*o)->GetComponent<Image>();
            if (!image || !image->IsEnabled() || !image->raycastTarget) continue;
            // An image under a group that takes no input is skipped, and the touch can still land
            // on something beneath it.
            if (!PanelGroup::EffectiveBlocksRaycasts(**o)) continue;
            if (LayoutRect::OnScreen(**o, screenSize).Contains(point)) return *o;
        }
    }
    return nullptr;
}

Button* UiInput::ButtonAt(const Scene& scene, const Vec2& point, const Vec2& screenSize) {
    SceneObject* hit = HitAt(scene, point, screenSize);
    if (!hit) return nullptr;
    for (SceneObject* o = hit; o; o = o->Parent())
        if (Button* button = o->GetComponent<Button>(); button && button->IsEnabled())
            return button->CanPress() ? button : nullptr;
    return nullptr;
}

bool UiInput::ClickAt(const Vec2& point, const Vec2& screenSize) {
    if (!Engine::Exists()) return false;
    Button* button = ButtonAt(Engine::Get().ActiveScene(), point, screenSize);
    return button && button->Press();
}

}  // namespace engine
