/*
 * Drives the consent, splash and main menu components frame by frame on the fixture's engine, then
 * checks how loading progress maps to a bar and how the settings are parsed. The screens are
 * observed from outside: through the active scene's name, the recorded advertisement requests, the
 * opened addresses, the log and the persistent keys. Components are mostly built on inactive
 * objects, given their fields and then activated, because activation and the first frame already
 * act on those fields. Scene changes requested by a screen show up only after a further step, so
 * the tests step before they check the scene.
 */
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/core/Time.h"
#include "engine/ui/Widgets.h"
#include "game/framework/ConsentScript.h"
#include "game/framework/MenuSupport.h"
#include "game/framework/Orvan_MainMenu.h"
#include "game/framework/Orvan_SaveLoad.h"
#include "game/framework/Orvan_SplashScreen.h"
#include "tests/game/framework/MenuFixture.h"

using engine::AdRequest;
using engine::AdRequestKind;
using engine::Application;
using engine::LogLevel;
using engine::PersistentStore;
using engine::SceneObject;

namespace {

// ---------------------------------------------------------------------------------------------
// Consent screen

class Consent : public gametest::MenuTest {
protected:
    /// The consent screen as shipped: the component and its dialog as first child.
    ConsentScript& Start() {
        // Replaces the engine and the advertising service but leaves the persistent keys alone. A
        // second call within one test therefore acts as the next start of the program, with an
        // empty request list.
        Restart("Consent");
        SceneObject& screen = Scene().CreateObject("Consent");
        // Created first and hidden: the component finds the dialog by its position among the
        // children, and only the component can make it visible.
        Scene().CreateObject("Dialog", &screen).SetActive(false);
        // A second child, so that picking a child other than the first would be noticed.
        Scene().CreateObject("Other", &screen);
        ConsentScript& consent = screen.AddComponent<ConsentScript>();
        mLog.Clear();
        Step();
        return consent;
    }
    bool DialogShown() {
        // A plain lookup could not tell a hidden dialog from a missing one; both count as not
        // shown here.
        SceneObject* dialog = Scene().FindIncludingInactive("Dialog");
        return dialog && dialog->ActiveSelf();
    }
};

TEST_F(Consent, FirstStartShowsTheDialogAndWaits) {
    ConsentScript& consent = Start();
    EXPECT_EQ(consent.dialog.Get(), Scene().FindIncludingInactive("Dialog"));
    EXPECT_TRUE(DialogShown());
    // Thirty frames are half a second, enough to reveal a screen that moves on without an answer.
    Step(30);
    EXPECT_EQ(ActiveScene(), "Consent");
    EXPECT_TRUE(Ads().empty());
    EXPECT_FALSE(PersistentStore::HasKey("IsFirsttime"));
}

TEST_F(Consent, YesIsRememberedAcrossRestarts) {
    Start().Yes();
    EXPECT_EQ(PersistentStore::GetInt("IsFirsttime"), 1);
    // For an Initialize request the last member carries the player's answer: true after Yes, false
    // after No.
    EXPECT_EQ(Ads(), (std::vector<AdRequest>{{AdRequestKind::Initialize, 0, true}}));
    EXPECT_FALSE(DialogShown());
    Step();
    EXPECT_EQ(ActiveScene(), "SplashScreen");

    // The next start skips the dialog and moves on in its first frame, with consent.
    Start();
    // One request, not two, since the restart began a new list. It comes from the stored answer,
    // as nobody pressed Yes in this run.
    EXPECT_EQ(Ads(), (std::vector<AdRequest>{{AdRequestKind::Initialize, 0, true}}));
    EXPECT_EQ(ActiveScene(), "SplashScreen");
}

TEST_F(Consent, NoAsksAgainAtTheNextStartAndPassesTheRefusalOn) {
    Start().No();
    // A refusal leaves no key behind, and the missing key is what makes the next start ask again.
    EXPECT_FALSE(PersistentStore::HasKey("IsFirsttime"));
    EXPECT_EQ(Ads(), (std::vector<AdRequest>{{AdRequestKind::Initialize, 0, false}}));
    Step();
    EXPECT_EQ(ActiveScene(), "SplashScreen");

    Start();
    EXPECT_TRUE(DialogShown());
    EXPECT_EQ(ActiveScene(), "Consent");
    EXPECT_TRUE(Ads().empty());
}

TEST_F(Consent, PolicyLinksComeFromTheSceneOrTheSettingsAndLeaveTheDialogOpen) {
    ConsentScript& consent = Start();
    consent.openPrivacyPolicy();
    consent.openTermPolicy();
    // The second call used the settings' address because the scene had set none; once the field is
    // filled it takes precedence.
    consent.TermConditionsLink = "https://scene.test/terms";
    consent.openTermPolicy();
    EXPECT_EQ(Application::OpenedURLs(),
              (std::vector<std::string>{"https://maker.test/privacy", "https://maker.test/terms",
                                        "https://scene.test/terms"}));
    EXPECT_TRUE(DialogShown());
}

TEST_F(Consent, AResetBringsTheDialogBack) {
    Start().Yes();
    Step();
    SaveData::Instance = std::make_unique<SaveData>();
    // Deleting the progress also removes the key written by Yes, so the following start counts as
    // a first one.
    Orvan_SaveLoad::DeleteProgress();
    Start();
    EXPECT_TRUE(DialogShown());
}

// ---------------------------------------------------------------------------------------------
// Splash screen

using Splash = gametest::MenuTest;

TEST_F(Splash, ResetsTheEngineLoadsTheProgressAndMovesOnAfterItsWait) {
    // Starts from a stopped clock and paused audio, so the checks below can't pass on default
    // values.
    engine::Time::SetScale(0);
    engine::Audio::SetPaused(true);
    SceneObject& object = Held("Splash");
    auto& splash = object.AddComponent<Orvan_SplashScreen>();
    splash.NextScene = Scenes::MainMenu;
    splash.WaitTime = 2;
    object.SetActive(true);
    Step();
    EXPECT_EQ(engine::Time::Scale(), 1);
    EXPECT_FALSE(engine::Audio::Paused());
    EXPECT_EQ(Application::TargetFrameRate(), 300);
    EXPECT_EQ(Application::VSyncCount(), 0);
    EXPECT_TRUE(Orvan::GameManager::Instance().Initialized);
    // No save exists yet, so loading the progress ends in creating a new game.
    EXPECT_TRUE(mLog.Contains(LogLevel::Info, "New Game Creation Successful --> " + SavePath()));
    const std::string splashScene = ActiveScene();
    // Even with the first frame counted, about 1.92 of the 2 seconds have passed here; the next
    // 0.2 take it past the limit.
    StepSeconds(1.9);
    EXPECT_EQ(ActiveScene(), splashScene);
    StepSeconds(0.2);
    EXPECT_EQ(ActiveScene(), "MainMenu");
}

TEST_F(Splash, AnInitialisedSessionIsNotLoadedAgain) {
    Orvan::GameManager::Instance().Initialized = true;
    // Level 7 exists only in memory. Loading or creating a game would replace it and write to the
    // log.
    SaveData::Instance = std::make_unique<SaveData>(7, 0);
    Scene().CreateObject("Splash").AddComponent<Orvan_SplashScreen>();
    Step();
    EXPECT_EQ(SaveData::Instance->Level, 7);
    EXPECT_TRUE(mLog.Texts(LogLevel::Info).empty());
}

// ---------------------------------------------------------------------------------------------
// Main menu

class MainMenu : public gametest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // Held inactive so that the advertisement requests made on creation see the sequence
        // number set below.
        SceneObject& object = Held("MainMenu");
        menu = &object.AddComponent<Orvan_MainMenu>();
        menu->NextScene = Scenes::PlayerSelection;
        menu->SequenceID = 3;
        // The help and exit panels start visible, so finding them hidden later proves that the
        // menu's first frame closed them.
        menu->HelpScreen = &Scene().CreateObject("Help");
        menu->ExitDialogue = &Scene().CreateObject("Exit");
        menu->Loading = &Scene().CreateObject("Loading");
        menu->Loading->SetActive(false);
        menu->Filler = &Scene().CreateObject("Filler").AddComponent<engine::Image>();
        menu->Filler->SetFillAmount(0);
        mLog.Clear();
    }
    void Open() {
        menu->Object().SetActive(true);
        Step();
    }
    Orvan_MainMenu* menu = nullptr;
};

