/*
 * Drives the level controller in a real engine, over a scene built in code, from the briefing to
 * the win or loss. A test first adds levels and sets controller fields, then calls Play, whose
 * first frame runs the components' set-up; settings made later miss that set-up. CloseBriefing
 * lets time run again, reports then go through the shared GameManager to the controller, and Step
 * lets the delays and the timer pass. Session state, save data, time scale and the advertising
 * service are shared by the whole process, so SetUp and TearDown must frame every scene.
 */
#include <algorithm>
#include <cstdio>
#include <limits>

#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/DataFiles.h"
#include "engine/minimap/MinimapMarker.h"
#include "engine/minimap/ObjectiveMarker.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/Widgets.h"
#include "game/framework/AnalyticsHook.h"
#include "game/framework/GameManager.h"
#include "game/framework/GameTutorial.h"
#include "game/framework/ObjectiveGuide.h"
#include "game/framework/OrvanDemo.h"
#include "game/framework/Orvan_GameController.h"
#include "game/framework/Orvan_SaveLoad.h"
#include "game/framework/SaveData.h"
#include "game/player/ShootManager.h"
#include "game/player/TransformManager.h"
#include "tests/game/framework/TestSupport.h"

using engine::LogLevel;
using engine::PanelGroup;
using engine::SceneObject;
using engine::Vec3;

namespace {

// A fixed step, so that delays and timer ticks fall on the same frames in every run.
constexpr float kFrame = 1.0f / 60.0f;

// All three properties must agree. A group with alpha 1 that takes no input is neither Shown nor
// Hidden, so a test that wants a panel off asks for Hidden and not for the opposite of Shown.
bool Shown(const PanelGroup* g) {
    return g->alpha == 1 && g->interactable && g->blocksRaycasts;
}
bool Hidden(const PanelGroup* g) {
    return g->alpha == 0 && !g->interactable && !g->blocksRaycasts;
}

/// A gameplay scene built in code: the controller, the transformation controller, the panels,
/// labels and sounds, three characters and the level roots; levels are filled by each test.
class GameController : public gametest::GameStateTest {
protected:
    // The engine must exist before Scene() is used, since that reads mEngine. No frame is stepped
    // here, so the components' set-up is still to come when a test gets control and can add its
    // levels.
    void SetUp() override {
        GameStateTest::SetUp();
        mEngine = std::make_unique<engine::Engine>();
        engine::Scene& s = Scene();
        // The transformation controller comes first in scene order: its set-up must still come
        // after the controller's.
        mTransform = &s.CreateObject("TransformManager").AddComponent<TransformManager>();
        // Its bodies and level starts, so that its set-up places one.
        for (int k = 0; k < 3; ++k) {
            // One loop body fills both lists, and the address comparison picks the name: Robot0 to
            // Robot2 and Car0 to Car2. All start inactive, so an active body after Play was chosen
            // by the set-up.
            for (auto* bodies : {&mTransform->robots, &mTransform->vehicles}) {
                SceneObject& body =
                    s.CreateObject(bodies == &mTransform->robots ? "Robot" + std::to_string(k)
                                                                 : "Car" + std::to_string(k));
                body.SetActive(false);
                bodies->emplace_back(&body);
            }
        }
        // The number of starts does not depend on how many levels a test adds, so a test can play
        // level 4 with only one level defined.
        for (int level = 1; level <= 15; ++level)
            mTransform->playerPositions.emplace_back(
                &s.CreateObject("Start" + std::to_string(level)));
        s.CreateObject("ShootManager").AddComponent<ShootManager>();
        SceneObject& controllerObject = s.CreateObject("GameController");
        controllerObject.SetTag("GameController");
        c = &controllerObject.AddComponent<Orvan_GameController>();
        c->transformManager = mTransform;
        // A position other than the origin, so that the level start test can tell that the effects
        // source was really placed at this object.
        s.CreateObject("SFXController").SetPosition(Vec3(1, 2, 3));

        c->Orvan_Canvas = &s.CreateObject("Orvan").AddComponent<PanelGroup>();
        c->Tarvo_Canvas = &s.CreateObject("Tarvo").AddComponent<PanelGroup>();
        c->FlyCG = &s.CreateObject("FlyCG").AddComponent<PanelGroup>();
        SceneObject& general = s.CreateObject("GeneralCanvas");
        mCanvas = &general.AddComponent<engine::Canvas>();
        c->GenralCanvas = &general;
        c->descriptionPanel = &s.CreateObject("Description");
        c->descriptionText = &s.CreateObject("DescriptionText").AddComponent<engine::Text>();
        c->ObjectiveLeftText = &s.CreateObject("Counter").AddComponent<engine::Text>();
        Game_Dialogues& g = c->Game_Elements;
        g.LevelComplete = &s.CreateObject("LevelComplete");
        g.FinalComplete = &s.CreateObject("FinalComplete");
        g.LevelFailed = &s.CreateObject("LevelFailed");
        g.GameExit = &s.CreateObject("GameExit");
        g.PauseMenu = &s.CreateObject("PauseMenu");
        g.HelpScreen = &s.CreateObject("HelpScreen");
        g.LoadingScreen = &s.CreateObject("LoadingScreen");
        g.Timer = &s.CreateObject("Timer");
        g.Timer_txt = &s.CreateObject("TimerText").AddComponent<engine::Text>();
        g.InstructionText = &s.CreateObject("Instruction").AddComponent<engine::Text>();
        // The music objects start active and the countdown sound inactive. The tests rely on both:
        // a win has to switch the music off, and the last seconds of the timer have to switch the
        // countdown on.
        c->SFX_Elements.BGMusicLoops = {&s.CreateObject("Music1"), &s.CreateObject("Music2")};
        c->SFX_Elements.CountDown = &s.CreateObject("CountDown");
        c->SFX_Elements.CountDown->SetActive(false);
        c->SFX_Elements.LevelCompleteSFX = {"tone:880:0.2"};
        c->SFX_Elements.LevelFailedSFX = {"tone:220:0.2"};
        for (int i = 0; i < 3; ++i) {
            SceneObject& body = s.CreateObject("Player" + std::to_string(i));
            PanelGroup& controls =
                s.CreateObject("Controls" + std::to_string(i)).AddComponent<PanelGroup>();
            // The position in this list is the character number used by SwitchPlayer, by the
            // menus' choice and by the levels' primary and secondary entries. Valid numbers are
            // therefore 0 to 2.
            c->Players.push_back({&body, &controls});
        }
        // The two delays differ so that a panel shown after the wrong one is noticed. Tests step
        // to just short of a delay and then just past it, such as 1.9 and 0.2 seconds for the win.
        c->GameWinDelay = 2;
        c->GameLooseDelay = 1;
        // This number comes back in the expected advertisement lines as "Sequence ID : 5".
        c->SequenceID = 5;
    }
    // The engine goes first, so that the scene's components are destroyed while the state of the
    // base fixture still exists. The time scale is global and many tests end with it at 0, which
    // would freeze the next test.
    void TearDown() override {
        mEngine.reset();
        engine::Time::SetScale(1);
        GameStateTest::TearDown();
    }

    engine::Scene& Scene() { return mEngine->ActiveScene(); }
    // The search result is dereferenced unchecked, so the name must exist in the scene. Where an
    // object is expected to be gone, call FindIncludingInactive and compare with nullptr instead.
    SceneObject& Obj(const char* name) { return *Scene().FindIncludingInactive(name); }
    // The index is not range checked; a negative one would turn into a huge unsigned value.
    // Callers keep to the three characters made in SetUp.
    SceneObject* Player(int i) {
        return c->Players[static_cast<std::size_t>(i)].PlayerObject.Get();
    }
    PanelGroup* Controls(int i) {
        return c->Players[static_cast<std::size_t>(i)].PlayerControls.Get();
    }

