/*
 * Passes the game's advertising requests to the engine's service, which is fetched afresh for each
 * call. A request made without a service is dropped. Interstitials and banners also check the
 * session flag in GameManager, while rewarded videos and hiding the banner do not.
 */
#include "game/framework/Orvan_AdsManager.h"

#include "engine/ads/Advertising.h"
#include "engine/core/Log.h"
#include "game/framework/GameManager.h"

namespace {
// The service, or null after the one warning line that says it is missing.
engine::AdvertisingService* Service() {
    engine::AdvertisingService* service = engine::AdvertisingService::Instance();
    if (!service) engine::Log::Warning("Advertising service instance not found !");
    return service;
}

// With sequence 3 and label Menu, the prefix "Show Ad Called " gives "Show Ad Called ---------->
// Sequence ID : 3 | Scene : Menu".
std::string RequestLine(const char* prefix, std::int32_t sequenceID, const std::string& label) {
    return std::string(prefix) + "----------> Sequence ID : " + std::to_string(sequenceID) +
           " | Scene : " + label;
}
}  // namespace

void Orvan_AdsManager::ShowInterstitial(std::int32_t sequenceID, const std::string& SceneName) {
    engine::AdvertisingService* service = Service();
    // The service is looked up before the flag is tested, so a missing service is logged even in a
    // session without interstitials.
    if (!service || Orvan::GameManager::Instance().SessionAd) return;
    engine::Log::Info(RequestLine("Show Ad Called ", sequenceID, SceneName));
    service->ShowInterstitial(sequenceID);
}

void Orvan_AdsManager::ShowRewardedVideo(std::int32_t sequenceID, const std::string& SceneName) {
    engine::AdvertisingService* service = Service();
    if (!service) return;
    engine::Log::Info(RequestLine("Show Ad Called ", sequenceID, SceneName));
    service->ShowRewardedVideo(sequenceID);
}

void Orvan_AdsManager::ShowBanner(std::int32_t sequenceID, const std::string& SceneName) {
    engine::AdvertisingService* service = Service();
    if (!service || Orvan::GameManager::Instance().SessionAd) return;
    engine::Log::Info(RequestLine("Show Banner Called ", sequenceID, SceneName));
    service->ShowBanner(sequenceID);
}

// SessionAd is not consulted, so a banner already up when the flag was set can still be taken
// down.
void Orvan_AdsManager::HideBanner() {
    engine::AdvertisingService* service = Service();
    if (!service) return;
    engine::Log::Info("Hide Banner Called ---------->");
    service->HideBanner();
}

void Orvan_AdsManager::Initialize(bool userConsent) {
    if (engine::AdvertisingService* service = Service()) service->Initialize(userConsent);
}

void Orvan_AdsManager::HoldInterstitials(bool held) {
    // Asks Instance() directly because Service() would log a warning when there is none.
    if (engine::AdvertisingService* service = engine::AdvertisingService::Instance())
        service->HoldInterstitials(held);
}
