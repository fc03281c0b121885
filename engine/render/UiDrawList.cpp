#include "engine/render/UiDrawList.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiInput.h"

namespace engine::render {

namespace {
// A button that cannot be pressed now, and what is drawn on it, is greyed: a locked PLAY must
// look as dead as it is.
bool OnDisabledButton(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (const Button* button = o->GetComponent<Button>(); button && button->IsEnabled())
            return !button->interactable || !PanelGroup::EffectiveInteractable(*o);
    return false;
}

Color Greyed(Color c) {
    const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    return {grey * 0.6f, grey * 0.6f, grey * 0.6f, c.a * 0.7f};
}
}  // namespace

std::vector<UiDrawItem> BuildUiDrawList(const Scene& scene, const Vec2& screenSize) {
    // Laid out as touches are hit-tested, so a tap reaches exactly what is drawn.
    std::vector<UiPlacement> drawn;
    UiInput::Layout(scene, screenSize, drawn);
    std::vector<UiDrawItem> out;
    for (const UiPlacement& placed : drawn) {
        // Opacities multiply down the tree, so nothing below a transparent group can show.
        if (placed.alpha <= 0) continue;
        const SceneObject& object = *placed.object;
        if (const Image* image = object.GetComponent<Image>(); image && image->IsEnabled()) {
            UiDrawItem item;
            item.object = &object;
            item.rect = placed.rect;
            item.color = OnDisabledButton(object) ? Greyed(image->color) : image->color;
            item.color.a *= placed.alpha;
            item.fill = image->FillAmount();
            item.picture = image->picture;
            out.push_back(std::move(item));
        }
        if (const Text* text = object.GetComponent<Text>();
            text && text->IsEnabled() && !text->text.empty()) {
            UiDrawItem item;
            item.kind = UiDrawItem::Kind::Text;
            item.object = &object;
            item.rect = placed.rect;
            item.color = OnDisabledButton(object) ? Greyed(text->color) : text->color;
            item.color.a *= placed.alpha;
            item.text = text->text;
            item.fontSize = static_cast<float>(std::max(text->fontSize, 1));
            out.push_back(std::move(item));
        }
    }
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