    /// A level with its root, a primary spawn point and `objectives` objectives with finish
    /// points (named "L<n>FP<i>") and instructions "Objective <i>".
    Level_Data& AddLevel(int objectives, int primary = 0) {
        // Level numbers start at 1: the first call gives Level1 at index 0 of the list.
        const int n = static_cast<int>(c->Levels.size()) + 1;
        Level_Data level;
        SceneObject& root = Scene().CreateObject("Level" + std::to_string(n));
        // Roots start inactive, so an active root after Play is the controller's doing. The finish
        // points below are left active under it, so hiding all but the first is also left to the
        // controller.
        root.SetActive(false);
        level.LevelObject = &root;
        SceneObject& spawn = Scene().CreateObject("Spawn" + std::to_string(n));
        // Each level gets its own place, x = 10 for level 1 and x = 20 for level 2. The spawn
        // point is not a child of the level root, so removing a level does not remove it by
        // itself.
        spawn.SetPosition(Vec3(static_cast<float>(n) * 10, 0, 0));
        level.PrimaryPlayer = {primary, &spawn};
        for (int i = 0; i < objectives; ++i) {
            SceneObject& fp =
                Scene().CreateObject("L" + std::to_string(n) + "FP" + std::to_string(i), &root);
            level.Objectives.push_back({&fp, "Objective " + std::to_string(i + 1)});
        }
        // The trailing blanks are deliberate: the level start test expects the panel to show the
        // text without them.
        level.description = "Level " + std::to_string(n) + " briefing \n\t ";
        c->Levels.push_back(std::move(level));
        // The reference points into c->Levels, which grows with each call. Finish changing a level
        // before adding the next one, because the growth may move the earlier records.
        return c->Levels.back();
    }
    // The level number and the save must be in place before the frame is stepped, because the
    // controller reads both during its set-up. That frame also runs the first updates, so on
    // return the briefing is up and time is frozen.
    void Play(int level, int unlocked = 1) {
        Orvan::GameManager::Instance().CurrentLevel = level;
        // A save file of `unlocked` levels, as a previous run left it.
        SaveData::Instance = std::make_unique<SaveData>(unlocked, 0);
        Orvan_SaveLoad::SaveProgress();
        // Saving may log too; clearing here leaves only the lines of the set-up and the first
        // frame for the test to compare.
        mLog.Clear();
        mEngine->Step(kFrame);
    }
    // The extra frame runs at normal speed, so components that work per frame have seen the closed
    // briefing on return. It also uses up 1/60 second of game time.
    void CloseBriefing() {
        c->CloseObjective();
        mEngine->Step(kFrame);
    }
    void Step(double seconds) { mEngine->StepSeconds(seconds, kFrame); }
    // Reads the file and not SaveData::Instance, so it tells what was really written. A test
    // compares both when memory and file could differ.
    int SavedLevel() {
        SaveData probe;
        auto text = engine::ReadTextFile(SavePath());
        EXPECT_TRUE(text.Ok());
        EXPECT_TRUE(Orvan_SaveLoad::FromJson(text.Value(), probe));
        return probe.Level;
    }
    // Drops lines that come with most frames or from other components, so that tests can compare
    // whole lists. Searching with rfind from position 0 matches only at the start of a line. A
    // test about one of the dropped lines has to read mLog directly.
    std::vector<std::string> Lines(LogLevel level) {
        std::vector<std::string> out;
        for (const std::string& t : mLog.Texts(level))
            if (t != "Time is ZERO" && t.rfind("Advertising: ", 0) != 0 &&
                t != "Done Robot Active" && t.rfind("Player is Getting ", 0) != 0 &&
                t.rfind("Weapon Launche Not Found", 0) != 0)
                out.push_back(t);
        return out;
    }

    std::unique_ptr<engine::Engine> mEngine;
    Orvan_GameController* c = nullptr;
    TransformManager* mTransform = nullptr;
    engine::Canvas* mCanvas = nullptr;
};

TEST_F(GameController, LevelStartPreparesTheSceneAndFreezesForTheBriefing) {
    AddLevel(3);
    Level_Data& second = AddLevel(2);
    // Set before the next AddLevel, while the reference is still good. Playing the middle one of
    // three levels shows that records on both sides of it are removed.
    second.StartWithVehicle = true;
    AddLevel(1);
    for (const char* panel : {"LevelComplete", "FinalComplete", "LevelFailed", "GameExit",
                              "PauseMenu", "HelpScreen", "LoadingScreen"})
        ASSERT_TRUE(Obj(panel).ActiveSelf());
    // Switched off first, against the other panels, which were just checked to be on. Each
    // expected state after Play is thus the opposite of the one before it.
    Obj("Description").SetActive(false);
    Play(2);
    EXPECT_EQ(c->currentLevel, 2);
    EXPECT_TRUE(mTransform->isStartWithVehicle);
    EXPECT_FALSE(mTransform->isStartWithVehicleFly);
    // The stand-in's set-up saw the copied flag: the car start.
    EXPECT_FALSE(mTransform->isCurrentPlayerIsRobot);
    for (const char* panel : {"LevelComplete", "FinalComplete", "LevelFailed", "GameExit",
                              "PauseMenu", "HelpScreen", "LoadingScreen", "Timer"})
        EXPECT_FALSE(Obj(panel).ActiveSelf()) << panel;
    EXPECT_TRUE(Obj("Description").ActiveSelf());
    EXPECT_EQ(c->descriptionText->text, "Level 2 briefing");
    EXPECT_EQ(mCanvas->sortOrder, 1);
    EXPECT_TRUE(Orvan::GameManager::Instance().Initialized);
    // Only the current level's objects stay, with its spawn point.
    EXPECT_TRUE(Obj("Level2").ActiveSelf());
    // Removal is checked one frame later. The lookup also finds inactive objects, so nullptr means
    // that the object was destroyed and not merely switched off.
    mEngine->Step(kFrame);
    EXPECT_EQ(Scene().FindIncludingInactive("Level1"), nullptr);
    EXPECT_EQ(Scene().FindIncludingInactive("Spawn1"), nullptr);
    EXPECT_EQ(Scene().FindIncludingInactive("Level3"), nullptr);
    EXPECT_EQ(Scene().FindIncludingInactive("Spawn3"), nullptr);
    EXPECT_NE(Scene().FindIncludingInactive("Spawn2"), nullptr);
    // The effects source sits under SFXController.
    SceneObject* fx = c->FX_AudioSource.Get();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->Name(), "FX_AudioSource");
    EXPECT_EQ(fx->Parent(), &Obj("SFXController"));
    EXPECT_EQ(fx->Position(), Vec3(1, 2, 3));
    ASSERT_NE(fx->GetComponent<engine::AudioSource>(), nullptr);
    EXPECT_EQ(fx->GetComponent<engine::AudioSource>()->priority, 128);
    EXPECT_EQ(c->AudioSource_Parent.Get(), &Obj("SFXController"));
    EXPECT_EQ(AnalyticsHook::Instance().Events(), std::vector<std::string>{"Level 2 Start"});
    EXPECT_FALSE(c->isTimerEnabled);
}

