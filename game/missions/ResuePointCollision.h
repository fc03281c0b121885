#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

/// The rescue point: the player's touch closes it behind a fade, and one second later the
/// rescued figure leaves and the task is reported, once per point.
class ResuePointCollision : public engine::Component {
public:
    engine::Ref<engine::SceneObject> ResueMan;  ///< the rescued figure hidden at drop-off
    bool isCollisionDone = false;  ///< the first accepted contact happened

    void OnCollisionEnter(const engine::Collision& collision) override;
    /// The drop-off behind the opaque screen, one second after the contact; runs although the
    /// point's own object is inactive by then.
    void FadeOut();

private:
    bool mReported = false;
};