TEST_F(MainMenu, RequestsItsAdvertisementsWhenCreatedBeforeItsFirstFrame) {
    menu->Object().SetActive(true);
    // Created, not yet started: the session is still uninitialised.
    EXPECT_FALSE(Orvan::GameManager::Instance().Initialized);
    EXPECT_EQ(mLog.Texts(),
              (std::vector<std::string>{
                  "Show Ad Called ----------> Sequence ID : 3 | Scene : Main Menu",
                  "Advertising: interstitial, sequence 3: declined, the service is not started",
                  "Show Banner Called ----------> Sequence ID : 3 | Scene : Main Menu",
                  "Advertising: banner, sequence 3: declined, the service is not started"}));
    // Declined requests are recorded too, with false as their last member.
    EXPECT_EQ(Ads(), (std::vector<AdRequest>{{AdRequestKind::Interstitial, 3, false},
                                             {AdRequestKind::Banner, 3, false}}));
    engine::Time::SetScale(0);
    Step();
    EXPECT_TRUE(Orvan::GameManager::Instance().Initialized);
    EXPECT_EQ(engine::Time::Scale(), 1);
    EXPECT_FALSE(menu->HelpScreen->ActiveSelf());
    EXPECT_FALSE(menu->ExitDialogue->ActiveSelf());
    // Still two: the first frame adds no request of its own.
    EXPECT_EQ(Ads().size(), 2u);
}