TEST_F(GameController, TransformManagerRobotStartComesAfterTheControllerSetUp) {
    AddLevel(1);
    Play(1);
    EXPECT_TRUE(mTransform->isCurrentPlayerIsRobot);
    std::vector<std::string> info = mLog.Texts(LogLevel::Info);
    // The service's lines are taken out because they would shift the indices below. Lines() is of
    // no use here, as it drops the two robot lines this test is about.
    std::erase_if(info, [](const std::string& t) { return t.rfind("Advertising: ", 0) == 0; });
    // The controller's frame logs "Time is ZERO" after every set-up; the robot start is logged
    // in the set-up phase, after the save load of the controller's set-up.
    ASSERT_GE(info.size(), 3u);
    EXPECT_EQ(info[0], "Game Load Successful --> " + SavePath());
    EXPECT_EQ(info[1], "Player is Getting Robot0");
    EXPECT_EQ(info[2], "Done Robot Active");
}

TEST_F(GameController, BriefingForcesTimeScaleZeroEveryFrameUntilClosed) {
    AddLevel(1);
    Play(1);
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(engine::Time::Scale(), 0.0f);
        engine::Time::SetScale(1);  // whatever else sets it, the next frame freezes again
        mLog.Clear();
        mEngine->Step(kFrame);
        EXPECT_EQ(mLog.Texts(LogLevel::Info), std::vector<std::string>{"Time is ZERO"});
    }
    // Called directly instead of through CloseBriefing, so that the scale is seen to return to 1
    // at once, before another frame has run.
    c->CloseObjective();
    EXPECT_TRUE(c->objectiveClosed);
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    mLog.Clear();
    mEngine->StepFrames(3, kFrame);
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    EXPECT_TRUE(mLog.Texts().empty());
    // The briefing panel is the close control's to hide.
    EXPECT_TRUE(Obj("Description").ActiveSelf());
}

TEST_F(GameController, ThreeObjectivesArePresentedOneByOne) {
    AddLevel(3);
    Play(1);
    Orvan::GameManager& gm = Orvan::GameManager::Instance();
    EXPECT_EQ(gm.Objectives, 3);
    EXPECT_EQ(c->totalObjective, 3);
    EXPECT_EQ(c->FinishCount, 1);
    EXPECT_EQ(c->ObjectiveLeftText->text, "0 / 3");
    EXPECT_EQ(c->Game_Elements.InstructionText->text, "Objective 1");
    EXPECT_TRUE(Obj("L1FP0").ActiveSelf());
    EXPECT_FALSE(Obj("L1FP1").ActiveSelf());
    EXPECT_FALSE(Obj("L1FP2").ActiveSelf());
    CloseBriefing();

    // The label counts finished objectives while GameManager counts open ones: after the first
    // report it reads "1 / 3" and 2 are open. FinishCount is the number of the objective on show;
    // it goes from 1 to 3 and stays there, as does the last instruction.
    const struct {
        const char* counter;
        const char* instruction;
        bool fp0, fp1, fp2;
        int finishCount;
    } steps[] = {
        {"1 / 3", "Objective 2", false, true, false, 2},
        {"2 / 3", "Objective 3", false, false, true, 3},
        {"3 / 3", "Objective 3", false, false, false, 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.counter);
        mLog.Clear();
        gm.TaskComplete();
        EXPECT_EQ(c->ObjectiveLeftText->text, step.counter);
        EXPECT_EQ(c->Game_Elements.InstructionText->text, step.instruction);
        EXPECT_EQ(Obj("L1FP0").ActiveSelf(), step.fp0);
        EXPECT_EQ(Obj("L1FP1").ActiveSelf(), step.fp1);
        EXPECT_EQ(Obj("L1FP2").ActiveSelf(), step.fp2);
        EXPECT_EQ(c->FinishCount, step.finishCount);
        EXPECT_EQ(Lines(LogLevel::Info),
                  (std::vector<std::string>{"Task Completed", "OnLevelCheck"}));
    }
    EXPECT_EQ(gm.Objectives, 0);
    EXPECT_EQ(c->ObjectivesLeft, 0);
}

TEST_F(GameController, WinningTheHighestUnlockedLevelSavesBeforeThePanel) {
    AddLevel(1);
    AddLevel(1);
    for (SceneObject* music : {&Obj("Music1"), &Obj("Music2")}) ASSERT_TRUE(music->ActiveSelf());
    // The level played equals the highest one unlocked, which is the condition for a win to unlock
    // the next: 2 becomes 3.
    Play(2, 2);
    CloseBriefing();
    mLog.Clear();
    Orvan::GameManager::Instance().TaskComplete();
    // At once: interface shown, music off, timer paused, sort order 0, level saved.
    EXPECT_TRUE(Shown(c->Orvan_Canvas.Get()));
    EXPECT_TRUE(Hidden(c->Tarvo_Canvas.Get()));
    EXPECT_FALSE(Obj("Music1").ActiveSelf());
    EXPECT_FALSE(Obj("Music2").ActiveSelf());
    EXPECT_TRUE(c->TimerPaused);
    EXPECT_EQ(mCanvas->sortOrder, 0);
    EXPECT_EQ(SaveData::Instance->Level, 3);
    EXPECT_EQ(SavedLevel(), 3);
    EXPECT_FALSE(Obj("LevelComplete").ActiveSelf());
    // The win delay is 2 seconds: at 1.9 the panel is still off, at 2.1 it is on. The save was
    // checked before any of this, so leaving during the delay would not lose it.
    Step(1.9);
    EXPECT_FALSE(Obj("LevelComplete").ActiveSelf());
    Step(0.2);
    EXPECT_TRUE(Obj("LevelComplete").ActiveSelf());
    EXPECT_FALSE(Obj("FinalComplete").ActiveSelf());
    EXPECT_TRUE(engine::Audio::Paused());
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    // Sound stops with the panel, but time runs on for a short while and is frozen only later. At
    // 2.1 seconds the scale is still 1, and by 2.85 it is 0.
    Step(0.75);
    EXPECT_EQ(engine::Time::Scale(), 0.0f);
    EXPECT_EQ(Lines(LogLevel::Info),
              (std::vector<std::string>{
                  "Task Completed", "OnLevelCheck",
                  "Show Ad Called ----------> Sequence ID : 5 | Scene : Game Play - Level : 2"}));
    EXPECT_EQ(AnalyticsHook::Instance().Events(),
              (std::vector<std::string>{"Level 2 Start", "Level 2 win"}));
    EXPECT_EQ(engine::LocalAdvertising::Current()->Requests().size(), 1u);
}

TEST_F(GameController, WinningALowerLevelSavesNothing) {
    AddLevel(1);
    AddLevel(1);
    Play(1, 2);
    // The whole text of the file is kept, so a change to any saved value would show and not just
    // one to the level.
    const auto before = engine::ReadTextFile(SavePath()).Value();
    CloseBriefing();
    Orvan::GameManager::Instance().TaskComplete();
    Step(3);
    EXPECT_TRUE(Obj("LevelComplete").ActiveSelf());
    EXPECT_EQ(SaveData::Instance->Level, 2);
    EXPECT_EQ(engine::ReadTextFile(SavePath()).Value(), before);
}

TEST_F(GameController, WinningTheLastPlayableLevelShowsFinalCompleteAndNextLevelDoesNothing) {
    AddLevel(1);
    AddLevel(1);
    // Level 2 becomes the last one, so its win takes the other panel and reports "Game 2 Complete"
    // instead of a win event. The saved level still rises to 3.
    c->PlayableLevels = 2;
    Play(2, 2);
    CloseBriefing();
    Orvan::GameManager::Instance().TaskComplete();
    Step(3);
    EXPECT_TRUE(Obj("FinalComplete").ActiveSelf());
    EXPECT_FALSE(Obj("LevelComplete").ActiveSelf());
    EXPECT_EQ(SavedLevel(), 3);
    EXPECT_EQ(AnalyticsHook::Instance().Events().back(), "Game 2 Complete");
    // Past the last playable level the call must leave the session's level alone and must not
    // bring up the loading screen, which nothing would take away again.
    c->NextLevel();
    EXPECT_EQ(Orvan::GameManager::Instance().CurrentLevel, 2);
    EXPECT_FALSE(Obj("LoadingScreen").ActiveSelf());
}

