#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

/// The offer panel: its button requests a rewarded video.
class Orvan_OfferWall : public engine::Component {
public:
    bool EnabeOfferWall = false;  ///< not read here
    engine::Ref<engine::SceneObject> OfferWall;  ///< the panel; hidden at start
    std::int32_t SequenceID = 0;  ///< sequence of the rewarded video

    void OnStart() override;

    void ShowRewardedVideo();
    /// A watched video buys the session off interstitials and banners. Nothing calls it yet:
    /// the advertising service reports no results.
    void RewardedVideoCompleted();
};
