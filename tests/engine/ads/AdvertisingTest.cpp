/*
 * Checks when the local advertising service shows or declines a request. The fixture builds a run
 * from an engine, a captured log and a freshly installed service; a test initializes the service,
 * steps the engine's clock and asks for an advertisement. The answer is read mostly from the last
 * Info line, so the wording of those lines is part of what is tested. The data directory belongs
 * to the test and not to the run, which lets a test start a second run and see what was stored by
 * the first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/Advertising.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/DataFiles.h"
#include "engine/data/PersistentStore.h"
#include "tests/engine/core/TempDir.h"

using engine::LocalAdvertising;
using engine::LogLevel;
using engine::PersistentStore;
using testing_support::TempDir;

namespace {

// A run of the game: its own engine clock and its own service, in a data directory that may
// outlive it (the player's device between runs).
class Advertising : public ::testing::Test {
protected:
    void SetUp() override { StartRun(); }
    // The run ends while its data directory still exists; only then is DataFiles pointed
    // elsewhere, before the temporary directory goes with the fixture.
    void TearDown() override {
        mRun.reset();
        engine::DataFiles::SetDirectory(mDir.Path() + "/unused");
    }

    // The old service is replaced as well as the engine, so what a later run knows of an earlier
    // one must come through the stored data. The service is left uninitialized; each test calls
    // Initialize itself.
    void StartRun() {
        mRun.reset();
        mRun.emplace();
        engine::DataFiles::SetDirectory(mDir.Path());
        engine::AdvertisingService::SetInstance(std::make_unique<LocalAdvertising>());
    }
    LocalAdvertising& Ads() { return *LocalAdvertising::Current(); }
    // The waits in these tests are whole multiples of 0.25, a binary fraction, so sums such as
    // 59.5 + 0.5 come out exact at the limits.
    void Wait(double seconds) { mRun->engine.StepSeconds(seconds, 0.25f); }
    // The service's line for the last request.
    std::string Decision() {
        // Takes the newest Info line whoever wrote it, so it must be read straight after the
        // request.
        const auto lines = mRun->log.Texts(LogLevel::Info);
        return lines.empty() ? "" : lines.back();
    }
    std::string Interstitial(int sequence = 1) {
        Ads().ShowInterstitial(sequence);
        return Decision();
    }

    TempDir mDir;
    // The member order matters: `attach` refers to `log`, so it is built after it and destroyed
    // before it. The engine, declared first, is destroyed last.
    struct Run {
        engine::Engine engine;
        engine::CaptureSink log;
        engine::ScopedLogSink attach{log};
    };
    std::optional<Run> mRun;
};

TEST_F(Advertising, NothingShowsBeforeTheServiceIsStarted) {
    Ads().ShowInterstitial(1);
    Ads().ShowRewardedVideo(2);
    Ads().ShowBanner(3);
    EXPECT_EQ(mRun->log.Texts(LogLevel::Info),
              (std::vector<std::string>{
                  "Advertising: interstitial, sequence 1: declined, the service is not started",
                  "Advertising: rewarded video, sequence 2: declined, the service is not started",
                  "Advertising: banner, sequence 3: declined, the service is not started"}));
    EXPECT_FALSE(Ads().FullScreenOpen());
    EXPECT_FALSE(Ads().BannerShown());
    // Declined requests are recorded too, hence three.
    EXPECT_EQ(Ads().Requests().size(), 3u);
}

TEST_F(Advertising, InterstitialsWaitForANewPlayerAndKeepTheirDistance) {
    Ads().Initialize(true);
    // Each step: the player closes what is open and waits so long, then the game asks.
    const struct {
        // The waits add up: 10 + 109 = 119 s played is too early, and 1.5 more makes 120.5, so the
        // first one shows. From there 30 + 59.5 = 89.5 s is still short of 90 and is printed as
        // 89, rounded down; the last 0.5 reaches 90 exactly, which is enough.
        double wait;
        const char* decision;
    } steps[] = {
        {10, "declined, a new player, 10 s of 120 s played"},
        {109, "declined, a new player, 119 s of 120 s played"},
        {1.5, "shown"},
        {0, "declined, one is open"},
        {30, "declined, 30 s after the last one, 90 s apart"},
        {59.5, "declined, 89 s after the last one, 90 s apart"},
        {0.5, "shown"},
    };
    for (const auto& s : steps) {
        // A wait of 0 also skips the close, which leaves the advertisement open for the "one is
        // open" step.
        if (s.wait > 0) {
            Ads().CloseFullScreen();
            Wait(s.wait);
        }
        EXPECT_EQ(Interstitial(),
                  std::string("Advertising: interstitial, sequence 1: ") + s.decision)
            << "after waiting " << s.wait << " s";
    }
    EXPECT_EQ(Ads().FullScreenShown(), 2);
}

TEST_F(Advertising, ARewardedVideoIsThePlayersChoiceButCountsAsTheLastOne) {
    Ads().Initialize(false);
    Ads().ShowRewardedVideo(8);
    EXPECT_EQ(Decision(), "Advertising: rewarded video, sequence 8: shown");
    EXPECT_TRUE(Ads().RewardedOpen());
    Ads().CloseFullScreen();
    Wait(150);
    EXPECT_EQ(Interstitial(), "Advertising: interstitial, sequence 1: shown");
    Ads().CloseFullScreen();
    Wait(5);
    Ads().ShowRewardedVideo(8);
    EXPECT_EQ(Decision(), "Advertising: rewarded video, sequence 8: shown");
    Ads().CloseFullScreen();
    // 5 + 85 = 90 s have passed since the interstitial, which would be enough on its own. The
    // refusal at 85 s shows that the distance runs from the rewarded video.
    Wait(85);
    EXPECT_EQ(Interstitial(),
              "Advertising: interstitial, sequence 1: declined, 85 s after the "
              "last one, 90 s apart");
}

TEST_F(Advertising, AHoldKeepsInterstitialsOffUntilReleased) {
    Ads().Initialize(true);
    // 200 s is past the 120 s of a new player, so the hold is the only reason left to decline.
    Wait(200);
    Ads().HoldInterstitials(true);
    Ads().HoldInterstitials(true);
    EXPECT_EQ(Interstitial(), "Advertising: interstitial, sequence 1: declined, held");
    // One release ends two holds: the hold is a switch and not a count, and setting it again logs
    // nothing, as the count of 1 below checks.
    Ads().HoldInterstitials(false);
    EXPECT_EQ(Interstitial(), "Advertising: interstitial, sequence 1: shown");
    const auto lines = mRun->log.Texts(LogLevel::Info);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Advertising: interstitials held"), 1);
}

TEST_F(Advertising, ANewPlayersPlayIsCountedOverRuns) {
    Ads().Initialize(true);
    Wait(100);
    EXPECT_EQ(Interstitial(),
              "Advertising: interstitial, sequence 1: declined, a new player, 100 s of 120 s "
              "played");
    EXPECT_EQ(PersistentStore::GetInt(LocalAdvertising::kNewPlayerSecondsKey), 100);

    StartRun();
    Ads().Initialize(true);
    Wait(15);
    EXPECT_EQ(Interstitial(),
              "Advertising: interstitial, sequence 1: declined, a new player, 115 s of 120 s "
              "played");
    // 100 + 15 + 5 = 120 s over two runs; reaching the limit exactly is enough.
    Wait(5);
    EXPECT_EQ(Interstitial(), "Advertising: interstitial, sequence 1: shown");
    EXPECT_EQ(PersistentStore::GetInt(LocalAdvertising::kNewPlayerSecondsKey), 120);

    // A player past the start is shown one as soon as the service runs.
    StartRun();
    Ads().Initialize(true);
    // The previous run showed one a moment ago, yet this is not declined: the 90 s distance does
    // not carry over between runs, only the play time does.
    EXPECT_EQ(Interstitial(), "Advertising: interstitial, sequence 1: shown");
}

TEST_F(Advertising, AStoredCountOutsideItsRangeIsReadAsANewOrAPastPlayer) {
    const struct {
        std::function<void()> store;
        const char* decision;
    } cases[] = {
        {[] { PersistentStore::SetInt(LocalAdvertising::kNewPlayerSecondsKey, -500); },
         "declined, a new player, 0 s of 120 s played"},
        {[] { PersistentStore::SetString(LocalAdvertising::kNewPlayerSecondsKey, "lots"); },
         "declined, a new player, 0 s of 120 s played"},
        {[] { PersistentStore::SetInt(LocalAdvertising::kNewPlayerSecondsKey, 1 << 30); }, "shown"},
    };
    for (const auto& c : cases) {
        // The value is stored after the new run has set the data directory and before Initialize.
        // All cases write the same key, so each replaces what the one before left.
        StartRun();
        c.store();
        Ads().Initialize(true);
        EXPECT_EQ(Interstitial(),
                  std::string("Advertising: interstitial, sequence 1: ") + c.decision);
    }
}

TEST_F(Advertising, TheBannerComesAndGoesOnceStarted) {
    Ads().Initialize(true);
    // No time has been played, so the new player's 120 s wait does not apply to banners.
    Ads().ShowBanner(4);
    EXPECT_EQ(Decision(), "Advertising: banner, sequence 4: shown");
    EXPECT_TRUE(Ads().BannerShown());
    Ads().HideBanner();
    EXPECT_EQ(Decision(), "Advertising: banner hidden");
    EXPECT_FALSE(Ads().BannerShown());
}

}  // namespace