TEST_F(MainMenu, TheAndroidBackKeyOpensTheExitDialogAndKeepsItOpen) {
    Open();
    Application::SetKeyHeld("Escape", true);
    Step();
    EXPECT_FALSE(menu->ExitDialogue->ActiveSelf()) << "not on the desktop";
    Application::SetPlatform(engine::Platform::Android);
    // The key is still held from the desktop check, so the platform is the only thing that
    // changes.
    Step();
    EXPECT_TRUE(menu->ExitDialogue->ActiveSelf());
    Application::SetKeyHeld("Escape", false);
    // With the key released, further frames must not close the dialog again.
    Step(5);
    EXPECT_TRUE(menu->ExitDialogue->ActiveSelf());
    EXPECT_FALSE(Application::QuitRequested());
    menu->Exit();
    EXPECT_TRUE(Application::QuitRequested());
}

TEST_F(MainMenu, PlayShowsTheLoadingPanelThenLoadsWithTheBarFollowing) {
    Open();
    menu->PlayBtn();
    EXPECT_TRUE(menu->Loading->ActiveSelf());
    EXPECT_FALSE(menu->async) << "the load starts one frame later";
    Step();
    ASSERT_TRUE(menu->async);
    std::vector<float> fills;
    // The limit of ten keeps a load that never completes from hanging the test.
    while (ActiveScene() != "PlayerSelection" && fills.size() < 10) {
        Step();
        // The menu and its bar belong to the scene being replaced, so they are read only while
        // that scene is active. Two steps add a value each, and the third switches scenes and adds
        // none.
        if (ActiveScene() != "PlayerSelection") fills.push_back(menu->Filler->FillAmount());
    }
    EXPECT_EQ(ActiveScene(), "PlayerSelection");
    // The loader reports a third and two thirds before it completes.
    EXPECT_EQ(fills, (std::vector<float>{1.0f / 3.0f, 2.0f / 3.0f}));
}

TEST_F(MainMenu, LinksGoToTheStorePagesOfTheGameAndOfItsMaker) {
    Open();
    // Loading the settings sets the identifier to com.test.game. Doing it first keeps a later load
    // from overwriting the one set on the next line.
    GameSettings::Current();
    Application::SetIdentifier("com.example.running game");
    menu->ShowRateUs();
    menu->MoreFunBtn();
    EXPECT_EQ(Application::OpenedURLs(),
              (std::vector<std::string>{
                  "https://store.test/store/apps/details?id=com.example.running game",
                  "https://store.test/store/apps/developer?id=Test+Maker"}));
}

