#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiInput.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace engine::render {

/// One thing the user interface draws this frame, in screen pixels (origin bottom-left, y up).
struct UiDrawItem {
    /// What is drawn: an image (a rectangle, maybe with a picture) or a text label.
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;  ///< image or text
    const SceneObject* object = nullptr;  ///< the object drawn
    ScreenRect rect;  ///< where, before any fill
    Color color;  ///< with the panel groups' opacity multiplied in
    float fill = 1;  ///< share of the image drawn from its left edge, 0 to 1
    std::string picture;  ///< resource path of the image's picture; empty: a plain rectangle
    std::string text;  ///< the label's text
    float fontSize = 24;  ///< pixels
};

/// The user interface of `scene` on a screen of `screenSize` pixels, in drawing order (laid out
/// by UiInput::Layout, as touches are hit-tested); disabled components are left out.
std::vector<UiDrawItem> BuildUiDrawList(const Scene& scene, const Vec2& screenSize);

/// The reference screen the shipped layouts are made for (engine/ui/UiInput.h).
using engine::kReferenceScreen;

/// How many window pixels one layout pixel takes on a window of `windowSize`: the reference
/// screen is scaled to fit inside the window.
float UiScale(const Vec2& windowSize);

/// The layout screen size for a window of `windowSize` (the window divided by UiScale()).
Vec2 LayoutScreen(const Vec2& windowSize);

}  // namespace engine::render
