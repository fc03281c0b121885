#include "engine/ads/Advertising.h"

#include <string>

#include "engine/core/Context.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
struct SharedService {
    std::unique_ptr<AdvertisingService> instance = std::make_unique<LocalAdvertising>();
};

std::unique_ptr<AdvertisingService>& Shared() {
    return ContextState<SharedService>().instance;
}
}  // namespace

AdvertisingService* AdvertisingService::Instance() {
    return Shared().get();
}

void AdvertisingService::SetInstance(std::unique_ptr<AdvertisingService> service) {
    Shared() = std::move(service);
}

LocalAdvertising* LocalAdvertising::Current() {
    return dynamic_cast<LocalAdvertising*>(Shared().get());
}

void LocalAdvertising::Initialize(bool userConsent) {
    mRequests.push_back({AdRequestKind::Initialize, 0, userConsent});
    mInitialized = true;
    mUserConsent = userConsent;
    Log::Info(std::string("Advertising: initialised, user consent ") +
              (userConsent ? "given" : "refused"));
}

void LocalAdvertising::ShowInterstitial(int sequenceId) {
    mRequests.push_back({AdRequestKind::Interstitial, sequenceId, false});
    mFullScreenOpen = true;
    Log::Info("Advertising: interstitial, sequence " + std::to_string(sequenceId));
}

void LocalAdvertising::ShowRewardedVideo(int sequenceId) {
    mRequests.push_back({AdRequestKind::RewardedVideo, sequenceId, false});
    mFullScreenOpen = true;
    Log::Info("Advertising: rewarded video, sequence " + std::to_string(sequenceId));
}

void LocalAdvertising::ShowBanner(int sequenceId) {
    mRequests.push_back({AdRequestKind::Banner, sequenceId, false});
    mBannerShown = true;
    Log::Info("Advertising: banner, sequence " + std::to_string(sequenceId));
}

void LocalAdvertising::HideBanner() {
    mRequests.push_back({AdRequestKind::HideBanner, 0, false});
    mBannerShown = false;
    Log::Info("Advertising: banner hidden");
}

}  // namespace engine
