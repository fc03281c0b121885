#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Canvas.h"  // kBannerStripHeight: the strip the banner takes

namespace engine {

/// What the game asked the advertising service for.
enum class AdRequestKind { Initialize, Interstitial, RewardedVideo, Banner, HideBanner };

/// One request as the local service recorded it.
struct AdRequest {
    /// What was asked for.
    AdRequestKind kind = AdRequestKind::Initialize;
    int sequenceId = 0;  ///< placement sequence; 0 for Initialize and HideBanner
    bool userConsent = false;  ///< only for Initialize
    friend bool operator==(const AdRequest&, const AdRequest&) = default;
};

/// How often the service lets a full-screen advertisement through. A player who is shown one
/// at every screen change leaves; these are the caps a mediation service is set up with.
struct AdFrequencyCaps {
    /// No interstitial before a new player has played this long, counted over runs.
    double newPlayerSeconds = 120;
    /// No interstitial within this long of the last full-screen advertisement.
    double intervalSeconds = 90;

    /// Caps that let every request through (tests of the callers).
    static AdFrequencyCaps None() { return {0, 0}; }
};

/// The advertising-mediation service. Every request is fire-and-forget: nothing is returned and
/// the caller never waits. There is one shared instance, which may be absent.
class AdvertisingService {
public:
    virtual ~AdvertisingService() = default;
    /// Starts the service; `userConsent` is the player's answer to the consent screen.
    virtual void Initialize(bool userConsent) = 0;
    /// Shows a full-screen advertisement of the placement sequence `sequenceId`.
    virtual void ShowInterstitial(int sequenceId) = 0;
    /// Shows a rewarded video of the placement sequence `sequenceId`.
    virtual void ShowRewardedVideo(int sequenceId) = 0;
    /// Shows the banner of the placement sequence `sequenceId`.
    virtual void ShowBanner(int sequenceId) = 0;
    /// Takes the banner off the screen.
    virtual void HideBanner() = 0;
    /// While held, no interstitial opens: the game holds them over a screen that must stay in
    /// view (a level's briefing). Holding twice is holding once.
    virtual void HoldInterstitials(bool held) = 0;

    /// The shared instance, or null when the service is absent. A local service until changed.
    static AdvertisingService* Instance();
    /// Replaces the shared instance; null makes the service absent (the --no-ads option, tests).
    static void SetInstance(std::unique_ptr<AdvertisingService> service);
};

/// The service as it runs on the desktop and headless. Like a mediation service it decides
/// what each request gets (nothing before it is started, frequency caps, holds) and logs one
/// line per decision, "Advertising: <request>, sequence <id>: shown" or "...: declined, <why>";
/// it keeps what is on screen so that the window can draw a placeholder the player closes.
/// The caller logs the request itself.
class LocalAdvertising final : public AdvertisingService {
public:
    explicit LocalAdvertising(AdFrequencyCaps caps = {});

    /// Records the request, starts counting the new player's play and logs
    /// "Advertising: initialised, user consent given|refused".
    void Initialize(bool userConsent) override;
    /// Records the request; opens the full-screen placeholder if the caps allow.
    void ShowInterstitial(int sequenceId) override;
    /// Records the request; opens the full-screen placeholder once started. The player asked
    /// for it, so no cap applies, but it counts as the last full-screen advertisement.
    void ShowRewardedVideo(int sequenceId) override;
    /// Records the request; shows the banner placeholder once started.
    void ShowBanner(int sequenceId) override;
    /// Records the request and hides the banner placeholder.
    void HideBanner() override;
    /// Holds or releases interstitials; a hold that begins is a log line.
    void HoldInterstitials(bool held) override;

    /// Every request since the service was made, in order.
    const std::vector<AdRequest>& Requests() const { return mRequests; }
    /// Whether Initialize was called.
    bool Initialized() const { return mInitialized; }
    /// The consent given with the last Initialize; false before.
    bool UserConsent() const { return mUserConsent; }
    /// Whether a full-screen placeholder (interstitial or rewarded video) is open.
    bool FullScreenOpen() const { return mFullScreenOpen; }
    /// Whether the open full-screen placeholder is a rewarded video.
    bool RewardedOpen() const { return mFullScreenOpen && mRewardedOpen; }
    /// Closes the full-screen placeholder (the player's close button).
    void CloseFullScreen() { mFullScreenOpen = false; }
    /// Whether the banner placeholder is on screen.
    bool BannerShown() const { return mBannerShown; }
    /// Whether interstitials are held.
    bool InterstitialsHeld() const { return mHeld; }
    /// Number of full-screen advertisements opened so far.
    int FullScreenShown() const { return mFullScreenCount; }

    /// The persistent-store key that keeps a new player's play seconds, up to the cap.
    static constexpr const char* kNewPlayerSecondsKey = "Ads.NewPlayerSeconds";

    /// The shared instance when it is a local service, else null (tests, the window).
    static LocalAdvertising* Current();

private:
    // Why an interstitial may not open now; empty when it may.
    std::string Refusal();
    void OpenFullScreen(bool rewarded);

    AdFrequencyCaps mCaps;
    std::vector<AdRequest> mRequests;
    bool mInitialized = false;
    bool mUserConsent = false;
    bool mFullScreenOpen = false;
    bool mRewardedOpen = false;
    bool mBannerShown = false;
    bool mHeld = false;
    int mFullScreenCount = 0;
    double mStartedAt = 0;  // engine time of Initialize
    double mPlayedBefore = 0;  // a new player's play seconds from earlier runs
    double mLastFullScreen = 0;  // engine time of the last full-screen advertisement
};

}  // namespace engine
