/*
 * Runs opacity fades as routines. FadeIn and FadeOut hand their end value to Fade, which checks
 * the group and starts FadeCanvasGroup from the opacity of that moment. The routine derives each
 * opacity from the time since it began, so uneven steps do not change how long a fade lasts.
 */
#include "game/player/UIFader.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace {
const bool kRegistered = engine::Registry::Component<UIFader>("UIFader")
                             .Field("uiElement", &UIFader::uiElement)
                             .Required()
                             .Operation("FadeIn", &UIFader::FadeIn)
                             .Operation("FadeOut", &UIFader::FadeOut);
}  // namespace

void UIFader::FadeIn() {
    Fade(1);
}

void UIFader::FadeOut() {
    Fade(0);
}

void UIFader::Fade(float end) {
    engine::PanelGroup* group = uiElement.Get();
    if (!group) {
        engine::Log::Error("UIFader on \"" + Object().Path() + "\": uiElement is not set");
        return;
    }
    if (StartRoutine(FadeCanvasGroup(uiElement, group->alpha, end, kFadeSeconds)) == 0)
        engine::Log::Error("UIFader on \"" + Object().Path() + "\": cannot fade while inactive");
}

engine::Routine UIFader::FadeCanvasGroup(engine::Ref<engine::PanelGroup> cg, float start, float end,
                                         float lerpTime) {
    const double began = engine::Time::Now();
    for (;;) {
        // Fetched anew on each pass, because the group may be destroyed during the wait.
        engine::PanelGroup* group = cg.Get();
        if (!group) co_return;
        // Not (lerpTime > 0), so that a duration that is not a number ends the fade too.
        const double t =
            lerpTime > 0 ? std::clamp((engine::Time::Now() - began) / lerpTime, 0.0, 1.0) : 1.0;
        // Going from 0.2 to 1, 0.25 s into a 0.5 s fade: t is 0.5 and the opacity 0.2 + 0.8 * 0.5
        // = 0.6.
        group->alpha = start + (end - start) * static_cast<float>(t);
        if (t >= 1) {
            engine::Log::Info("done fader work");
            co_return;
        }
        co_await engine::Wait::PhysicsStep();
    }
}