TEST_F(GameController, LossShowsTheFailedPanelAfterItsDelay) {
    AddLevel(2);
    c->ReasonBased = true;
    // One entry, so that reason 0 exists. Without it the loss would log an error, as the next test
    // shows.
    c->States = {{"", "Health"}};
    Play(1, 1);
    CloseBriefing();
    mLog.Clear();
    Orvan::GameManager::Instance().GameLoose(0);
    // The second report is answered with a warning and must not run the level check again:
    // "OnLevelCheck" is expected once for the two calls.
    Orvan::GameManager::Instance().GameLoose(0);
    EXPECT_EQ(Lines(LogLevel::Info), std::vector<std::string>{"OnLevelCheck"});
    EXPECT_EQ(Lines(LogLevel::Warning),
              std::vector<std::string>{"Game loose being called multiple times !"});
    EXPECT_TRUE(Lines(LogLevel::Error).empty());
    Step(0.9);
    EXPECT_FALSE(Obj("LevelFailed").ActiveSelf());
    Step(0.2);
    EXPECT_TRUE(Obj("LevelFailed").ActiveSelf());
    EXPECT_EQ(SavedLevel(), 1);
    EXPECT_EQ(AnalyticsHook::Instance().Events().back(), "Level 1 failed");
}

TEST_F(GameController, LossReasonWithoutAnEntryIsAnError) {
    AddLevel(1);
    c->ReasonBased = true;
    Play(1);
    CloseBriefing();
    mLog.Clear();
    Orvan::GameManager::Instance().GameLoose(0);
    EXPECT_EQ(Lines(LogLevel::Error),
              std::vector<std::string>{"Game over reason for index 0 does not exist !"});
}

TEST_F(GameController, LossWithNoOpenObjectivesTakesTheWinCaseThenTheFailedPanel) {
    // With no objectives the count of open ones is 0 from the start, the same count a finished
    // level has. A loss therefore goes through the win case and evaluates the rewards, while the
    // panel and the save still follow the loss.
    Level_Data& level = AddLevel(0);
    level.GiveReward = true;
    level.RewardLevels = {{0, 100, {{RewardTypes::Coins, 10}}}};
    Play(1, 1);
    EXPECT_EQ(Lines(LogLevel::Error),
              std::vector<std::string>{"No Objectives have been defined in the inspector !"});
    CloseBriefing();
    mLog.Clear();
    Orvan::GameManager::Instance().GameLoose(0);
    EXPECT_EQ(Lines(LogLevel::Warning),
              std::vector<std::string>{"No Objectives have been defined in the inspector !"});
    // Rewards evaluated: no level time gives a share of 0, inside 0..100.
    EXPECT_EQ(Lines(LogLevel::Info),
              (std::vector<std::string>{"OnLevelCheck", "Reward # 0-> 10 Coins"}));
    Step(3);
    EXPECT_TRUE(Obj("LevelFailed").ActiveSelf());
    EXPECT_FALSE(Obj("LevelComplete").ActiveSelf());
    EXPECT_EQ(SavedLevel(), 1);
}

TEST_F(GameController, PausingDuringTheWinDelayHoldsTheRoutine) {
    AddLevel(1);
    Play(1, 1);
    CloseBriefing();
    Orvan::GameManager::Instance().TaskComplete();
    // One of the two seconds of the win delay passes before the pause. The ten seconds stepped
    // while paused count for nothing, as the routine runs on game time. After resuming, 0.9 brings
    // it to 1.9 and another 0.2 to 2.1, past the delay.
    Step(1);
    c->PauseGame();
    EXPECT_EQ(engine::Time::Scale(), 0.0f);
    EXPECT_TRUE(engine::Audio::Paused());
    EXPECT_EQ(mCanvas->sortOrder, 0);
    EXPECT_TRUE(Hidden(c->FlyCG.Get()));
    Step(10);
    EXPECT_FALSE(Obj("LevelComplete").ActiveSelf());
    c->ResumeGame();
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    EXPECT_FALSE(engine::Audio::Paused());
    EXPECT_EQ(mCanvas->sortOrder, 1);
    EXPECT_TRUE(Shown(c->FlyCG.Get()));
    Step(0.9);
    EXPECT_FALSE(Obj("LevelComplete").ActiveSelf());
    Step(0.2);
    EXPECT_TRUE(Obj("LevelComplete").ActiveSelf());
}

TEST_F(GameController, PauseRequestsAnAdAndResumeRestoresTheCurrentFormsControls) {
    AddLevel(1);
    Play(1);
    CloseBriefing();
    mLog.Clear();
    c->PauseGame();
    EXPECT_EQ(Lines(LogLevel::Info),
              std::vector<std::string>{
                  "Show Ad Called ----------> Sequence ID : 5 | Scene : Game Play - Level : 1"});
    // The flag is set by hand, without a change of form, because ResumeGame reads it to decide
    // which of the two canvases to show.
    mTransform->isCurrentPlayerIsRobot = true;
    c->ResumeGame();
    EXPECT_TRUE(Shown(c->Orvan_Canvas.Get()));
    EXPECT_TRUE(Hidden(c->Tarvo_Canvas.Get()));
    c->PauseGame();
    mTransform->isCurrentPlayerIsRobot = false;
    c->ResumeGame();
    EXPECT_TRUE(Shown(c->Tarvo_Canvas.Get()));
    EXPECT_TRUE(Hidden(c->Orvan_Canvas.Get()));
    // A name that fits neither canvas changes nothing, so the controls from the resume above stay
    // up.
    c->ManageCanvas("Other");
    EXPECT_TRUE(Shown(c->Tarvo_Canvas.Get()));
}

TEST_F(GameController, NoInterstitialOpensOverTheBriefing) {
    engine::AdvertisingService::SetInstance(
        std::make_unique<engine::LocalAdvertising>(engine::AdFrequencyCaps::None()));
    engine::LocalAdvertising& ads = *engine::LocalAdvertising::Current();
    // The service is replaced and initialised before Play, so the hold placed by the briefing
    // reaches this instance. Without frequency caps the hold is the only thing left that can
    // decline the interstitial.
    ads.Initialize(true);
    AddLevel(1);
    Play(1);
    EXPECT_TRUE(ads.InterstitialsHeld());
    // Pausing asks for an interstitial even under the briefing; the service declines it because of
    // the hold. The same call after CloseBriefing opens one.
    c->PauseGame();
    EXPECT_FALSE(ads.FullScreenOpen());
    EXPECT_TRUE(
        mLog.Contains(LogLevel::Info, "Advertising: interstitial, sequence 5: declined, held"));
    c->ResumeGame();
    CloseBriefing();
    EXPECT_FALSE(ads.InterstitialsHeld());
    c->PauseGame();
    EXPECT_TRUE(ads.FullScreenOpen());
}

TEST_F(GameController, ASceneLeftWithItsBriefingUpHoldsNothingBehindIt) {
    AddLevel(1);
    Play(1);
    EXPECT_TRUE(engine::LocalAdvertising::Current()->InterstitialsHeld());
    // The briefing is never closed here, so CloseObjective gets no chance to release the hold. The
    // service outlives the scene, and a hold left behind would block interstitials in the next
    // one.
    Scene().Destroy(c->Object());
    mEngine->Step(kFrame);
    EXPECT_FALSE(engine::LocalAdvertising::Current()->InterstitialsHeld());
}

