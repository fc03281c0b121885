#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/PanelGroup.h"

/// The full-screen overlay the missions cover their object swaps with. Missions look it up by
/// this type, so any fader of the player's interface can stand in by deriving from it.
class ScreenFader : public engine::Component {
public:
    /// Brings the overlay from its current opacity to opaque over 0.5 s of game time.
    virtual void FadeIn() = 0;
    /// Brings the overlay back to transparent over 0.5 s of game time.
    virtual void FadeOut() = 0;

    /// The first fader of the active scene, or null (with an error line naming `user`).
    static ScreenFader* Find(const engine::Component& user);
};

/// A fader over a panel group's opacity: the overlay is set up in the scene.
class PanelFader : public ScreenFader {
public:
    engine::Ref<engine::PanelGroup> panel;  ///< the overlay; this object's group when empty
    float duration = 0.5f;  ///< seconds of game time per fade

    void OnStart() override;
    void OnUpdate() override;
    void FadeIn() override { Begin(1); }
    void FadeOut() override { Begin(0); }

private:
    void Begin(float target);
    float mFrom = 0;
    float mTarget = 0;
    float mElapsed = 0;
    bool mRunning = false;
};
