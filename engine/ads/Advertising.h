#pragma once

#include <memory>
#include <vector>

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

    /// The shared instance, or null when the service is absent. A local service until changed.
    static AdvertisingService* Instance();
    /// Replaces the shared instance; null makes the service absent (the --no-ads option, tests).
    static void SetInstance(std::unique_ptr<AdvertisingService> service);
};

/// The service as it runs on the desktop and headless: it records and logs every request and
/// keeps what would be on screen, so that the window can draw a placeholder the player closes.
class LocalAdvertising final : public AdvertisingService {
public:
    /// Records the request and logs "Advertising: initialised, user consent given|refused".
    void Initialize(bool userConsent) override;
    /// Records the request, opens the full-screen placeholder and logs it.
    void ShowInterstitial(int sequenceId) override;
    /// Records the request, opens the full-screen placeholder and logs it.
    void ShowRewardedVideo(int sequenceId) override;
    /// Records the request, shows the banner placeholder and logs it.
    void ShowBanner(int sequenceId) override;
    /// Records the request, hides the banner placeholder and logs it.
    void HideBanner() override;

    /// Every request since the service was made, in order.
    const std::vector<AdRequest>& Requests() const { return mRequests; }
    /// Whether Initialize was called.
    bool Initialized() const { return mInitialized; }
    /// The consent given with the last Initialize; false before.
    bool UserConsent() const { return mUserConsent; }
    /// Whether a full-screen placeholder (interstitial or rewarded video) is open.
    bool FullScreenOpen() const { return mFullScreenOpen; }
    /// Closes the full-screen placeholder (the player's close button).
    void CloseFullScreen() { mFullScreenOpen = false; }
    /// Whether the banner placeholder is on screen.
    bool BannerShown() const { return mBannerShown; }

    /// The shared instance when it is a local service, else null (tests, the window).
    static LocalAdvertising* Current();

private:
    std::vector<AdRequest> mRequests;
    bool mInitialized = false;
    bool mUserConsent = false;
    bool mFullScreenOpen = false;
    bool mBannerShown = false;
};

}  // namespace engine