TEST_F(GameController, TimerCountsDownWarnsAtFifteenAndLosesAtZero) {
    // Two objectives that are never completed keep the count above 0, so running out of time is a
    // plain loss and does not take the win case.
    Level_Data& level = AddLevel(2);
    level.isTimeBased = true;
    level.Minutes = 1;
    Play(1, 1);
    EXPECT_TRUE(c->isTimerEnabled);
    EXPECT_TRUE(Obj("Timer").ActiveSelf());
    engine::Text* label = c->Game_Elements.Timer_txt.Get();
    // The first second is taken off at the start, so a minute reads 00:59 while the briefing is
    // still up.
    EXPECT_EQ(label->text, "00:59");
    // Frozen by the briefing: the timer stands still.
    Step(5);
    EXPECT_EQ(label->text, "00:59");
    CloseBriefing();
    // Half a second into each second of game time, the text of every second down to 00:01.
    Step(0.5);
    for (int left = 58; left >= 1; --left) {
        Step(1);
        char expected[8];
        std::snprintf(expected, sizeof expected, "00:%02d", left);
        // ASSERT ends the test at the first wrong second; with EXPECT one early slip would be
        // reported for each second that follows.
        ASSERT_EQ(label->text, expected);
        ASSERT_EQ(c->seconds, left);
        // The limit is inclusive: at 16 the label has its normal colour and the countdown is off,
        // at 15 both have changed.
        const bool warning = left <= 15;
        ASSERT_EQ(label->color == engine::Color::Red(), warning) << left;
        ASSERT_EQ(Obj("CountDown").ActiveSelf(), warning) << left;
        ASSERT_EQ(Orvan::GameManager::Instance().GameStatus, "");
    }
    mLog.Clear();
    // The tick from 00:01 to 00:00 reports the loss itself and switches the countdown sound off,
    // before the delay of the failed panel begins.
    Step(1);
    EXPECT_EQ(label->text, "00:00");
    EXPECT_EQ(Orvan::GameManager::Instance().GameStatus, "Loose");
    EXPECT_FALSE(Obj("CountDown").ActiveSelf());
    EXPECT_EQ(Lines(LogLevel::Info), std::vector<std::string>{"OnLevelCheck"});
    Step(1.1);
    EXPECT_TRUE(Obj("LevelFailed").ActiveSelf());
    // The timer was stopped by the end of the level.
    EXPECT_FALSE(c->IsInvoking("GameTimer"));
}

TEST_F(GameController, PausedTimerDoesNotCount) {
    Level_Data& level = AddLevel(1);
    level.isTimeBased = true;
    level.Seconds = 30;
    Play(1);
    CloseBriefing();
    Orvan::GameManager::Instance().PauseTimer();
    Step(5);
    EXPECT_EQ(c->Game_Elements.Timer_txt->text, "00:29");
    Orvan::GameManager::Instance().ResumeTimer();
    // The repeating tick goes on while the timer is paused but takes nothing off. Ticks come each
    // full second, so the 2.5 seconds from about 5 to 7.5 hold two of them, and 29 becomes 27.
    Step(2.5);
    EXPECT_EQ(c->Game_Elements.Timer_txt->text, "00:27");
}

TEST_F(GameController, OverlappingRewardBandsBothMatchAtHalfTime) {
    Level_Data& level = AddLevel(1);
    level.isTimeBased = true;
    level.Minutes = 1;
    level.Seconds = 30;
    level.GiveReward = true;
    // Bands include both of their ends. A share of 50 lies in 0 to 50 and in 50 to 100, but not in
    // 51 to 100, whose 999 coins would show up if the limits were loose.
    level.RewardLevels = {{0, 50, {{RewardTypes::Coins, 50}, {RewardTypes::Other, 1}}},
                          {50, 100, {{RewardTypes::Coins, 100}}},
                          {51, 100, {{RewardTypes::Coins, 999}}}};
    Play(1);
    EXPECT_EQ(c->Game_Elements.Timer_txt->text, "01:29");
    EXPECT_EQ(c->minutes, 1);
    CloseBriefing();
    // One second is gone at the start and 44 ticks fall into these 44.5 seconds. That leaves 45 of
    // the 90 seconds, a share of exactly 50.
    Step(44.5);
    ASSERT_EQ(c->LevelTime, 45.0f);
    EXPECT_EQ(c->Game_Elements.Timer_txt->text, "00:45");
    mLog.Clear();
    Orvan::GameManager::Instance().TaskComplete();
    EXPECT_EQ(c->TimePerct, 50.0f);
    // The field holds 100 after both bands have matched, not the sum of 150. The number after
    // "Reward #" counts within a band, so it starts at 0 again for the second one.
    EXPECT_EQ(c->reward, 100);
    EXPECT_EQ(Lines(LogLevel::Info),
              (std::vector<std::string>{"Task Completed", "OnLevelCheck", "Reward # 0-> 50 Coins",
                                        "Reward # 1-> 1 Other", "Reward # 0-> 100 Coins"}));
    // Rewards are reported, not added.
    EXPECT_EQ(SaveData::Instance->Coins, 0);
}

TEST_F(GameController, UntimedLevelGivesTheFullShare) {
    // Any level time other than none keeps its full share on an untimed level, a negative one
    // included.
    const struct { int minutes, seconds; } cases[] = {{2, 0}, {0, -30}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.seconds);
        // Each case needs a scene whose set-up has not run yet, so the fixture is rebuilt by hand.
        // TearDown comes first to close what the framework, or the case before, has set up; the
        // framework's own TearDown closes the last one.
        TearDown();
        SetUp();
        Level_Data& level = AddLevel(1);
        level.Minutes = tc.minutes;
        level.Seconds = tc.seconds;
        level.GiveReward = true;
        // The two bands meet without overlapping, so a share even slightly below 100 would not
        // give the 7 coins.
        level.RewardLevels = {{100, 100, {{RewardTypes::Coins, 7}}},
                              {0, 99, {{RewardTypes::Coins, 1}}}};
        Play(1);
        CloseBriefing();
        mLog.Clear();
        Orvan::GameManager::Instance().TaskComplete();
        EXPECT_EQ(c->TimePerct, 100.0f);
        EXPECT_EQ(Lines(LogLevel::Info), (std::vector<std::string>{"Task Completed", "OnLevelCheck",
                                                                   "Reward # 0-> 7 Coins"}));
    }
}

TEST_F(GameController, WinWithoutRewardBandsIsAnError) {
    Level_Data& level = AddLevel(1);
    level.GiveReward = true;
    Play(1);
    // The same gap is reported twice, at the start and again at the win. The two texts differ in
    // one letter, "Rewards" against "rewards", and are compared exactly.
    EXPECT_EQ(Lines(LogLevel::Error),
              std::vector<std::string>{"No Rewards have been defined in the inspector !"});
    CloseBriefing();
    mLog.Clear();
    Orvan::GameManager::Instance().TaskComplete();
    EXPECT_EQ(Lines(LogLevel::Error),
              std::vector<std::string>{"No rewards have been defined in the inspector !"});
}

