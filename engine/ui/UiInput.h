#pragma once

#include "engine/core/Math.h"

namespace engine {

class Button;
class Scene;
class SceneObject;

/// Touch routing for the window: which control a touch at a screen point lands on.
class UiInput {
public:
    /// The topmost image that catches a touch at `point` (pixels, origin bottom-left, y up) on a
    /// screen of `screenSize` pixels: canvases by sort order, then later-drawn objects first;
    /// only active, enabled images with raycastTarget under groups that take input. Null if
    /// the touch lands on no control.
    static SceneObject* HitAt(const Scene& scene, const Vec2& point, const Vec2& screenSize);
    /// The button that a touch at `point` would press: the nearest button on or above the
    /// object hit, if it can be pressed now; null otherwise (the touch is swallowed or lands
    /// on nothing).
    static Button* ButtonAt(const Scene& scene, const Vec2& point, const Vec2& screenSize);
    /// Presses the button under `point` in the active scene; returns whether one was pressed.
    static bool ClickAt(const Vec2& point, const Vec2& screenSize);
};

}  // namespace engine