TEST_F(MainMenu, ResetStartsANewGameAndClearsEveryKey) {
    SaveData::Instance = std::make_unique<SaveData>(6, 40);
    Orvan_SaveLoad::SaveProgress();
    PersistentStore::SetInt("IsFirsttime", 1);
    PersistentStore::SetInt("ActivePlayerNo", 2);
    Open();
    // Confirms that opening the menu read the saved game; otherwise the reset below would prove
    // nothing.
    ASSERT_EQ(SaveData::Instance->Level, 6);
    mLog.Clear();
    menu->ResetSaveData();
    EXPECT_EQ(SaveData::Instance->Level, 1);
    EXPECT_EQ(SaveData::Instance->Coins, 0);
    EXPECT_FALSE(PersistentStore::HasKey("IsFirsttime"));
    EXPECT_FALSE(PersistentStore::HasKey("ActivePlayerNo"));
    EXPECT_EQ(mLog.Texts(),
              (std::vector<std::string>{"New Game Creation Successful --> " + SavePath()}));
    EXPECT_TRUE(Orvan::GameManager::Instance().Initialized);
    // The new game is on disk: a later run loads level 1.
    SaveData::Instance = std::make_unique<SaveData>(9, 9);
    // Level 9 was put in memory just before, so level 1 can only come from the file.
    Orvan_SaveLoad::LoadProgress();
    EXPECT_EQ(SaveData::Instance->Level, 1);
}

// ---------------------------------------------------------------------------------------------
// Loading bars and settings

TEST(LoadingFill, IsTheProgressAndFullFromNineTenths) {
    // The values on both sides of the threshold matter: 0.89 passes through unchanged, while 0.9
    // already fills the bar.
    const std::pair<float, float> cases[] = {{0, 0},    {0.5f, 0.5f}, {0.89f, 0.89f},
                                             {0.9f, 1}, {0.95f, 1},   {1, 1}};
    for (const auto& [progress, fill] : cases) EXPECT_EQ(menus::LoadingFill(progress), fill);
}

TEST(GameSettingsParse, ReadsEveryMemberAndNamesTheBadOne) {
    const std::string good = R"({"storeHost": "https://s.test//", "developerName": "D",
        "privacyPolicyUrl": "p", "termsUrl": "t", "applicationId": "a"})";
    auto parsed = GameSettings::Parse(good, "settings.json");
    ASSERT_TRUE(parsed) << parsed.Error();
    // Both trailing slashes are dropped, so appending a path that begins with a slash gives
    // exactly one.
    EXPECT_EQ(parsed->storeHost, "https://s.test");
    EXPECT_EQ(parsed->StoreDetailsUrl("x.y"), "https://s.test/store/apps/details?id=x.y");
    // Each text is paired with its whole message. Fields are checked in a fixed order and the
    // first bad one ends the parse: with only storeHost given, developerName is named and the
    // other missing fields are not.
    const std::pair<std::string, std::string> bad[] = {
        {"[1]", "settings.json: the settings are not a JSON object"},
        {"{",
         "settings.json: line 1: malformed JSON: syntax error while parsing object key - "
         "unexpected end of input; expected string literal"},
        {std::string(70, '[') + std::string(70, ']'),
         "settings.json: line 1: JSON nested deeper than 64 levels"},
        {R"({"storeHost": "h"})", "settings.json: field \"developerName\": missing"},
        {R"({"storeHost": 3})", "settings.json: field \"storeHost\": must be a non-empty text"},
        {R"({"storeHost": ""})", "settings.json: field \"storeHost\": must be a non-empty text"},
    };
    for (const auto& [text, error] : bad) {
        auto result = GameSettings::Parse(text, "settings.json");
        EXPECT_FALSE(result) << text;
        EXPECT_EQ(result.Error(), error);
    }
}

using Settings = gametest::MenuTest;

TEST_F(Settings, AMissingFileIsOneErrorAndOpensNothing) {
    std::filesystem::remove(mContent.PathOf("settings.json"));
    EXPECT_TRUE(GameSettings::Current().storeHost.empty());
    EXPECT_TRUE(GameSettings::Current().storeHost.empty());
    // Two calls, one error: the failure is reported once, not on each access. The count is taken
    // before ShowRateUs, which logs an error of its own.
    EXPECT_EQ(mLog.Texts(LogLevel::Error).size(), 1u);
    Scene().CreateObject("Menu").AddComponent<Orvan_MainMenu>().ShowRateUs();
    EXPECT_TRUE(Application::OpenedURLs().empty());
    EXPECT_TRUE(
        mLog.Contains(LogLevel::Error, "No address is set for the store's page of this game !"));
}

TEST_F(Settings, LoadingThemSetsTheApplicationIdentifier) {
    // Called for its side effect; the identifier comes from applicationId in the fixture's
    // settings file.
    GameSettings::Current();
    EXPECT_EQ(Application::Identifier(), "com.test.game");
}

}  // namespace