TEST_F(GameController, ConfigurationErrorsAtStart) {
    Level_Data& level = AddLevel(3);
    // Messages count from 1 while the list counts from 0, so index 1 is reported as
    // "Objective->2".
    level.Objectives[1].Instruction = "";
    level.EnableSecondarySpawns = true;
    // With no characters only that error is expected. The secondary spawns enabled above have no
    // entries either, but draw no warning of their own.
    c->Players.clear();
    Play(1);
    EXPECT_EQ(Lines(LogLevel::Error),
              std::vector<std::string>{"No Players have been assigned in the inspector !"});
    EXPECT_EQ(Lines(LogLevel::Warning),
              std::vector<std::string>{
                  "Please write insctruction for Level->1 Objective->2 in the inspector !"});
}

// One row of the spawning table: what the menus and the level ask for, and which character must
// stand where afterwards. Characters are given by their index in Players, and rows may name
// indices outside it on purpose.
struct SpawnCase {
    const char* what;
    // With 1 the choice made in the menus counts, with 0 the level's primary character does. The
    // rows with a chosen character of -1 show the difference: it is an error only with 1.
    int sessionStatus;
    int chosen;
    int primary;
    std::vector<int> secondaries;  // -99: spawns enabled with none listed
    int active;  // expected active character, -1 for none
    // Compared only when a character is expected to be active; rows with -1 above leave it at its
    // default.
    Vec3 activePosition;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

TEST_F(GameController, SpawningFollowsTheMenusAndTheLevel) {
    // The place AddLevel gives the spawn point of level 1. It is used for whichever character is
    // chosen, not only for the level's own.
    const Vec3 primarySpawn(10, 0, 0);
    const Vec3 secondarySpawn(0, 0, 5);
    // A secondary entry for the chosen character moves it, but one that repeats the level's
    // primary is refused and moves nothing. The rows with an invalid main character also list
    // secondary 1 and still expect nobody active, so the secondaries do not step in for it.
    const SpawnCase cases[] = {
        {"menus choose character 2", 1, 2, 0, {}, 2, primarySpawn, {}, {}},
        {"level's character without menus", 0, 2, 1, {}, 1, primarySpawn, {}, {}},
        {"secondary equal to primary",
         1,
         2,
         0,
         {0},
         2,
         primarySpawn,
         {"Secondary player at Index->0 already specified as primary !"},
         {}},
        {"secondary moves the chosen character", 1, 2, 0, {2}, 2, secondarySpawn, {}, {}},
        {"secondary outside",
         0,
         0,
         0,
         {3},
         0,
         primarySpawn,
         {"Player at Index->3 has not been assigned in the inspector !"},
         {}},
        {"secondary spawns enabled, none listed",
         0,
         0,
         0,
         {-99},
         0,
         primarySpawn,
         {},
         {"You have not specified any secondary players for Level->1"}},
        {"chosen character outside",
         1,
         3,
         0,
         {1},
         -1,
         {},
         {"Player->3 has not been assigned in the inspector !"},
         {}},
        {"negative choice unused without menus", 0, -1, 1, {}, 1, primarySpawn, {}, {}},
        {"negative choice from menus",
         1,
         -1,
         0,
         {1},
         -1,
         {},
         {"Player->-1 has not been assigned in the inspector !"},
         {}},
        {"primary outside",
         0,
         0,
         5,
         {1},
         -1,
         {},
         {"Player at Index->5 has not been assigned in the inspector !"},
         {}},
    };
    for (const SpawnCase& sc : cases) {
        SCOPED_TRACE(sc.what);
        TearDown();
        SetUp();
        Level_Data& level = AddLevel(1, sc.primary);
        // The mark -99 makes the list non-empty, which turns the option on, and the loop then
        // skips it. The level ends up with secondary spawns enabled and none listed.
        if (!sc.secondaries.empty()) level.EnableSecondarySpawns = true;
        for (int index : sc.secondaries) {
            if (index == -99) continue;
            SceneObject& spawn = Scene().CreateObject("Secondary");
            spawn.SetPosition(secondarySpawn);
            level.SecondaryPlayers.push_back({index, &spawn});
        }
        // A place that no spawn point uses, so a matching position afterwards proves that the
        // character was moved.
        for (int i = 0; i < 3; ++i) Player(i)->SetPosition(Vec3(-1));
        // Set after SetUp, which belongs to this case, and before Play, whose first frame does the
        // spawning.
        Orvan::GameManager::Instance().SessionStatus = sc.sessionStatus;
        Orvan::GameManager::Instance().CurrentPlayer = sc.chosen;
        Play(1);
        EXPECT_EQ(Lines(LogLevel::Error), sc.errors);
        EXPECT_EQ(Lines(LogLevel::Warning), sc.warnings);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Player(i)->ActiveSelf(), i == sc.active) << i;
            EXPECT_EQ(Shown(Controls(i)), i == sc.active) << i;
            // Not being Shown would also fit a half-hidden group, so the controls of the inactive
            // characters are checked for Hidden as well.
            if (i != sc.active) {
                EXPECT_TRUE(Hidden(Controls(i))) << i;
            }
        }
        if (sc.active >= 0) {
            EXPECT_EQ(Player(sc.active)->Position(), sc.activePosition);
            EXPECT_EQ(c->PlayerMain.Get(), Player(sc.active));
            EXPECT_EQ(c->currentPlayer, sc.active);
        }
    }
}

TEST_F(GameController, SwitchPlayerKeepsOrDeactivatesThePrevious) {
    AddLevel(1);
    Play(1);
    // The flag decides only about the body of the previous character. Its controls are hidden
    // either way, so two bodies can be active but only one set of controls.
    c->SwitchPlayer(1, false);
    EXPECT_TRUE(Player(0)->ActiveSelf());
    EXPECT_TRUE(Player(1)->ActiveSelf());
    EXPECT_TRUE(Hidden(Controls(0)));
    EXPECT_TRUE(Shown(Controls(1)));
    // Only the character switched away from, 1, is deactivated. Character 0 was kept by the
    // earlier call and stays active, since the switch does not look further back.
    Orvan::GameManager::Instance().SwitchPlayer(2, true);
    EXPECT_FALSE(Player(1)->ActiveSelf());
    EXPECT_TRUE(Player(2)->ActiveSelf());
    EXPECT_TRUE(Player(0)->ActiveSelf());
    mLog.Clear();
    // One past the end and one below the start. Both are refused before anything changes, so the
    // current character is still 2.
    c->SwitchPlayer(3, true);
    c->SwitchPlayer(-1, true);
    EXPECT_EQ(Lines(LogLevel::Error),
              (std::vector<std::string>{"Player at index-> 3 does not exist !",
                                        "Player at index-> -1 does not exist !"}));
    EXPECT_EQ(c->currentPlayer, 2);
}

// A monster's body after its death: still in the scene, its task done.
struct Fallen : engine::Component {
    bool isDead = true;
};
// The constant exists for its initialiser, which registers the component before the tests run.
// Fallen is local to this file, so other code can learn about isDead only through the registered
// field.
const bool kFallenRegistered =
    engine::Registry::Component<Fallen>("TestFallen").Field("isDead", &Fallen::isDead);

