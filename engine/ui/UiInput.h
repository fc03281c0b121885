#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/LayoutRect.h"

namespace engine {

class Button;
class Scene;
class SceneObject;

/// The reference screen the shipped layouts are made for (a landscape phone), layout pixels.
/// A run without a window lays its user interface out on it.
inline constexpr Vec2 kReferenceScreen{1280, 720};

/// One object of the user interface where it is laid out.
struct UiPlacement {
    const SceneObject* object = nullptr;
    ScreenRect rect;  ///< layout pixels, origin bottom-left, y up
    float alpha = 1;  ///< the panel groups' opacity above and on it
};

/// The user interface as it is drawn and touched. The draw list and every hit test (the
/// window's taps, scripted clicks, the keyboard focus) lay it out through Layout(), so what a
/// tap can reach is exactly what is drawn.
class UiInput {
public:
    /// The objects of `scene` laid out on a screen of `screenSize`, in drawing order: canvases
    /// by sort order, then parents before children and siblings in order (nested canvases where
    /// they sit), except that open panels follow their other siblings, in the order they were
    /// opened. Inactive objects are left out. Fully transparent ones stay: they are not
    /// drawn, but a group that still takes input catches touches (a panel fading in). `out` is
    /// cleared first.
    static void Layout(const Scene& scene, const Vec2& screenSize, std::vector<UiPlacement>& out);
    /// The topmost laid-out image that catches a touch at `point` (pixels, origin bottom-left, y
    /// up): later-drawn objects first; only enabled images with raycastTarget under groups that
    /// take input. An open panel stops the search at its rectangle (a modal one anywhere) and is
    /// the hit. Null if the touch lands on no control.
    static SceneObject* HitAt(const Scene& scene, const Vec2& point, const Vec2& screenSize);
    /// The button that a touch at `point` would press: the nearest button on or above the
    /// object hit, if it can be pressed now; null otherwise (the touch is swallowed or lands
    /// on nothing).
    static Button* ButtonAt(const Scene& scene, const Vec2& point, const Vec2& screenSize);
    /// Taps `point` in the active scene (down and up at once); returns whether a button was
    /// pressed.
    static bool ClickAt(const Vec2& point, const Vec2& screenSize);
    /// Why a tap at the centre of `button`'s rectangle would not press it ("covered by
    /// \"Canvas/Loading\"", "it is not drawn", "the button is not interactable"); empty if it
    /// would.
    static std::string WhyNotClickable(const Button& button, const Vec2& screenSize);
};

/// Taps in progress, one per pointer (a finger, the mouse): a tap presses the button it went
/// down on when it is let go over that same button. The buttons are held as checked references,
/// so a tap whose button went away meanwhile (a scene switch) presses nothing.
class UiTaps {
public:
    /// A pointer went down at `point`; returns whether it landed on a button that can be pressed
    /// (then nothing under the button gets the touch).
    bool Down(std::int64_t pointer, const Scene& scene, const Vec2& point, const Vec2& screenSize);
    /// The pointer went up at `point`: returns the button its tap completes on (not yet pressed),
    /// or null when it went down on none, that button is gone, or it is let go elsewhere.
    Button* Up(std::int64_t pointer, const Scene& scene, const Vec2& point, const Vec2& screenSize);
    /// Forgets every tap in progress.
    void Clear() { mDown.clear(); }
    /// Taps in progress.
    std::size_t Count() const { return mDown.size(); }

private:
    std::vector<std::pair<std::int64_t, Ref<Button>>> mDown;
};

/// How a scripted click ended.
enum class ClickResult { Pressed, Refused, NoButton };

/// A scripted click: a tap at the centre of the button at `path` in the active scene, laid out on
/// a screen of `screenSize`, through the same hit test and tap as a finger's. A button that is
/// covered, not drawn or cannot be pressed is refused with one error line saying why; a path
/// that names no button is NoButton and logs nothing (the caller says so).
ClickResult ClickButtonAt(std::string_view path, const Vec2& screenSize);

}  // namespace engine
