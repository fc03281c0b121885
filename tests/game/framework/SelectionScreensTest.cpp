/*
 * Drives the player selection and level selection components on scenes built by hand and checks
 * what they show, store and load. Each fixture first wires a component's public fields; its Open
 * then installs a save, marks the game manager as initialized, activates the component's object
 * and steps one frame, so the screen starts with its set-up complete. Results are read from the
 * component, the persistent store, the game manager singleton and the captured log. A scene change
 * shows only after further steps, so tests step again before they look at the active scene.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/ui/Widgets.h"
#include "game/framework/Orvan_LevelSelection.h"
#include "game/framework/Orvan_PlayerSelection.h"
#include "tests/game/framework/MenuFixture.h"

using engine::AdRequest;
using engine::AdRequestKind;
using engine::Application;
using engine::LogLevel;
using engine::PersistentStore;
using engine::SceneObject;
using engine::Vec3;

namespace {

// ---------------------------------------------------------------------------------------------
// Player selection

class PlayerSelection : public gametest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        SceneObject& object = Held("PlayerSelection");
        s = &object.AddComponent<Orvan_PlayerSelection>();
        s->PreviousScene = Scenes::MainMenu;
        s->NextScene = Scenes::LevelSelection;
        s->SequenceID = 4;
        s->LoadingSequenceID = 6;
        engine::Scene& scene = Scene();
        SceneObject& stand = scene.CreateObject("Stand");
        // A place away from the origin, which the opening test then expects of all three
        // characters.
        stand.SetPosition(Vec3(2, 0, 5));
        s->SpawnPosition = &stand;
        Selection_Elements& ui = s->Selection_UI;
        ui.LoadingScreen = &scene.CreateObject("Loading");
        ui.FillBar = &scene.CreateObject("Fill").AddComponent<engine::Image>();
        ui.FillBar->SetFillAmount(0);
        ui.Speed_Bar = &scene.CreateObject("Speed").AddComponent<engine::Image>();
        ui.Handling_Bar = &scene.CreateObject("Handling").AddComponent<engine::Image>();
        ui.Acceleration_Bar = &scene.CreateObject("Acceleration").AddComponent<engine::Image>();
        ui.Energy = &scene.CreateObject("Energy").AddComponent<engine::Image>();
        ui.InfoText = &scene.CreateObject("Info").AddComponent<engine::Text>();
        ui.PlayBtn = &scene.CreateObject("Play").AddComponent<engine::Button>();
        ui.NextBtn = &scene.CreateObject("Next");
        ui.PrevBtn = &scene.CreateObject("Prev");
        // One row for each character, in the order Speed, Handling, Acceleration, Enery. The 150
        // lies above the full value of 100, so the test of the bars also covers the upper limit.
        const std::int32_t stats[3][4] = {{75, 100, 0, 150}, {10, 20, 30, 40}, {50, 50, 50, 50}};
        // With a save at level 1 the first two characters are open and the third is locked; it
        // opens at level 5.
        const std::int32_t required[3] = {0, 1, 5};
        for (int i = 0; i < 3; ++i) {
            PlayerAttributes p;
            p.Name = "Character" + std::to_string(i);
            p.Info = "Reach level 5 to unlock";
            p.PlayerObject = &scene.CreateObject(p.Name);
            p.Speed = stats[i][0];
            p.Handling = stats[i][1];
            p.Acceleration = stats[i][2];
            p.Enery = stats[i][3];
            p.LevelRequired = required[i];
            s->Players.push_back(p);
        }
    }
    // The save and the manager's flag are in place before the object is activated. The log is
    // cleared between activation and the step, so it holds only what the first frame and later
    // ones write.
    void Open(std::int32_t savedLevel) {
        SaveData::Instance = std::make_unique<SaveData>(savedLevel, 0);
        Orvan::GameManager::Instance().Initialized = true;
        s->Object().SetActive(true);
        mLog.Clear();
        Step();
    }
    bool Active(int i) {
        return s->Players[static_cast<std::size_t>(i)].PlayerObject->ActiveSelf();
    }
    // The pair is previous first, then next: (false, true) is the first character, (true, false)
    // the last.
    std::pair<bool, bool> Navigation() {
        return {s->Selection_UI.PrevBtn->ActiveSelf(), s->Selection_UI.NextBtn->ActiveSelf()};
    }
    Orvan_PlayerSelection* s = nullptr;
};

TEST_F(PlayerSelection, OpensOnTheFirstCharacterWithItsBarsAndAnInterstitial) {
    // Switched on beforehand, so that the check after Open proves the screen hides it by itself.
    s->Selection_UI.LoadingScreen->SetActive(true);
    Open(1);
    EXPECT_FALSE(s->Selection_UI.LoadingScreen->ActiveSelf());
    EXPECT_TRUE(Active(0));
    EXPECT_FALSE(Active(1));
    EXPECT_FALSE(Active(2));
    // The hidden characters are moved to the stand as well, not just the one on show.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s->Players[static_cast<std::size_t>(i)].PlayerObject->Position(), Vec3(2, 0, 5));
    // 75, 100, 0 and 150: three quarters, full, empty, and full again.
    EXPECT_FLOAT_EQ(s->Selection_UI.Speed_Bar->FillAmount(), 0.75f);
    EXPECT_FLOAT_EQ(s->Selection_UI.Handling_Bar->FillAmount(), 1.0f);
    EXPECT_FLOAT_EQ(s->Selection_UI.Acceleration_Bar->FillAmount(), 0.0f);
    EXPECT_FLOAT_EQ(s->Selection_UI.Energy->FillAmount(), 1.0f);
    EXPECT_EQ(Navigation(), std::make_pair(false, true));
    // The fallback of -1 differs from the expected 0, so a key that was never stored cannot pass.
    EXPECT_EQ(PersistentStore::GetInt("ActivePlayerNo", -1), 0);
    // The whole log is compared, so a second request in the opening frame would fail too. The
    // sequence number 4 is the SequenceID set in SetUp.
    EXPECT_EQ(mLog.Texts(),
              (std::vector<std::string>{
                  "Show Ad Called ----------> Sequence ID : 4 | Scene : Player Selection",
                  "Advertising: interstitial, sequence 4: declined, the service is not started"}));
}

TEST_F(PlayerSelection, NavigationShowsOneCharacterAndTheButtonsThatLeadSomewhere) {
    Open(1);
    s->Next();
    EXPECT_EQ(s->current, 1);
    EXPECT_TRUE(Active(1));
    EXPECT_FALSE(Active(0));
    EXPECT_EQ(Navigation(), std::make_pair(true, true));
    // The second Next reaches index 2, the last of three, so only the previous button remains.
    s->Next();
    EXPECT_EQ(Navigation(), std::make_pair(true, false));
    // Two steps back from index 2 end at index 0, where the navigation looks as it did on opening.
    s->Previous();
    s->Previous();
    EXPECT_EQ(Navigation(), std::make_pair(false, true));
    EXPECT_TRUE(Active(0));
}

// Checks both sides of the limit for the character that requires level 5: a save at 4 keeps it
// locked, a save at 5 opens it. The index is set by hand and GetPlayerInfo is called directly, so
// the screen is never opened here.
TEST_F(PlayerSelection, ALockedCharacterCannotBePlayedUntilItsLevel) {
    for (const auto& [saved, locked] : {std::pair{4, true}, std::pair{5, false}}) {
        SCOPED_TRACE(saved);
        SaveData::Instance = std::make_unique<SaveData>(saved, 0);
        s->current = 2;
        s->GetPlayerInfo();
        EXPECT_EQ(s->Players[2].Locked, locked);
        // An open character clears the text, so the hint of a locked one does not stay behind.
        EXPECT_EQ(s->Selection_UI.InfoText->text, locked ? "Reach level 5 to unlock" : "");
        EXPECT_EQ(s->Selection_UI.PlayBtn->interactable, !locked);
    }
}

TEST_F(PlayerSelection, BackFromALockedCharacterKeepsItsIndexButNotTheChoice) {
    // Differs from 2, the index that is left behind, so overwriting the choice with the browsed
    // character would be noticed.
    Orvan::GameManager::Instance().CurrentPlayer = 1;
    Open(1);
    s->Next();
    s->Next();
    EXPECT_FALSE(s->Selection_UI.PlayBtn->interactable);
    // Character 2 is locked at level 1. Going back still stores its index under ActivePlayerNo,
    // while CurrentPlayer changes only with a real choice.
    s->BackBtn();
    Step();
    EXPECT_EQ(ActiveScene(), "MainMenu");
    EXPECT_EQ(PersistentStore::GetInt("ActivePlayerNo"), 2);
    EXPECT_EQ(Orvan::GameManager::Instance().CurrentPlayer, 1);
}

TEST_F(PlayerSelection, PlayStoresTheChoiceAndLoadsAtOnce) {
    Open(1);
    // Character 1 requires level 1, which the save has just reached, so Play is open to it.
    s->Next();
    s->PlayLevel();
    const Orvan::GameManager& gm = Orvan::GameManager::Instance();
    EXPECT_EQ(gm.SessionStatus, 1);
    EXPECT_EQ(gm.CurrentPlayer, 1);
    // The chosen character is hidden as the loading screen takes over.
    EXPECT_FALSE(Active(1));
    EXPECT_TRUE(s->Selection_UI.LoadingScreen->ActiveSelf());
    // Asserted rather than expected, because the steps below make sense only with a load under
    // way.
    ASSERT_TRUE(s->async) << "the load starts in the frame of Play";
    Step();
    // The bar follows the load: a third after one step, and three more steps bring the next scene
    // in.
    EXPECT_FLOAT_EQ(s->Selection_UI.FillBar->FillAmount(), 1.0f / 3.0f);
    Step(3);
    EXPECT_EQ(ActiveScene(), "LevelSelection");
}

TEST_F(PlayerSelection, TheLoadingAdvertisementComesFirstAndTheLoadThreeSecondsLater) {
    // With this flag set, Play requests the advertisement under LoadingSequenceID, here 6, and
    // puts off the load.
    s->LoadingSequence = true;
    Open(1);
    s->PlayLevel();
    EXPECT_TRUE(mLog.Contains(
        LogLevel::Info, "Show Ad Called ----------> Sequence ID : 6 | Scene : Loading Screen"));
    EXPECT_FALSE(s->async);
    // The two waits bracket the delay of three seconds: nothing has started at 2.9 s, and the 0.1
    // s left after the delay at 3.1 s is enough for the load.
    StepSeconds(2.9);
    EXPECT_FALSE(s->async);
    EXPECT_FLOAT_EQ(s->Selection_UI.FillBar->FillAmount(), 0.0f);
    EXPECT_EQ(ActiveScene(), "Untitled");
    StepSeconds(0.2);
    // The load started at 3 s and took its few frames; the screen is gone with its scene.
    EXPECT_EQ(ActiveScene(), "LevelSelection");
}

// ---------------------------------------------------------------------------------------------
// Level selection

class LevelSelection : public gametest::MenuTest {
protected:
    /// `count` level buttons under the panel, each with a level entry whose first child locks.
    void Build(int count) {
        SceneObject& object = Held("LevelSelection");
        l = &object.AddComponent<Orvan_LevelSelection>();
        l->PreviousScene = Scenes::PlayerSelection;
        l->NextScene = Scenes::GamePlay;
        l->SequenceID = 2;
        l->LoadingScreen = &Scene().CreateObject("Loading");
        l->FillBar = &Scene().CreateObject("Fill").AddComponent<engine::Image>();
        l->descriptionGO = &Scene().CreateObject("Description");
        SceneObject& panel = Scene().CreateObject("Levels");
        // Panel and content are the same object here, so the buttons and the lock overlays are
        // found under one parent.
        l->LevelsPanel = &panel;
        l->LevelsContent = &panel;
        for (int n = 1; n <= count; ++n) {
            // Names count from 1 while positions count from 0: Level3 is child 2 of the panel.
            SceneObject& level = Scene().CreateObject("Level" + std::to_string(n), &panel);
            level.AddComponent<engine::Button>();
            // The lock has to be the entry's first child, since States and the tests look for it
            // at index 0.
            Scene().CreateObject("Lock", &level);
        }
    }
    // The two flags pick the rule for opening levels: with `locked` the saved level counts, up to
    // `playable`; without it `playable` alone decides.
    void Open(std::int32_t savedLevel, bool locked, std::int32_t playable) {
        SaveData::Instance = std::make_unique<SaveData>(savedLevel, 0);
        Orvan::GameManager::Instance().Initialized = true;
        l->Locked = locked;
        l->PlayableLevels = playable;
        l->Object().SetActive(true);
        mLog.Clear();
        Step();
    }
    /// 'o' for an open level (interactable, lock hidden), 'x' for a locked one, '?' otherwise.
    std::string States() {
        std::string states;
        for (SceneObject* level : l->LevelsPanel->Children()) {
            // Button and overlay are read separately because the screen can set one without the
            // other.
            const bool pressable = level->GetComponent<engine::Button>()->interactable;
            const bool lockShown = level->Child(0)->ActiveSelf();
            states += pressable && !lockShown ? 'o' : !pressable && lockShown ? 'x' : '?';
        }
        return states;
    }
    Orvan_LevelSelection* l = nullptr;
};

TEST_F(LevelSelection, LockStatesFollowTheProgressOrThePlayableCount) {
    struct Case {
        std::int32_t saved;
        bool locked;
        std::int32_t playable;
        std::string states;
    };
    // Traced for ten buttons: a save at 9 with locking opens min(9, 6) = 6 levels; without locking
    // a save at 1 still opens 6; a playable count of 15 opens all ten and must not run past the
    // end of the list.
    const Case cases[] = {
        {1, true, 6, "oxxxxxxxxx"},
        {3, true, 6, "oooxxxxxxx"},
        {9, true, 6, "ooooooxxxx"},
        {1, false, 6, "ooooooxxxx"},
        {9, false, 15, "oooooooooo"},
        // The first level's overlay goes whatever the lock; its button follows the rule.
        {1, false, 0, "?xxxxxxxxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.saved) + (c.locked ? " locked " : " unlocked ") +
                     std::to_string(c.playable));
        // Each case gets its own component and ten new buttons, so the lock states of one case
        // cannot colour the next.
        Restart("LevelSelection");
        Build(10);
        Open(c.saved, c.locked, c.playable);
        EXPECT_EQ(States(), c.states);
        EXPECT_EQ(l->LevelButtons.size(), 10u);
    }
    // Open clears the log, so after the loop it holds just the messages of the last case: one
    // request for one opening.
    EXPECT_EQ(mLog.Texts(),
              (std::vector<std::string>{
                  "Show Ad Called ----------> Sequence ID : 2 | Scene : Level Selection",
                  "Advertising: interstitial, sequence 2: declined, the service is not started"}));
}

// The button list leaves out inactive entries, while the overlays are counted over all children,
// so the two drift apart by one. With Level2 inactive, the list holds levels 1, 3, 4 and 5. Level4
// can then be pressed although its lock still shows, and Level2 loses its lock although it is off.
TEST_F(LevelSelection, AButtonOnAnInactiveObjectIsSkippedAndShiftsTheRest) {
    Build(5);
    l->LevelsPanel->Child(1)->SetActive(false);
    Open(3, true, 6);
    ASSERT_EQ(l->LevelButtons.size(), 4u);
    // List position 1 holds the button of Level3, which is child 2 of the panel.
    EXPECT_EQ(&l->LevelButtons[1]->Object(), l->LevelsPanel->Child(2));
    // Positions 0 to 2 open: levels 1, 3 and 4 by button, the overlays of entries 1 to 3.
    auto* panel = l->LevelsPanel.Get();
    EXPECT_TRUE(panel->Child(2)->GetComponent<engine::Button>()->interactable);
    EXPECT_TRUE(panel->Child(3)->GetComponent<engine::Button>()->interactable);
    EXPECT_FALSE(panel->Child(4)->GetComponent<engine::Button>()->interactable);
    EXPECT_FALSE(panel->Child(1)->Child(0)->ActiveSelf());
    EXPECT_FALSE(panel->Child(2)->Child(0)->ActiveSelf());
    EXPECT_TRUE(panel->Child(3)->Child(0)->ActiveSelf());
}

TEST_F(LevelSelection, ChoosingALevelStoresItBeforeLoading) {
    Build(5);
    Open(5, true, 6);
    l->PlayLevel(3);
    // Level and session status are checked before any step, so PlayLevel has to write them itself,
    // ahead of the scene change.
    EXPECT_EQ(Orvan::GameManager::Instance().CurrentLevel, 3);
    EXPECT_EQ(Orvan::GameManager::Instance().SessionStatus, 1);
    EXPECT_TRUE(l->LoadingScreen->ActiveSelf());
    ASSERT_TRUE(l->async);
    Step(4);
    EXPECT_EQ(ActiveScene(), "GamePlay");
}

TEST_F(LevelSelection, TheLoadingAdvertisementComesFirstAndTheLoadThreeSecondsLater) {
    Build(2);
    l->LoadingSequence = true;
    l->LoadingSequenceID = 9;
    Open(1, true, 6);
    // Drops the request made on opening, so the list below holds only those of the loading screen.
    mLog.Clear();
    l->PlayLevel(1);
    EXPECT_EQ(mLog.Texts(LogLevel::Info),
              (std::vector<std::string>{
                  "Show Ad Called ----------> Sequence ID : 9 | Scene : Loading Screen",
                  "Advertising: interstitial, sequence 9: declined, the service is not started"}));
    // Same bracket as for the player selection: 2.9 s is before the three second delay ends, 3.1 s
    // is after it.
    StepSeconds(2.9);
    EXPECT_FALSE(l->async);
    StepSeconds(0.2);
    EXPECT_EQ(ActiveScene(), "GamePlay");
}

TEST_F(LevelSelection, StartGamePlayClosesTheDescriptionAndKeepsTheChoice) {
    Build(2);
    Open(1, true, 6);
    // Set by hand, because startGamePlay takes the level as it finds it. Unlike PlayLevel it
    // writes neither CurrentLevel nor SessionStatus, so the status is still 0 below.
    Orvan::GameManager::Instance().CurrentLevel = 2;
    l->startGamePlay();
    EXPECT_FALSE(l->descriptionGO->ActiveSelf());
    EXPECT_EQ(Orvan::GameManager::Instance().CurrentLevel, 2);
    EXPECT_EQ(Orvan::GameManager::Instance().SessionStatus, 0);
    EXPECT_TRUE(l->async);
}

TEST_F(LevelSelection, TheAndroidBackKeyGoesBack) {
    Build(2);
    Open(1, true, 6);
    // The key stays held while the platform changes, so the platform is the only difference
    // between being ignored and going back.
    Application::SetKeyHeld("Escape", true);
    Step(2);
    EXPECT_EQ(ActiveScene(), "Untitled") << "ignored on the desktop";
    Application::SetPlatform(engine::Platform::Android);
    Step();
    EXPECT_EQ(ActiveScene(), "PlayerSelection");
}

TEST_F(LevelSelection, AMissingLockOverlayIsAConfigurationError) {
    Build(2);
    // Removes the lock of Level2 before the screen starts; the button itself stays.
    Scene().Destroy(*l->LevelsPanel->Child(1)->Child(0));
    Step();
    Open(2, true, 6);
    EXPECT_EQ(mLog.Texts(LogLevel::Error),
              (std::vector<std::string>{
                  "Level->2 has no lock overlay under LevelsContent in the inspector !"}));
    // The missing overlay costs one error, but the rest goes on: level 2 is within the saved
    // progress, so its button opens.
    EXPECT_TRUE(l->LevelsPanel->Child(1)->GetComponent<engine::Button>()->interactable);
}

}  // namespace
