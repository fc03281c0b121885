#pragma once

#include <cstdint>
#include <string>

/// The one place where the game asks the advertising service for something. Every request is
/// fire-and-forget; the label only goes into the log.
class Orvan_AdsManager {
public:
    /// An interstitial of sequence `sequenceID`, unless a rewarded video bought the session off.
    static void ShowInterstitial(std::int32_t sequenceID, const std::string& SceneName);
    /// A rewarded video of sequence `sequenceID`, always.
    static void ShowRewardedVideo(std::int32_t sequenceID, const std::string& SceneName);
    /// The banner of sequence `sequenceID`, unless a rewarded video bought the session off.
    static void ShowBanner(std::int32_t sequenceID, const std::string& SceneName);
    static void HideBanner();
    /// Starts the service with the player's consent (the consent screen).
    static void Initialize(bool userConsent);
    /// Keeps interstitials off a screen that must stay in view (a level's briefing), or lets
    /// them through again. Quiet without a service: there is nothing to hold.
    static void HoldInterstitials(bool held);
};
