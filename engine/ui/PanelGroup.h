#pragma once

#include "engine/core/Component.h"

namespace engine {

/// A group of on-screen controls: opacity, interactable and blocks-input flags. The flags
/// inherit down the hierarchy: a control is interactable only if every group above it is, and
/// takes input only if every group above it blocks input; opacities multiply. A disabled group
/// has no effect.
class PanelGroup : public Component {
public:
    float alpha = 1;  ///< 0 to 1
    bool interactable = true;  ///< controls inside can be pressed
    bool blocksRaycasts = true;  ///< controls inside take touch input

    /// Opacity 1, interactable, takes input.
    void Show();
    /// Opacity 0, not interactable, no input.
    void Hide();
    /// The product of the alphas of the enabled groups on `object` and every object above.
    static float EffectiveAlpha(const SceneObject& object);
    /// Whether every enabled group on or above `object` is interactable.
    static bool EffectiveInteractable(const SceneObject& object);
    /// Whether every enabled group on or above `object` blocks raycasts (takes input).
    static bool EffectiveBlocksRaycasts(const SceneObject& object);
};

}  // namespace engine
