#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Arg.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

/// A canvas: the root of a user-interface tree; higher sort orders draw on top.
class Canvas : public Component {
public:
    int sortOrder = 0;
};

/// A layout rectangle relative to its parent's rectangle (anchors 0..1), in pixels.
class LayoutRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
};

/// An image with a colour, a picture (a resource path) and a fill amount.
class Image : public Component {
public:
    Color color;
    std::string picture;  ///< resource path without extension; empty draws a plain rectangle
    /// Sets the fill amount, limited to 0..1.
    void SetFillAmount(float amount);
    float FillAmount() const { return fillAmount; }

    float fillAmount = 1;  ///< serialised; use SetFillAmount to change it
};

/// A text label.
class Text : public Component {
public:
    std::string text;
    Color color;
    int fontSize = 24;
};

/// The argument kinds a press-list entry can carry.
enum class PressArg { None, Int, Float, Text, Bool, Object };

/// One entry of a button's press list: an operation called by name on a target object (on the
/// component of type `component`, or on every component that has the operation when empty).
struct PressAction {
    Ref<SceneObject> target;
    std::string component;
    std::string operation;
    PressArg argKind = PressArg::None;
    int intArg = 0;
    float floatArg = 0;
    std::string textArg;
    bool boolArg = false;
    Ref<SceneObject> objectArg;
};

/// A button: pressed by a click or by the headless runner through the same checks.
class Button : public Component {
public:
    bool interactable = true;
    std::vector<PressAction> onClick;

    /// Adds an entry to the press list at run time (after the scene's own entries).
    void AddAction(PressAction action);
    /// Adds a run-time listener called after the press list.
    void AddListener(std::function<void()> listener);
    /// Whether a press would go through now: the object is active, the button enabled and
    /// interactable, and every panel group above is interactable and takes input.
    bool CanPress() const;
    /// Presses if CanPress(); returns whether it did. Unknown operations are error lines.
    bool Press();

private:
    std::vector<std::function<void()>> mListeners;
};

/// Presses the button at an object path ("Canvas/Panel/Close") in the active scene, through
/// the same checks as a click; false (with a log line) when there is none or it cannot.
bool PressButtonAt(std::string_view path);

}  // namespace engine
