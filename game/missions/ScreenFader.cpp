/*
 * Finds the scene's fader and runs its fades. A fade request only records the starting and target
 * opacity; the per-frame update then moves the panel between them and stops itself at the end.
 */
#include "game/missions/ScreenFader.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace {
const bool kRegistered = engine::Registry::Component<ScreenFader>("ScreenFader") &&
                         engine::Registry::Component<PanelFader>("PanelFader")
                             .Base<ScreenFader>()
                             .Field("panel", &PanelFader::panel)
                             .Field("duration", &PanelFader::duration)
                             .Operation("FadeIn", &PanelFader::FadeIn)
                             .Operation("FadeOut", &PanelFader::FadeOut);
}  // namespace

ScreenFader* ScreenFader::Find(const engine::Component& user) {
    ScreenFader* fader = user.GetScene().FindComponent<ScreenFader>();
    if (!fader)
        engine::Log::Error("No screen fader found in the scene for " + user.Object().Name() + " !");
    return fader;
}

void PanelFader::OnStart() {
    if (!panel) panel = Object().GetComponent<engine::PanelGroup>();
}

void PanelFader::Begin(float target) {
    // Looked up here as well, since a fade may be requested before this component's own set-up has
    // run.
    if (!panel) panel = Object().GetComponent<engine::PanelGroup>();
    engine::PanelGroup* group = panel.Get();
    if (!group) {
        engine::Log::Error("Fader " + Object().Name() + " has no panel group in the inspector !");
        return;
    }
    // Starting from the present opacity lets a fade turn round without a jump: interrupted at 0.4
    // on the way in, the fade out runs from 0.4 to 0, still over the full duration.
    mFrom = group->alpha;
    mTarget = target;
    mElapsed = 0;
    mRunning = true;
    // The overlay covers the screen while it fades in and lets touches through once clear.
    group->blocksRaycasts = true;
}

void PanelFader::OnUpdate() {
    engine::PanelGroup* group = panel.Get();
    if (!mRunning || !group) return;
    mElapsed += engine::Time::Delta();
    // At 0.2 s of a 0.5 s fade t is 0.4. The clamp keeps a long frame from overshooting the
    // target, and a duration of zero or less reaches it on the next update.
    const float t = duration > 0 ? std::clamp(mElapsed / duration, 0.0f, 1.0f) : 1.0f;
    group->alpha = mFrom + (mTarget - mFrom) * t;
    if (t >= 1) {
        mRunning = false;
        group->blocksRaycasts = mTarget > 0;
    }
}