TEST_F(GameController, TheGuidePointsAtTheCurrentObjectiveOrItsNearestOpenTarget) {
    Level_Data& level = AddLevel(3);
    // With no finish point of its own, the second objective makes the guide look for a target
    // among the level's objects.
    level.Objectives[1].FinishPoint = nullptr;
    SceneObject& root = *level.LevelObject.Get();
    // Objects are placed along x only, so distances are easy to compare, and they hang under the
    // level root. A null tag leaves the object untagged.
    const auto object = [&](const char* name, float x, const char* tag) -> SceneObject& {
        SceneObject& o = Scene().CreateObject(name, &root);
        o.SetPosition(Vec3(x, 0, 0));
        if (tag) o.SetTag(tag);
        return o;
    };
    // The player starts at x = 10; only "Open" and "Further" are still to be dealt with.
    object("Done", 11, "Enemy").AddComponent<engine::MinimapMarker>().hidden = true;
    object("Fallen", 12, "Enemy").AddComponent<Fallen>();
    object("Away", 13, "Enemy").SetActive(false);
    // It has a marker but not the "Enemy" tag, so being on the map does not make it a target. At
    // distance 4 it would win over "Open" at 30 if it counted.
    object("House", 14, nullptr).AddComponent<engine::MinimapMarker>();
    SceneObject& open = object("Open", 40, "Enemy");
    SceneObject& further = object("Further", 80, "Enemy");
    further.AddComponent<engine::MinimapMarker>();
    Play(1);
    EXPECT_EQ(engine::ObjectiveMarker::Target(), &Obj("L1FP0"));
    CloseBriefing();
    Orvan::GameManager::Instance().TaskComplete();
    mEngine->Step(kFrame);
    EXPECT_EQ(engine::ObjectiveMarker::Target(), &open);
    // Asked directly for another position: from x = 70, "Further" is 10 away and "Open" is 30, so
    // the answer changes with the place and is not fixed by scene order.
    EXPECT_EQ(ObjectiveGuideTarget(*c, Vec3(70, 0, 0)), &further);
    Orvan::GameManager::Instance().TaskComplete();
    mEngine->Step(kFrame);
    EXPECT_EQ(engine::ObjectiveMarker::Target(), &Obj("L1FP2"));
    // The last objective is done and none is open, so the marker must be cleared instead of
    // staying on the old finish point.
    Orvan::GameManager::Instance().TaskComplete();
    mEngine->Step(kFrame);
    EXPECT_EQ(engine::ObjectiveMarker::Target(), nullptr);
}

TEST_F(GameController, TheGuideLeavesATrainingToItsOwnMessages) {
    Level_Data& level = AddLevel(1);
    // Without a finish point the guide would turn to the monster. That it has no target while the
    // tutorial is under way is thus due to the tutorial alone.
    level.Objectives[0].FinishPoint = nullptr;
    SceneObject& root = *level.LevelObject.Get();
    SceneObject& monster = Scene().CreateObject("Monster", &root);
    monster.SetTag("Enemy");
    auto& tutorial = Scene().CreateObject("Tutorial", &root).AddComponent<GameTutorial>();
    tutorial.Instruction.push_back(&Scene().CreateObject("Step1", &root));
    Play(1);
    CloseBriefing();
    EXPECT_EQ(engine::ObjectiveMarker::Target(), nullptr);
    // Its last step done, what is left is a target.
    tutorial.x = 2;
    mEngine->Step(kFrame);
    EXPECT_EQ(engine::ObjectiveMarker::Target(), &monster);
}

TEST_F(GameController, TheGuidePointsNowhereOnceTheLevelIsLost) {
    AddLevel(1);
    Play(1);
    CloseBriefing();
    // Makes sure there was a target to lose. The objective and its finish point are still there
    // after the loss, so the end of the level is what clears it.
    EXPECT_NE(engine::ObjectiveMarker::Target(), nullptr);
    Orvan::GameManager::Instance().GameLoose(0);
    mEngine->Step(kFrame);
    EXPECT_EQ(engine::ObjectiveMarker::Target(), nullptr);
}

TEST_F(GameController, ItemsAreMovedToTheirSpawnPoints) {
    Level_Data& level = AddLevel(1);
    SceneObject& item = Scene().CreateObject("Crate");
    SceneObject& spot = Scene().CreateObject("CrateSpot");
    spot.SetPositionAndRotation(Vec3(4, 5, 6), engine::Euler(0, 90, 0));
    SceneObject& stray = Scene().CreateObject("Barrel");
    level.Items.push_back({&item, &spot});
    // Two faulty entries after a good one, each lacking the other half. With the object missing
    // there is no name to report, so only the second message can name its object.
    level.Items.push_back({nullptr, &spot});
    level.Items.push_back({&stray, nullptr});
    Play(1);
    EXPECT_EQ(item.Position(), Vec3(4, 5, 6));
    // The angle between the rotations is compared with a small tolerance, because their components
    // need not match to the last bit.
    EXPECT_LT(engine::Angle(item.Rotation(), spot.Rotation()), 0.01f);
    // A missing reference is a configuration error; the start carries on.
    EXPECT_EQ(Lines(LogLevel::Error),
              (std::vector<std::string>{
                  "An object to place at a spawn point has not been assigned in the inspector !",
                  "The spawn point for Barrel has not been assigned in the inspector !"}));
    EXPECT_EQ(stray.Position(), Vec3(0, 0, 0));
    // The first objective was still set up after the faulty items, so the errors did not cut the
    // start short.
    EXPECT_EQ(c->FinishCount, 1);
}

TEST_F(GameController, ObjectiveWithoutFinishPointStillCounts) {
    Level_Data& level = AddLevel(2);
    // There is nothing to show for the first objective, but it keeps its instruction and its place
    // in the count. Completing it must still bring up the finish point of the second.
    level.Objectives[0].FinishPoint = nullptr;
    Play(1);
    EXPECT_EQ(c->Game_Elements.InstructionText->text, "Objective 1");
    CloseBriefing();
    Orvan::GameManager::Instance().TaskComplete();
    EXPECT_EQ(c->Game_Elements.InstructionText->text, "Objective 2");
    EXPECT_TRUE(Obj("L1FP1").ActiveSelf());
}

TEST_F(GameController, LevelOutsideTheRecordsIsAnErrorAndNothingFreezes) {
    AddLevel(1);
    // Only level 1 is defined. No briefing can be shown for level 4, so time must not freeze
    // either: the player would have nothing to close.
    Play(4);
    EXPECT_EQ(Lines(LogLevel::Error),
              std::vector<std::string>{
                  "Level->4 has not been defined in the inspector ! Levels defined: 1"});
    EXPECT_TRUE(Orvan::GameManager::Instance().Initialized);
    mEngine->StepFrames(3, kFrame);
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    // The level's objects are left as they are; reports do not crash.
    EXPECT_NE(Scene().FindIncludingInactive("Level1"), nullptr);
    mLog.Clear();
    // No objectives were taken over from a record, so the count is 0 and the report ends in a
    // warning.
    Orvan::GameManager::Instance().TaskComplete();
    EXPECT_EQ(Lines(LogLevel::Warning),
              std::vector<std::string>{"No Objectives have been defined in the inspector !"});
}

TEST_F(GameController, TimedLevelWithoutTimeIsPlayedUntimed) {
    Level_Data& level = AddLevel(1);
    // Minutes and seconds stay at 0. A timer started like this would be at its end at once, so the
    // level is played without one, and three seconds later there is still no loss.
    level.isTimeBased = true;
    level.GiveReward = true;
    level.RewardLevels = {{0, 0, {{RewardTypes::Coins, 3}}}};
    Play(1);
    EXPECT_EQ(Lines(LogLevel::Error),
              std::vector<std::string>{
                  "Level->1 is time based but has no level time ! It is played without a timer."});
    EXPECT_FALSE(c->isTimerEnabled);
    EXPECT_FALSE(Obj("Timer").ActiveSelf());
    CloseBriefing();
    Step(3);
    EXPECT_EQ(Orvan::GameManager::Instance().GameStatus, "");
    mLog.Clear();
    Orvan::GameManager::Instance().TaskComplete();
    // With a level time of 0 there is nothing to take a share of, so it is given as 0 and not as
    // the full 100 that an untimed level with a time gets. The band from 0 to 0 matches only this
    // exact value.
    EXPECT_EQ(c->TimePerct, 0.0f);
    EXPECT_TRUE(mLog.Contains(LogLevel::Info, "Reward # 0-> 3 Coins"));
}

