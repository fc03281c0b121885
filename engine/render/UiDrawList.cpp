/*
 * Flattens the canvases of a scene into a list of images and labels whose order is the painting
 * order, and relates window pixels to layout pixels. Each canvas is walked depth first, so later
 * items cover earlier ones. The list copies texts and picture paths but only points at the
 * objects, which must outlive it.
 */
#include "engine/render/UiDrawList.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/Text.h"

namespace engine::render {

namespace {
void Collect(const SceneObject& object, const Vec2& screen, std::vector<UiDrawItem>& out) {
    if (!object.ActiveInHierarchy()) return;
    const float alpha = PanelGroup::EffectiveAlpha(object);
    // Opacities multiply down the tree, so nothing below a transparent group can show.
    if (alpha <= 0) return;
    const ScreenRect rect = LayoutRect::OnScreen(object, screen);
    // The image goes in before the text, so a label on the same object lies on top of its own
    // background. A disabled image hides only itself; the children are still visited.
    if (const Image* image = object.GetComponent<Image>(); image && image->IsEnabled()) {
        UiDrawItem item;
        item.object = &object;
        item.rect = rect;
        item.color = image->color;
        item.color.a *= alpha;
        item.fill = image->FillAmount();
        item.picture = image->picture;
        out.push_back(std::move(item));
    }
    if (const Text* text = object.GetComponent<Text>();
        text && text->IsEnabled() && !text->text.empty()) {
        UiDrawItem item;
        item.kind = UiDrawItem::Kind::Text;
        item.object = &object;
        item.rect = rect;
        item.color = text->color;
        item.color.a *= alpha;
        item.text = text->text;
        item.fontSize = static_cast<float>(std::max(text->fontSize, 1));
        out.push_back(std::move(item));
    }
    for (const SceneObject* child : object.Children()) Collect(*child, screen, out);
}
}  // namespace

std::vector<UiDrawItem> BuildUiDrawList(const Scene& scene, const Vec2& screenSize) {
    std::vector<UiDrawItem> out;
    for (const Canvas* canvas : Canvas::DrawOrder(scene))
        Collect(canvas->Object(), screenSize, out);
    return out;
}

float UiScale(const Vec2& windowSize) {
    // The tighter axis decides: 2400 x 1080 gives min(1.875, 1.5) = 1.5, hence a layout screen of
    // 1600 x 720. A window with a zero side falls back to 1, which keeps LayoutScreen from
    // dividing by zero.
    const float s = std::min(windowSize.x / kReferenceScreen.x, windowSize.y / kReferenceScreen.y);
    return s > 0 ? s : 1.0f;
}

Vec2 LayoutScreen(const Vec2& windowSize) {
    return windowSize / UiScale(windowSize);
}

}  // namespace engine::render
