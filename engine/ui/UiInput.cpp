/*
 * Lays the user interface out as a flat list and finds the button a touch reaches. Layout fills
 * the list through Collect, HitAt searches it from the end, and ButtonAt climbs from the hit to
 * its button. ClickAt presses that button at once, while UiTaps asks once at the down and again at
 * the up and leaves the press to its caller.
 */
#include "engine/ui/UiInput.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Panel.h"
#include "engine/ui/PanelGroup.h"

namespace engine {

namespace {
// Adds an object before its children, so a later entry is drawn over an earlier one. Returning at
// an inactive object leaves out its whole subtree.
void Collect(const SceneObject& object, const Vec2& screen, std::vector<UiPlacement>& out) {
    if (!object.ActiveInHierarchy()) return;
    out.push_back(
        {&object, LayoutRect::OnScreen(object, screen), PanelGroup::EffectiveAlpha(object)});
    // Open panels go over their other siblings, the last opened on top; the rest keep scene
    // order.
    const std::vector<SceneObject*>& children = object.Children();
    std::vector<const SceneObject*> panels;
    for (const SceneObject* child : children) {
        if (Panel::On(*child) && child->ActiveSelf())
            panels.push_back(child);
        else
            Collect(*child, screen, out);
    }
    // Siblings A, P (opened fifth), B and Q (opened third), with P and Q panels, come out as A, B,
    // Q, P.
    std::stable_sort(panels.begin(), panels.end(), [](const SceneObject* a, const SceneObject* b) {
        return Panel::On(*a)->OpenedAt() < Panel::On(*b)->OpenedAt();
    });
    for (const SceneObject* panel : panels) Collect(*panel, screen, out);
}

Vec2 Centre(const ScreenRect& r) {
    return (r.min + r.max) * 0.5f;
}

// Whether a touch on a drawn object stops there.
bool CatchesTouches(const SceneObject& object) {
    const Image* image = object.GetComponent<Image>();
    return image && image->IsEnabled() && image->raycastTarget &&
           PanelGroup::EffectiveBlocksRaycasts(object);
}

// The button a hit object belongs to: the nearest enabled one on or above it.
Button* OwningButton(SceneObject* hit) {
    // A disabled button is passed over, so a touch on it can belong to an enabled button further
    // up. A null hit skips the loop and gives null.
    for (SceneObject* o = hit; o; o = o->Parent())
        if (Button* button = o->GetComponent<Button>(); button && button->IsEnabled())
            return button;
    return nullptr;
}
}  // namespace

void UiInput::Layout(const Scene& scene, const Vec2& screenSize, std::vector<UiPlacement>& out) {
    out.clear();
    for (const Canvas* canvas : Canvas::DrawOrder(scene))
        Collect(canvas->Object(), screenSize, out);
}

SceneObject* UiInput::HitAt(const Scene& scene, const Vec2& point, const Vec2& screenSize) {
    std::vector<UiPlacement> drawn;
    Layout(scene, screenSize, drawn);
    // Walks from the topmost entry down. A panel's children come after it in the list, so its own
    // controls are tested before the panel stops the search.
    for (auto d = drawn.rbegin(); d != drawn.rend(); ++d) {
        const bool inside = d->rect.Contains(point);
        // Only the scene's own objects are laid out, so the hit may be handed back mutable.
        if ((inside && CatchesTouches(*d->object)) || Panel::Stops(*d->object, inside))
            return const_cast<SceneObject*>(d->object);
    }
    return nullptr;
}

Button* UiInput::ButtonAt(const Scene& scene, const Vec2& point, const Vec2& screenSize) {
    Button* button = OwningButton(HitAt(scene, point, screenSize));
    // A button that cannot be pressed gives null here, but the search does not go on to whatever
    // lies below it.
    return button && button->CanPress() ? button : nullptr;
}

bool UiInput::ClickAt(const Vec2& point, const Vec2& screenSize) {
    if (!Engine::Exists()) return false;
    // Down and up at one point: the tap completes on the button under it.
    Button* button = ButtonAt(Engine::Get().ActiveScene(), point, screenSize);
    return button && button->Press();
}

std::string UiInput::WhyNotClickable(const Button& button, const Vec2& screenSize) {
    const SceneObject& object = button.Object();
    const Scene& scene = object.GetScene();
    std::vector<UiPlacement> drawn;
    Layout(scene, screenSize, drawn);
    const auto placed = std::find_if(drawn.begin(), drawn.end(),
                                     [&](const UiPlacement& p) { return p.object == &object; });
    // The reasons go from the most basic to the most specific: not laid out, refused by the button
    // itself, then missed or covered at its centre.
    if (placed == drawn.end()) return "it is not drawn";
    if (std::string why = button.WhyNotPressable(); !why.empty()) return why;
    SceneObject* hit = HitAt(scene, Centre(placed->rect), screenSize);
    if (hit && OwningButton(hit) == &button) return "";
    // Separates a button with no touchable image at all from one whose images are merely missed at
    // the centre. Images on child objects count too, as long as this is their nearest enabled
    // button.
    const bool catches = std::any_of(drawn.begin(), drawn.end(), [&](const UiPlacement& p) {
        auto* o = const_cast<SceneObject*>(p.object);
        return CatchesTouches(*o) && OwningButton(o) == &button;
    });
    if (!catches) return "no image of it takes a touch";
    if (!hit) return "nothing at its place takes a touch";
    return "covered by \"" + hit->Path() + "\"";
}

bool UiTaps::Down(std::int64_t pointer, const Scene& scene, const Vec2& point,
                  const Vec2& screenSize) {
    // A pointer goes down once; a repeated down (a lost up) starts its tap again.
    std::erase_if(mDown, [pointer](const auto& d) { return d.first == pointer; });
    Button* button = UiInput::ButtonAt(scene, point, screenSize);
    // Nothing is recorded for a down that misses, so the matching Up finds no entry and returns
    // null.
    if (!button) return false;
    mDown.emplace_back(pointer, Ref<Button>(button));
    return true;
}

Button* UiTaps::Up(std::int64_t pointer, const Scene& scene, const Vec2& point,
                   const Vec2& screenSize) {
    const auto it =
        std::find_if(mDown.begin(), mDown.end(), [&](const auto& d) { return d.first == pointer; });
    if (it == mDown.end()) return nullptr;
    Button* down = it->second.Get();
    // Removed before the button is checked, so the tap is over whether or not it completes.
    // ButtonAt then repeats the full test, and a button that was covered or became unpressable
    // since the down gives null.
    mDown.erase(it);
    // A press counts where it is let go over the button it went down on.
    if (!down || UiInput::ButtonAt(scene, point, screenSize) != down) return nullptr;
    return down;
}

ClickResult ClickButtonAt(std::string_view path, const Vec2& screenSize) {
    if (!Engine::Exists()) return ClickResult::NoButton;
    const Scene& scene = Engine::Get().ActiveScene();
    SceneObject* object = FindAtPath(scene, path);
    Button* button = object ? object->GetComponent<Button>() : nullptr;
    if (!button) return ClickResult::NoButton;
    // Run first because ClickAt returns only a bool and could not say why a click failed.
    if (const std::string why = UiInput::WhyNotClickable(*button, screenSize); !why.empty()) {
        Log::Error("click \"" + std::string(path) + "\": not pressed, " + why);
        return ClickResult::Refused;
    }
    // OnScreen gives the same rectangle that Layout stores for this object, so the tap lands on
    // the very point just checked.
    return UiInput::ClickAt(Centre(LayoutRect::OnScreen(*object, screenSize)), screenSize)
               ? ClickResult::Pressed
               : ClickResult::Refused;
}

}  // namespace engine