// A report that comes after the end (the flying truck's wreck counting a task after its loss,
// a truck dying behind the failed panel, a second task in the winning frame) plays no second
// end: one panel, one sound, one advertisement, and a lost level unlocks nothing.
struct LateReport {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    int objectives;
    std::string reports;  // 'T' a completed task, 'L' a loss, in this order
    int objectivesLeft;
    const char* panel;
    const char* otherPanel;
    const char* outcome;  // the analytics event of the end
    int savedLevel;
    // How often the reward line is expected: 1 when the level was won, 0 when the loss came first.
    int rewards;
};

// GoogleTest finds this by the argument's type and uses it in its output; otherwise it would print
// the raw bytes of the struct.
void PrintTo(const LateReport& report, std::ostream* out) {
    *out << report.name;
}

// WithParamInterface adds the parameter to the existing fixture, so these tests use the same scene
// and helpers as the plain ones.
class GameControllerLateReport : public GameController,
                                 public ::testing::WithParamInterface<LateReport> {};

TEST_P(GameControllerLateReport, PlaysNoSecondEnd) {
    const LateReport& k = GetParam();
    Level_Data& level = AddLevel(k.objectives);
    level.GiveReward = true;
    // The band covers the whole range, so whatever the share is, each evaluation of the rewards
    // leaves one line. Counting those lines shows how often a win was played out.
    level.RewardLevels = {{0, 100, {{RewardTypes::Coins, 10}}}};
    Play(1, 1);
    CloseBriefing();
    mLog.Clear();
    for (char r : k.reports) {
        if (r == 'T')
            Orvan::GameManager::Instance().TaskComplete();
        else
            Orvan::GameManager::Instance().GameLoose(0);
    }
    // The counter still follows the reports.
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, k.objectivesLeft);
    EXPECT_EQ(c->ObjectivesLeft, k.objectivesLeft);
    // Longer than both delays, so a second panel would have had time to appear, whichever end it
    // belonged to.
    Step(3);
    EXPECT_TRUE(Obj(k.panel).ActiveSelf());
    EXPECT_FALSE(Obj(k.otherPanel).ActiveSelf());
    EXPECT_EQ(SavedLevel(), k.savedLevel);
    EXPECT_EQ(AnalyticsHook::Instance().Events(),
              (std::vector<std::string>{"Level 1 Start", k.outcome}));
    EXPECT_EQ(engine::LocalAdvertising::Current()->Requests().size(), 1u);
    const std::vector<std::string> info = Lines(LogLevel::Info);
    EXPECT_EQ(std::count(info.begin(), info.end(), "Reward # 0-> 10 Coins"), k.rewards);
    // The check runs for each report, also the late one; what must not repeat is the end that
    // follows from it.
    EXPECT_EQ(std::count(info.begin(), info.end(), "OnLevelCheck"),
              static_cast<long>(k.reports.size()));
}

// The first report decides. With one objective, "TT" wins, and the second task leaves the count at
// 0 instead of -1. With "LT" the task still lowers the count, from 3 to 2 or from 1 to 0, but even
// 0 does not turn the loss into a win.
INSTANTIATE_TEST_SUITE_P(
    AfterTheEnd, GameControllerLateReport,
    ::testing::Values(LateReport{"SecondTaskInTheWinningFrame", 1, "TT", 0, "LevelComplete",
                                 "LevelFailed", "Level 1 win", 2, 1},
                      LateReport{"TaskAfterALossWithObjectivesOpen", 3, "LT", 2, "LevelFailed",
                                 "LevelComplete", "Level 1 failed", 1, 0},
                      LateReport{"WreckAfterTheLossClosesTheLastObjective", 1, "LT", 0,
                                 "LevelFailed", "LevelComplete", "Level 1 failed", 1, 0},
                      LateReport{"LossBehindTheWin", 1, "TL", 0, "LevelComplete", "LevelFailed",
                                 "Level 1 win", 2, 1}),
    [](const ::testing::TestParamInfo<LateReport>& info) { return info.param.name; });

TEST_F(GameController, HighestStorableLevelIsNotRaisedPastItsRange) {
    AddLevel(1);
    Play(1, 1);
    CloseBriefing();
    // A save that claims the largest level there is, and the level of that number being won.
    const int top = std::numeric_limits<std::int32_t>::max();
    // Changed only after Play, which writes its own save and needs a level that exists. Both
    // numbers must be equal, or the win would not count as one of the highest level, and adding 1
    // to this value would overflow.
    SaveData::Instance->Level = top;
    c->currentLevel = top;
    mLog.Clear();
    Orvan::GameManager::Instance().TaskComplete();
    EXPECT_EQ(Lines(LogLevel::Error),
              std::vector<std::string>{
                  "Level->2147483647 is the highest level that can be saved ! Nothing is saved."});
    EXPECT_EQ(SaveData::Instance->Level, top);
    // The file still holds the level that Play wrote, so the refusal came before any writing.
    EXPECT_EQ(SavedLevel(), 1);
}

TEST_F(GameController, LeavingTheLevelShowsTheLoadingScreenWhileAnotherSceneLoads) {
    AddLevel(1);
    AddLevel(1);
    c->NextScene = Scenes::GamePlay;
    // A value that names no scene, so that MainMenu has nothing it can load.
    c->PreviousScene = static_cast<Scenes>(99);
    Play(1);
    c->NextLevel();
    // The session's level moves on before the next scene is there, because that scene's controller
    // reads it during its own set-up.
    EXPECT_EQ(Orvan::GameManager::Instance().CurrentLevel, 2);
    EXPECT_TRUE(Obj("LoadingScreen").ActiveSelf());
    Obj("LoadingScreen").SetActive(false);
    // What cannot load takes the loading screen away again: a scene number that names no scene,
    // and a scene built in code, which is neither in the build list nor read from a file.
    c->MainMenu();
    EXPECT_FALSE(Obj("LoadingScreen").ActiveSelf());
    mLog.Clear();
    c->RetryLevel();
    EXPECT_FALSE(Obj("LoadingScreen").ActiveSelf());
    EXPECT_TRUE(mLog.Contains(
        LogLevel::Error, "The active scene is not in the build list and cannot be reloaded !"));
}

TEST_F(GameController, OrvanDemoForwardsToTheSessionState) {
    // Two objectives, so that the single task reported below leaves one open and the level is
    // still running for the calls that follow.
    AddLevel(2);
    SceneObject& demoObject = Scene().CreateObject("Demo");
    demoObject.AddComponent<OrvanDemo>();
    Play(1);
    CloseBriefing();
    // The methods are reached by name, as scene events would do it, so renaming one in OrvanDemo
    // breaks this test when it runs and not when it compiles.
    demoObject.SendMessage("TaskComplete");
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, 1);
    demoObject.SendMessage("PauseTimer");
    EXPECT_TRUE(c->TimerPaused);
    demoObject.SendMessage("ResumeTimer");
    EXPECT_FALSE(c->TimerPaused);
    // The message carries only the index. The previous character is expected to go inactive, so
    // the forwarding call has to ask for that itself.
    demoObject.SendMessage("SwitchPlayer", 1);
    EXPECT_FALSE(Player(0)->ActiveSelf());
    EXPECT_TRUE(Player(1)->ActiveSelf());
    demoObject.SendMessage("GameLoose", 0);
    EXPECT_EQ(Orvan::GameManager::Instance().GameStatus, "Loose");
}

}  // namespace
