/*
 * Hides the offer panel at start and passes requests for a rewarded video to the ads manager.
 * Requesting grants nothing: the reward is a separate operation that sets SessionAd in the shared
 * GameManager, hides the banner and closes the panel.
 */
#include "game/framework/Orvan_OfferWall.h"

#include "engine/core/Registry.h"
#include "game/framework/GameManager.h"
#include "game/framework/MenuSupport.h"
#include "game/framework/Orvan_AdsManager.h"

namespace {
using C = Orvan_OfferWall;
const bool kRegistered = engine::Registry::Component<C>("Orvan_OfferWall")
                             .Field("EnabeOfferWall", &C::EnabeOfferWall)
                             .Field("OfferWall", &C::OfferWall)
                             .Field("SequenceID", &C::SequenceID)
                             .Operation("ShowRewardedVideo", &C::ShowRewardedVideo)
                             .Operation("RewardedVideoCompleted", &C::RewardedVideoCompleted);
}  // namespace

void Orvan_OfferWall::OnStart() {
    menus::SetActive(OfferWall, false);
}

void Orvan_OfferWall::ShowRewardedVideo() {
    Orvan_AdsManager::ShowRewardedVideo(SequenceID, "Rewarded Video");
}

void Orvan_OfferWall::RewardedVideoCompleted() {
    Orvan::GameManager::Instance().SessionAd = true;
    Orvan_AdsManager::HideBanner();
    menus::SetActive(OfferWall, false);
}
