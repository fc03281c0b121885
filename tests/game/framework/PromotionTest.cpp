/*
 * Tests three menu-side components by building small scenes, advancing game time in exact steps
 * and comparing what is shown, logged and opened. The promotion tests write developer XML files
 * into a content folder, start the component with a step and then let its timer pass; the parsed
 * game list is static, so it outlives a scene change. The offer panel tests check that a rewarded
 * video is requested and what its completion changes in the session. The tutorial tests feed
 * actions in and out of order and follow the messages up to the single task report. In each group
 * the objects are wired first, and the step that follows lets start-up code run.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/ui/Widgets.h"
#include "game/framework/GameTutorial.h"
#include "game/framework/Orvan_CrossPromotion.h"
#include "game/framework/Orvan_GameController.h"
#include "game/framework/Orvan_OfferWall.h"
#include "tests/game/framework/MenuFixture.h"

using engine::AdRequest;
using engine::AdRequestKind;
using engine::Application;
using engine::LogLevel;
using engine::SceneObject;

namespace {

// The list is deliberately irregular. An empty element stands before the real root, a comment sits
// among the games, and the second entry has another tag name, another child order and markup
// inside its name. It must still come out as "Two", because the pieces "T", "w" and "o" are
// joined.
constexpr const char* kThreeGames = R"(<?xml version="1.0"?>
<!-- the root is the last top-level element -->
<old/>
<games>
  <game><name>One</name><bundleid>com.a.one</bundleid><appid>1</appid></game>
  <!-- comments are not games -->
  <entry><appid>2</appid><bundleid>com.a.two</bundleid><name>T<b>w</b>o</name></entry>
  <game><name>Three</name><bundleid>com.a.three</bundleid><appid>3</appid></game>
</games>)";

class CrossPromotion : public gametest::MenuTest {
protected:
    // Icons are written for the first and third game but not the second, so the rotation test also
    // covers a game whose icon is missing.
    void SetUp() override {
        MenuTest::SetUp();
        mContent.Write("resources/CrossPromotion/Developers/Quintel.xml", kThreeGames);
        mContent.Write("resources/CrossPromotion/Icons/Quintel/com.a.one.png", "png");
        mContent.Write("resources/CrossPromotion/Icons/Quintel/com.a.three.png", "png");
    }
    // Wires a complete promotion and activates it last, so that activation finds the references in
    // place. The caller must still take a step before the list is loaded; until then a test can
    // change the fields, as the disabled case does with EnabePromotion.
    Orvan_CrossPromotion& Add(Developers developer, Promo type = Promo::Banner) {
        SceneObject& object = Held("Promotion");
        auto& p = object.AddComponent<Orvan_CrossPromotion>();
        p.EnabePromotion = true;
        p.Developr = developer;
        p.PromoType = type;
        p.RepeatRate = 5;
        p.PromotionPanel = &Scene().CreateObject("Panel");
        // The panel starts hidden, so finding it active after the first step proves that the
        // component showed it.
        p.PromotionPanel->SetActive(false);
        p.BannerPanel = &Scene().CreateObject("Banner");
        p.FramePanel = &Scene().CreateObject("Frame");
        p.Icon_banner = &Scene().CreateObject("BannerIcon").AddComponent<engine::Image>();
        p.Icon_frame = &Scene().CreateObject("FrameIcon").AddComponent<engine::Image>();
        p.Name_banner = &Scene().CreateObject("BannerName").AddComponent<engine::Text>();
        object.SetActive(true);
        return p;
    }
};

// The first game is due one second after the start and the next ones follow at RepeatRate, here 5
// seconds. The samples therefore fall shortly after 1, 6, 11 and 16 seconds, and the fourth wraps
// from the third game back to the first.
TEST_F(CrossPromotion, RotatesThroughTheGamesFromOneSecondOn) {
    Orvan_CrossPromotion& p = Add(Developers::Quintel);
    Step();
    EXPECT_TRUE(p.PromotionPanel->ActiveSelf());
    EXPECT_TRUE(p.BannerPanel->ActiveSelf());
    EXPECT_FALSE(p.FramePanel->ActiveSelf());
    EXPECT_EQ(p.DeveloperFile, kThreeGames);
    ASSERT_EQ(Orvan_CrossPromotion::PromoGames().size(), 3u);
    EXPECT_EQ(Orvan_CrossPromotion::PromoGames()[1].AppID, "2");
    // Loading the list chooses no game yet; the link stays empty until the first rotation.
    EXPECT_TRUE(p.promoLink.empty());

    // Stops just short of the first second, so that the 0.1 in the first loop pass crosses it.
    StepSeconds(0.95);
    EXPECT_TRUE(p.promoName.empty());
    std::vector<std::string> shown;
    std::vector<std::string> icons;
    for (int i = 0; i < 4; ++i) {
        StepSeconds(i == 0 ? 0.1 : 5);
        shown.push_back(p.Name_banner->text);
        icons.push_back(p.Icon_banner->picture);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"One", "Two", "Three", "One"}));
    // The second game has no icon and is shown without one.
    EXPECT_EQ(icons, (std::vector<std::string>{"CrossPromotion/Icons/Quintel/com.a.one", "",
                                               "CrossPromotion/Icons/Quintel/com.a.three",
                                               "CrossPromotion/Icons/Quintel/com.a.one"}));
    EXPECT_EQ(p.promoLink, "https://store.test/store/apps/details?id=com.a.one");
    // The fourth rotation has brought back the first game, so the opened page carries its bundle
    // id, com.a.one.
    p.OpenPromoGame();
    EXPECT_EQ(Application::OpenedURLs(),
              (std::vector<std::string>{"https://store.test/store/apps/details?id=com.a.one"}));
    // A missing icon is tolerated without an error line.
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
}

// One step has loaded the list, but the first rotation is still a second away, so there is no link
// to open.
TEST_F(CrossPromotion, ATapBeforeTheFirstRotationDoesNothing) {
    Orvan_CrossPromotion& p = Add(Developers::Quintel);
    Step();
    p.OpenPromoGame();
    EXPECT_TRUE(Application::OpenedURLs().empty());
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
}

// The frame has no name text, so promoName is set while Name_banner stays empty. With a single
// game the index wraps from 0 to 0 at each rotation. The empty appid does not stop the game from
// being accepted.
TEST_F(CrossPromotion, TheFrameShowsTheIconOnlyAndOneGameRepeats) {
    mContent.Write("resources/CrossPromotion/Developers/Ternova.xml",
                   "<g><x><name>Solo</name><bundleid>com.t.solo</bundleid><appid/></x></g>");
    Orvan_CrossPromotion& p = Add(Developers::Ternova, Promo::Frame);
    Step();
    EXPECT_FALSE(p.BannerPanel->ActiveSelf());
    EXPECT_TRUE(p.FramePanel->ActiveSelf());
    for (int i = 0; i < 3; ++i) {
        StepSeconds(i == 0 ? 1.05 : 5);
        EXPECT_EQ(p.promoName, "Solo");
        EXPECT_EQ(p.index, 0);
    }
    EXPECT_TRUE(p.Name_banner->text.empty());
    EXPECT_EQ(p.promoLink, "https://store.test/store/apps/details?id=com.t.solo");
}

// The second promotion names a developer for whom no file was written. That it logs no error and
// shows "One" proves that it uses the list already loaded, while its own position starts again at
// the first game.
TEST_F(CrossPromotion, ALaterPromotionKeepsTheFirstListAndStartsAtItsFirstGame) {
    Orvan_CrossPromotion& first = Add(Developers::Quintel);
    Step();
    // Passes the rotations at 1 and 6 seconds, which leaves the first promotion on its second
    // game.
    StepSeconds(6.1);
    EXPECT_EQ(first.promoName, "Two");
    mEngine->SetActiveScene(std::make_unique<engine::Scene>("Later"));  // a scene change
    Orvan_CrossPromotion& later = Add(Developers::Ulmeric);
    Step();
    EXPECT_TRUE(later.DeveloperFile.empty()) << "not loaded again";
    StepSeconds(1.05);
    EXPECT_EQ(later.promoName, "One");
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
}

// Each case expects exactly one error line, a hidden panel, no running timer and a tap without
// effect. In the mismatch case the text has 27 characters, so offset 26 is its last one, the end
// of the closing name tag.
TEST_F(CrossPromotion, AnUnusableDeveloperFileIsOneErrorAndHidesThePromotion) {
    struct Case {
        const char* file;  // null: no file at all
        std::string error;
    };
    const std::string prefix = "Developer file CrossPromotion/Developers/Drosmer ";
    const std::string suffix = "; the promotion is hidden !";
    const Case cases[] = {
        {nullptr, prefix + "is missing" + suffix},
        {"<games><game><name>A</name>", prefix +
                                            "is not well-formed XML: Start-end tags mismatch at "
                                            "offset 26" +
                                            suffix},
        {"<games/>", prefix + "lists no games" + suffix},
        {"", prefix + "is not well-formed XML: No document element found at offset 0" + suffix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Restart("Menu");
        // Removing the file first makes each case depend on its own row alone. A null row then
        // means no file, while the row with empty text writes an empty file and gets a different
        // error.
        std::filesystem::remove(mContent.PathOf("resources/CrossPromotion/Developers/Drosmer.xml"));
        if (c.file) mContent.Write("resources/CrossPromotion/Developers/Drosmer.xml", c.file);
        mLog.Clear();
        Orvan_CrossPromotion& p = Add(Developers::Drosmer);
        // Shown on purpose before the step, so that the later check proves that the component hid
        // it.
        p.PromotionPanel->SetActive(true);
        Step();
        // Long enough for two rotations, at 1 and 6 seconds, so a timer left running or a repeated
        // error would be noticed.
        StepSeconds(7);
        EXPECT_EQ(mLog.Texts(LogLevel::Error), std::vector<std::string>{c.error});
        EXPECT_FALSE(p.PromotionPanel->ActiveSelf());
        EXPECT_FALSE(p.IsInvoking());
        p.OpenPromoGame();
        EXPECT_TRUE(Application::OpenedURLs().empty());
    }
}

// The number in the warning is the one-based place in the file: the second element has a name but
// no bundleid. The first one has no appid and is kept, so only name and bundleid are required.
TEST_F(CrossPromotion, AGameWithoutNameOrBundleIsSkippedWithAWarning) {
    mContent.Write("resources/CrossPromotion/Developers/Yalbrick.xml",
                   "<g><a><name>Kept</name><bundleid>k</bundleid></a><b><name>N</name></b></g>");
    Add(Developers::Yalbrick);
    Step();
    ASSERT_EQ(Orvan_CrossPromotion::PromoGames().size(), 1u);
    EXPECT_EQ(
        mLog.Texts(LogLevel::Warning),
        (std::vector<std::string>{"Promoted game #2 has no name or bundleid and is skipped !"}));
}

TEST_F(CrossPromotion, ADisabledPromotionLoadsTheListButHides) {
    Orvan_CrossPromotion& p = Add(Developers::Quintel);
    // Set after activation but before the step, so the flag is read when the step runs.
    p.EnabePromotion = false;
    p.PromotionPanel->SetActive(true);
    Step();
    EXPECT_FALSE(p.PromotionPanel->ActiveSelf());
    // Disabling affects the display only; the shared list is still loaded and marked as
    // initialized.
    EXPECT_TRUE(Orvan_CrossPromotion::Initialized);
    EXPECT_EQ(Orvan_CrossPromotion::PromoGames().size(), 3u);
    EXPECT_FALSE(p.IsInvoking());
}

// ---------------------------------------------------------------------------------------------
// Offer panel

using OfferWall = gametest::MenuTest;

TEST_F(OfferWall, HidesItsPanelAndRequestsARewardedVideo) {
    // SessionAd is the flag that a completed video sets. The request below still goes out with it
    // set, so it does not hold back rewarded videos.
    Orvan::GameManager::Instance().SessionAd = true;
    SceneObject& object = Held("Offers");
    auto& wall = object.AddComponent<Orvan_OfferWall>();
    wall.OfferWall = &Scene().CreateObject("Panel");
    wall.SequenceID = 8;
    object.SetActive(true);
    Step();
    EXPECT_FALSE(wall.OfferWall->ActiveSelf());
    mLog.Clear();
    wall.ShowRewardedVideo();
    EXPECT_EQ(
        mLog.Texts(),
        (std::vector<std::string>{
            "Show Ad Called ----------> Sequence ID : 8 | Scene : Rewarded Video",
            "Advertising: rewarded video, sequence 8: declined, the service is not started"}));
    EXPECT_EQ(Ads(), (std::vector<AdRequest>{{AdRequestKind::RewardedVideo, 8, false}}));
}

TEST_F(OfferWall, ACompletedVideoBuysTheSessionOffAdvertisements) {
    auto& wall = Scene().CreateObject("Offers").AddComponent<Orvan_OfferWall>();
    wall.OfferWall = &Scene().CreateObject("Panel");
    Step();
    // The step has hidden the panel, so it is opened again to show that the completed video closes
    // it.
    wall.OfferWall->SetActive(true);
    mLog.Clear();
    wall.RewardedVideoCompleted();
    EXPECT_TRUE(Orvan::GameManager::Instance().SessionAd);
    EXPECT_FALSE(wall.OfferWall->ActiveSelf());
    EXPECT_TRUE(mLog.Contains(LogLevel::Info, "Hide Banner Called ---------->"));
}

// ---------------------------------------------------------------------------------------------
// Tutorial

class Tutorial : public gametest::MenuTest {
protected:
    // Builds three hidden messages and a hidden panel, then lets the tutorial start. Objectives
    // begins at 2, so a single completion report can be told from none or two. The log is cleared
    // last, which leaves only lines caused by the test itself.
    void SetUp() override {
        MenuTest::SetUp();
        // A gameplay controller to receive the completed task.
        SceneObject& controller = Scene().CreateObject("GameController");
        controller.SetTag("GameController");
        controller.AddComponent<Orvan_GameController>();
        SceneObject& object = Held("Tutorial");
        t = &object.AddComponent<GameTutorial>();
        t->MsgPanel = &Scene().CreateObject("Panel");
        t->MsgPanel->SetActive(false);
        for (int i = 1; i <= 3; ++i) {
            SceneObject& message = Scene().CreateObject("Message" + std::to_string(i));
            message.SetActive(false);
            t->Instruction.emplace_back(&message);
        }
        Orvan::GameManager::Instance().Objectives = 2;
        object.SetActive(true);
        Step();
        mLog.Clear();
    }
    /// Which messages are shown, as "1", "2", ... or "-" for none; "+" marks the panel.
    std::string Visible() {
        std::string shown = t->MsgPanel->ActiveSelf() ? "+" : "";
        // Appends the one-based number of each active message, so two messages left on together
        // would read "+12" and fail the comparison.
        for (std::size_t i = 0; i < t->Instruction.size(); ++i)
            if (t->Instruction[i]->ActiveSelf()) shown += std::to_string(i + 1);
        return shown.empty() ? "-" : shown;
    }
    GameTutorial* t = nullptr;
};

// A step counts only if its number equals x and its message is on screen. Accepting it hides the
// panel and moves x on, and the next message, or the final report after the third, follows about
// three seconds later.
TEST_F(Tutorial, StepsAdvanceOnlyOnTheAwaitedActionAndReportOnce) {
    EXPECT_EQ(Visible(), "+1");
    EXPECT_EQ(t->x, 1);
    EXPECT_TRUE(t->nextMsg);
    t->ShowInstruction(2);
    EXPECT_EQ(Visible(), "+1") << "out of order";
    // Game time is halted here to show that accepting a step sets the scale back to 1.
    engine::Time::SetScale(0);
    t->ShowInstruction(1);
    EXPECT_EQ(engine::Time::Scale(), 1);
    EXPECT_EQ(Visible(), "-");
    EXPECT_EQ(t->x, 2);
    // Both calls fall into the three-second wait and must change nothing: step 1 is over, and
    // message 2 is not shown yet.
    t->ShowInstruction(1);
    t->ShowInstruction(2);
    StepSeconds(2.9);
    EXPECT_EQ(Visible(), "-");
    StepSeconds(0.2);
    EXPECT_EQ(Visible(), "+2");
    t->ShowInstruction(1);
    t->ShowInstruction(2);
    StepSeconds(3.1);
    EXPECT_EQ(Visible(), "+3");
    t->ShowInstruction(3);
    StepSeconds(2.9);
    EXPECT_TRUE(mLog.Texts(LogLevel::Info).empty());
    StepSeconds(0.2);
    // Late calls after the report must not report again; Objectives drops just once, from 2 to 1.
    t->ShowInstruction(3);
    t->ShowInstruction(4);
    StepSeconds(4);
    EXPECT_EQ(Visible(), "-");
    EXPECT_EQ(mLog.Texts(LogLevel::Info),
              (std::vector<std::string>{"Task Completed", "OnLevelCheck"}));
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, 1);
}

TEST_F(Tutorial, AStepBeyondTheMessagesIsAConfigurationError) {
    // Setting x directly makes the call match the awaited step, so it passes the order check and
    // reaches the lookup, where only three messages exist. nextMsg stays true because the step was
    // not carried out.
    t->x = 7;
    t->ShowInstruction(7);
    EXPECT_EQ(mLog.Texts(LogLevel::Error),
              (std::vector<std::string>{"Tutorial step 7 has no instruction in the inspector !"}));
    EXPECT_TRUE(t->nextMsg);
}

}  // namespace
