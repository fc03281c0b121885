#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/PanelGroup.h"

/// Fades a panel group's opacity in or out over half a second of game time; the interactable
/// and blocks-input flags stay as they are.
class UIFader : public engine::Component {
public:
    engine::Ref<engine::PanelGroup> uiElement;  ///< the group faded

    /// Seconds of every fade, whatever the starting opacity.
    static constexpr float kFadeSeconds = 0.5f;

    /// Fades uiElement from its opacity now to 1.
    void FadeIn();
    /// Fades uiElement from its opacity now to 0.
    void FadeOut();
    /// Moves `cg` from `start` to `end` over `lerpTime` seconds of game time, stepping after each
    /// physics step, and logs the end. Ends early when the group is destroyed; a `lerpTime` of 0
    /// or less sets `end` at once. A new fade does not stop one already running.
    engine::Routine FadeCanvasGroup(engine::Ref<engine::PanelGroup> cg, float start, float end,
                                    float lerpTime);

private:
    void Fade(float end);
};
