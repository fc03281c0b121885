/*
 * Decides what each advertisement request gets and logs the outcome; nothing is fetched or drawn
 * here, only flags change. A request is first added to the record, then checked, then opens its
 * placeholder or is declined with a reason, an empty reason meaning yes. Interstitials and
 * rewarded videos share one open flag and one last-shown time, so each affects when the next
 * interstitial may open. Nothing opens before Initialize has run.
 */
#include "engine/ads/Advertising.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/PersistentStore.h"

namespace engine {

namespace {
struct SharedService {
    std::unique_ptr<AdvertisingService> instance = std::make_unique<LocalAdvertising>();
};

std::unique_ptr<AdvertisingService>& Shared() {
    return ContextState<SharedService>().instance;
}

// Rounds down, so a wait of 89.9 s reads "89 s" and a declined request never appears to have
// reached its cap.
std::string Seconds(double s) {
    return std::to_string(static_cast<long long>(std::floor(s))) + " s";
}

void Decision(const char* request, int sequenceId, const std::string& refusal) {
    Log::Info(std::string("Advertising: ") + request + ", sequence " + std::to_string(sequenceId) +
              (refusal.empty() ? ": shown" : ": declined, " + refusal));
}
}  // namespace

AdvertisingService* AdvertisingService::Instance() {
    return Shared().get();
}

void AdvertisingService::SetInstance(std::unique_ptr<AdvertisingService> service) {
    // The previous service is destroyed here, so pointers obtained earlier from Instance() or
    // Current() dangle.
    Shared() = std::move(service);
}

LocalAdvertising::LocalAdvertising(AdFrequencyCaps caps) : mCaps(caps) {}

LocalAdvertising* LocalAdvertising::Current() {
    // Gives null both when the service is absent and when it is of another type.
    return dynamic_cast<LocalAdvertising*>(Shared().get());
}

void LocalAdvertising::Initialize(bool userConsent) {
    mRequests.push_back({AdRequestKind::Initialize, 0, userConsent});
    // A repeated call updates only the consent; restarting the clock would lose play time already
    // counted.
    if (!mInitialized) {
        mStartedAt = Time::UnscaledNow();
        // A store that holds nonsense under the key counts as a new player.
        mPlayedBefore = std::clamp(PersistentStore::GetInt(kNewPlayerSecondsKey, 0), 0,
                                   static_cast<int>(std::ceil(mCaps.newPlayerSeconds)));
    }
    mInitialized = true;
    mUserConsent = userConsent;
    Log::Info(std::string("Advertising: initialised, user consent ") +
              (userConsent ? "given" : "refused"));
}

// More than a query: it also saves the new player's progress. The order of the checks decides
// which reason is logged.
std::string LocalAdvertising::Refusal() {
    if (!mInitialized) return "the service is not started";
    if (mFullScreenOpen) return "one is open";
    if (mHeld) return "held";
    const double now = Time::UnscaledNow();
    // With 50 s from earlier runs, a start at 10 and now 40, played is 80: 80 is stored and a 120
    // s cap declines. mPlayedBefore stays 50, so no time is counted twice.
    const double played = mPlayedBefore + (now - mStartedAt);
    if (mPlayedBefore < mCaps.newPlayerSeconds) {
        // Kept as it goes, so that a new player who quits early is still new next time.
        PersistentStore::SetInt(
            kNewPlayerSecondsKey,
            static_cast<int>(std::floor(std::min(played, mCaps.newPlayerSeconds))));
        if (played < mCaps.newPlayerSeconds)
            return "a new player, " + Seconds(played) + " of " + Seconds(mCaps.newPlayerSeconds) +
                   " played";
        // Ends the new-player stage, so later calls skip the store.
        mPlayedBefore = mCaps.newPlayerSeconds;
    }
    // Without the count check, the initial time of 0 would pass for an advertisement shown at
    // engine start.
    if (mFullScreenCount > 0 && now - mLastFullScreen < mCaps.intervalSeconds)
        return Seconds(now - mLastFullScreen) + " after the last one, " +
               Seconds(mCaps.intervalSeconds) + " apart";
    return {};
}

void LocalAdvertising::OpenFullScreen(bool rewarded) {
    mFullScreenOpen = true;
    mRewardedOpen = rewarded;
    mLastFullScreen = Time::UnscaledNow();
    ++mFullScreenCount;
}

void LocalAdvertising::ShowInterstitial(int sequenceId) {
    mRequests.push_back({AdRequestKind::Interstitial, sequenceId, false});
    const std::string refusal = Refusal();
    if (refusal.empty()) OpenFullScreen(false);
    Decision("interstitial", sequenceId, refusal);
}

void LocalAdvertising::ShowRewardedVideo(int sequenceId) {
    mRequests.push_back({AdRequestKind::RewardedVideo, sequenceId, false});
    // Skips Refusal(), so holds and caps don't apply.
    const std::string refusal = !mInitialized     ? "the service is not started"
                                : mFullScreenOpen ? "one is open"
                                                  : "";
    if (refusal.empty()) OpenFullScreen(true);
    Decision("rewarded video", sequenceId, refusal);
}

void LocalAdvertising::ShowBanner(int sequenceId) {
    mRequests.push_back({AdRequestKind::Banner, sequenceId, false});
    const std::string refusal = mInitialized ? "" : "the service is not started";
    if (refusal.empty()) mBannerShown = true;
    Decision("banner", sequenceId, refusal);
}

void LocalAdvertising::HideBanner() {
    mRequests.push_back({AdRequestKind::HideBanner, 0, false});
    mBannerShown = false;
    Log::Info("Advertising: banner hidden");
}

void LocalAdvertising::HoldInterstitials(bool held) {
    // Holds aren't counted: one release ends any number of them.
    if (held == mHeld) return;
    mHeld = held;
    // The next decision shows the release; a line for it would come after a run's last words
    // when the scene goes at the end of a run.
    if (held) Log::Info("Advertising: interstitials held");
}

}  // namespace engine
