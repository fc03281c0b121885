/*
 * Checks the game's static ad calls from two sides: the lines that reach the captured log and the
 * requests that the local advertising service records. The fixture adds only Local() to the shared
 * game-state set-up. The service is one instance for the whole process, and tests swap it for one
 * without frequency caps or take it away, so Local() may be used only while a LocalAdvertising is
 * installed.
 */
#include <gtest/gtest.h>

#include "engine/ads/Advertising.h"
#include "game/framework/GameManager.h"
#include "game/framework/Orvan_AdsManager.h"
#include "tests/game/framework/TestSupport.h"

using engine::AdRequest;
using engine::AdRequestKind;
using engine::LogLevel;

namespace {

class AdsManager : public gametest::GameStateTest {
protected:
    engine::LocalAdvertising& Local() { return *engine::LocalAdvertising::Current(); }
};

TEST_F(AdsManager, InterstitialLogsOneLineAndRequests) {
    engine::AdvertisingService::SetInstance(
        std::make_unique<engine::LocalAdvertising>(engine::AdFrequencyCaps::None()));
    // Initialising comes before the log is cleared, so its lines stay out of the comparison below.
    // Its request is still recorded, which is why Requests() starts with an Initialize entry.
    Orvan_AdsManager::Initialize(true);
    mLog.Clear();
    Orvan_AdsManager::ShowInterstitial(3, "Main Menu");
    EXPECT_EQ(
        mLog.Texts(LogLevel::Info),
        (std::vector<std::string>{"Show Ad Called ----------> Sequence ID : 3 | Scene : Main Menu",
                                  "Advertising: interstitial, sequence 3: shown"}));
    EXPECT_EQ(Local().Requests(),
              (std::vector<AdRequest>{{AdRequestKind::Initialize, 0, true},
                                      {AdRequestKind::Interstitial, 3, false}}));
    EXPECT_TRUE(Local().FullScreenOpen());
}

TEST_F(AdsManager, HoldingNeedsNoServiceAndSaysNothingWithoutOne) {
    Orvan_AdsManager::HoldInterstitials(true);
    EXPECT_TRUE(Local().InterstitialsHeld());
    engine::AdvertisingService::SetInstance(nullptr);
    // With the service removed there is nothing for Local() to return, so from here on only the
    // log can be checked.
    mLog.Clear();
    Orvan_AdsManager::HoldInterstitials(false);
    EXPECT_TRUE(mLog.Entries().empty());
}

TEST_F(AdsManager, EachRequestHasItsLine) {
    Orvan_AdsManager::ShowBanner(7, "Main Menu");
    Orvan_AdsManager::ShowRewardedVideo(9, "Rewarded Video");
    Orvan_AdsManager::HideBanner();
    // Each call leaves two lines, the game's own and then the service's, so the game's lines sit
    // at indices 0, 2 and 4.
    const std::vector<std::string> game = {mLog.Texts()[0], mLog.Texts()[2], mLog.Texts()[4]};
    EXPECT_EQ(game, (std::vector<std::string>{
                        "Show Banner Called ----------> Sequence ID : 7 | Scene : Main Menu",
                        "Show Ad Called ----------> Sequence ID : 9 | Scene : Rewarded Video",
                        "Hide Banner Called ---------->"}));
    EXPECT_EQ(Local().Requests(), (std::vector<AdRequest>{{AdRequestKind::Banner, 7, false},
                                                          {AdRequestKind::RewardedVideo, 9, false},
                                                          {AdRequestKind::HideBanner, 0, false}}));
    EXPECT_FALSE(Local().BannerShown());
}

TEST_F(AdsManager, SessionAdSilencesInterstitialsAndBannersButNotRewardedVideos) {
    Orvan::GameManager::Instance().SessionAd = true;
    Orvan_AdsManager::ShowInterstitial(1, "Level Selection");
    Orvan_AdsManager::ShowBanner(1, "Main Menu");
    // The session flag is tested before anything is logged or requested; a suppressed ad leaves no
    // trace on either side.
    EXPECT_TRUE(mLog.Entries().empty());
    EXPECT_TRUE(Local().Requests().empty());
    Orvan_AdsManager::ShowRewardedVideo(4, "Rewarded Video");
    EXPECT_TRUE(mLog.Contains(
        LogLevel::Info, "Show Ad Called ----------> Sequence ID : 4 | Scene : Rewarded Video"));
    EXPECT_EQ(Local().Requests().size(), 1u);
}

TEST_F(AdsManager, AbsentServiceWritesExactlyOneWarningPerRequest) {
    engine::AdvertisingService::SetInstance(nullptr);
    const std::function<void()> requests[] = {
        [] { Orvan_AdsManager::ShowInterstitial(1, "Main Menu"); },
        [] { Orvan_AdsManager::ShowRewardedVideo(1, "Rewarded Video"); },
        [] { Orvan_AdsManager::ShowBanner(1, "Main Menu"); },
        [] { Orvan_AdsManager::HideBanner(); },
    };
    for (const auto& request : requests) {
        // Clearing inside the loop makes the count below belong to one request alone; otherwise
        // the second call would see two entries.
        mLog.Clear();
        request();
        ASSERT_EQ(mLog.Entries().size(), 1u);
        EXPECT_EQ(mLog.Entries()[0].level, LogLevel::Warning);
        EXPECT_EQ(mLog.Entries()[0].text, "Advertising service instance not found !");
    }
}

TEST_F(AdsManager, InitialisePassesTheConsent) {
    Orvan_AdsManager::Initialize(true);
    EXPECT_TRUE(Local().Initialized());
    EXPECT_TRUE(Local().UserConsent());
    EXPECT_EQ(Local().Requests(), (std::vector<AdRequest>{{AdRequestKind::Initialize, 0, true}}));
}

}  // namespace
