// The shipped gameplay scene, loaded from its file and stepped frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "engine/cameras/FollowCamera.h"
#include "engine/cameras/VehicleCamera.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"
#include "engine/data/SceneManager.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/Widgets.h"
#include "game/framework/DeveloperPanel.h"
#include "game/framework/GameManager.h"
#include "game/framework/GameTutorial.h"
#include "game/framework/ObjectiveGuide.h"
#include "game/framework/Orvan_GameController.h"
#include "game/framework/Orvan_SaveLoad.h"
#include "game/framework/SaveData.h"
#include "tests/game/framework/TestSupport.h"

using engine::LogLevel;
using engine::SceneObject;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class GamePlayScene : public gametest::GameStateTest {
public:
    /// Starts the shipped scene, or the scene file `file` read as --scene-file reads it. A failed
    /// assertion only leaves the helper it is in, so a scene that did not start throws: the test
    /// then fails at once instead of going on with a null controller.
    void Start(int level, const std::string& file = {}) {
        c = nullptr;
        StartScene(level, file);
        if (HasFatalFailure() || !c) throw std::runtime_error("the gameplay scene did not start");
    }
    void StartScene(int level, const std::string& file) {
        mEngine = std::make_unique<engine::Engine>();
        Orvan::GameManager::Instance().CurrentLevel = level;
        DeveloperPanel::SetEnabled(mDeveloper);
        if (mBeforeStart) mBeforeStart();
        auto scene = engine::SceneManager::ReadSceneFile(
            file.empty() ? engine::SceneManager::ScenePath("GamePlay") : file);
        ASSERT_TRUE(scene.Ok()) << scene.Error();
        if (file.empty())
            scene.Value()->SetBuildIndex(engine::SceneManager::BuildIndexOf("GamePlay"));
        mEngine->SetActiveScene(std::move(scene.Value()));
        mEngine->Step(kFrame);
        FindController();
    }
    void FindController() {
        SceneObject* object = mEngine->ActiveScene().FindWithTag("GameController");
        ASSERT_NE(object, nullptr);
        c = object->GetComponent<Orvan_GameController>();
        ASSERT_NE(c, nullptr);
    }
    /// A content directory whose build list holds the gameplay scene alone, as before the menu
    /// scenes exist.
    void UseContentWithoutMenus() {
        mShippedContent = engine::Content::Directory();
        const std::filesystem::path content = mDir / "content";
        std::filesystem::create_directories(content / "scenes");
        std::filesystem::copy_file(engine::SceneManager::ScenePath("GamePlay"),
                                   content / "scenes" / "GamePlay.json");
        // The scene places prefabs and reads its levels; they name animation controllers and
        // layers.
        for (const char* folder : {"prefabs", "animation", "levels"})
            std::filesystem::copy(std::filesystem::path(mShippedContent) / folder, content / folder,
                                  std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(std::filesystem::path(mShippedContent) / "layers.json",
                                   content / "layers.json");
        std::ofstream(content / "build.json") << R"({"scenes": ["GamePlay"]})";
        engine::Content::SetDirectory(content.string());
    }
    /// The shipped scene copied to a file of the data directory under another scene name.
    std::string OwnSceneFile() {
        auto text = engine::ReadTextFile(engine::SceneManager::ScenePath("GamePlay"));
        EXPECT_TRUE(text.Ok());
        std::string own = text.Value();
        const std::string name = "\"name\": \"GamePlay\"";
        own.replace(own.find(name), name.size(), "\"name\": \"MyLevel\"");
        const std::string path = (mDir / "MyLevel.json").string();
        EXPECT_TRUE(engine::WriteFileAtomic(path, own).Ok());
        return path;
    }
    /// The shipped scene with the controller's fields at these JSON pointers emptied, as a file.
    std::string SceneWithout(const std::vector<std::string>& pointers) {
        auto text = engine::ReadTextFile(engine::SceneManager::ScenePath("GamePlay"));
        EXPECT_TRUE(text.Ok());
        engine::Json doc = engine::Json::parse(text.Value());
        engine::Json& fields = doc["objects"][0]["components"][0]["fields"];
        // The levels add their records from their own files; to empty a record's field, one of
        // the scene's own stands in front of them.
        for (const std::string& pointer : pointers)
            if (pointer.rfind("/Levels/", 0) == 0)
                fields["Levels"] = engine::Json::parse(
                    R"([{"PrimaryPlayer": {"SpawnPoint": {"path": "Level1Spawn"}}}])");
        for (const std::string& pointer : pointers)
            fields[engine::Json::json_pointer(pointer)] = nullptr;
        const std::string path = (mDir / "Emptied.json").string();
        EXPECT_TRUE(engine::WriteFileAtomic(path, doc.dump(2)).Ok());
        return path;
    }
    void TearDown() override {
        mEngine.reset();
        if (!mShippedContent.empty()) engine::Content::SetDirectory(mShippedContent);
        GameStateTest::TearDown();
    }
    SceneObject* FindAny(const char* name) {
        return mEngine->ActiveScene().FindIncludingInactive(name);
    }
    SceneObject* Find(const char* path) { return mEngine->ActiveScene().Find(path); }
    bool Press(const char* path) { return engine::PressButtonAt(path); }

    std::unique_ptr<engine::Engine> mEngine;
    bool mDeveloper = true;  // most tests drive the level with the automation buttons
    std::function<void()> mBeforeStart;  // what the run did before the scene was read
    Orvan_GameController* c = nullptr;
    std::string mShippedContent;
};

TEST_F(GamePlayScene, HoldsTheFourKindsOfLevel) {
    Start(1);
    ASSERT_EQ(c->Levels.size(), 15u);
    EXPECT_EQ(c->Players.size(), 3u);
    EXPECT_EQ(c->PlayableLevels, 15);
    // Every level runs against a clock, so each can be lost; the first gives plenty.
    const Level_Data& first = c->Levels[0];
    EXPECT_TRUE(first.isTimeBased);
    EXPECT_EQ(first.Minutes * 60 + first.Seconds, 120);
    EXPECT_EQ(first.Objectives.size(), 3u);
    const Level_Data& timed = c->Levels[1];
    EXPECT_TRUE(timed.isTimeBased);
    EXPECT_EQ(timed.Minutes * 60 + timed.Seconds, 60);
    ASSERT_EQ(timed.RewardLevels.size(), 2u);
    EXPECT_EQ(timed.RewardLevels[0].MaxTime, timed.RewardLevels[1].MinTime);
    const Level_Data& crew = c->Levels[2];
    EXPECT_TRUE(crew.EnableSecondarySpawns);
    EXPECT_FALSE(crew.SecondaryPlayers.empty());
    EXPECT_FALSE(crew.Items.empty());
    const Level_Data& last = c->Levels[3];
    EXPECT_FALSE(last.Objectives[0].FinishPoint);
    EXPECT_TRUE(c->Levels[5].StartWithVehicleFly);  // the flying level
    // A clean start: no configuration errors or warnings.
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
    EXPECT_TRUE(mLog.Texts(LogLevel::Warning).empty());
}

TEST_F(GamePlayScene, BriefingCloseControlUnfreezesAndHidesIt) {
    Start(1);
    SceneObject* briefing = Find("GameCanvas/Description");
    ASSERT_NE(briefing, nullptr);
    EXPECT_EQ(engine::Time::Scale(), 0.0f);
    mEngine->StepFrames(3, kFrame);
    EXPECT_EQ(engine::Time::Scale(), 0.0f);
    ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
    EXPECT_TRUE(c->objectiveClosed);
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    EXPECT_FALSE(briefing->ActiveSelf());
    mEngine->StepFrames(3, kFrame);
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
}

// The automation buttons would let a player win without playing: they show only while the
// developer tools are on, and follow the switch while the level runs.
TEST_F(GamePlayScene, AutomationButtonsShowOnlyWithTheDeveloperTools) {
    mDeveloper = false;
    Start(1);
    ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
    SceneObject* demo = FindAny("Demo");
    ASSERT_NE(demo, nullptr);
    EXPECT_FALSE(demo->ActiveInHierarchy());
    EXPECT_FALSE(Press("GameCanvas/Demo/TaskComplete"));
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, 3);
    DeveloperPanel::SetEnabled(true);
    mEngine->Step(kFrame);
    EXPECT_TRUE(demo->ActiveInHierarchy());
    EXPECT_TRUE(Press("GameCanvas/Demo/TaskComplete"));
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, 2);
    DeveloperPanel::SetEnabled(false);
    mEngine->Step(kFrame);
    EXPECT_FALSE(demo->ActiveInHierarchy());
}

TEST_F(GamePlayScene, DemoButtonsWinTheUntimedLevel) {
    Start(1);
    ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Press("GameCanvas/Demo/TaskComplete"));
    EXPECT_TRUE(mLog.Contains(LogLevel::Info, "Reward # 0-> 50 Coins"));
    mEngine->StepSeconds(3, kFrame);
    SceneObject* complete = mEngine->ActiveScene().FindIncludingInactive("LevelComplete");
    ASSERT_NE(complete, nullptr);
    EXPECT_TRUE(complete->ActiveSelf());
    EXPECT_EQ(SaveData::Instance->Level, 2);
    // Next level: the session moves on and the gameplay scene is asked for again.
    ASSERT_TRUE(Press("GameCanvas/LevelComplete/NextButton"));
    EXPECT_EQ(Orvan::GameManager::Instance().CurrentLevel, 2);
    EXPECT_TRUE(mEngine->ActiveScene().FindIncludingInactive("LoadingScreen")->ActiveSelf());
    EXPECT_TRUE(mEngine->SceneSwitchPending());
}

// The end panels say what happened: a win its time left, the reward bands reached (reported,
// never paid: the saved coins stay) and the level it unlocked; a loss why.
TEST_F(GamePlayScene, EndPanelsSayWhatHappened) {
    struct Win {
        int level, saved;
        const char* details;  // "{time}" stands for the time left as the timer shows it
    };
    const Win wins[] = {
        {1, 1, "Time left: {time}\nReward reached: 50 Coins\nLevel 2 unlocked"},
        {1, 5, "Time left: {time}\nReward reached: 50 Coins"},  // replayed: nothing new unlocked
        {2, 2, "Time left: {time}\nReward reached: 100 Coins, 1 Other\nLevel 3 unlocked"},
    };
    for (const Win& w : wins) {
        SCOPED_TRACE(std::to_string(w.level) + " from " + std::to_string(w.saved));
        mBeforeStart = [&w] {
            SaveData::Instance = std::make_unique<SaveData>(w.saved, 30);
            Orvan_SaveLoad::SaveProgress();
        };
        Start(w.level);
        ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
        mEngine->StepSeconds(2, kFrame);
        while (Orvan::GameManager::Instance().Objectives > 0)
            ASSERT_TRUE(Press("GameCanvas/Demo/TaskComplete"));
        const std::int32_t left = static_cast<std::int32_t>(c->LevelTime);
        mEngine->StepSeconds(3, kFrame);
        ASSERT_NE(Find("GameCanvas/LevelComplete"), nullptr);
        EXPECT_EQ(Find("GameCanvas/LevelComplete/Title")->GetComponent<engine::Text>()->text,
                  "Level complete");
        std::string details = w.details;
        if (const auto at = details.find("{time}"); at != std::string::npos) {
            char time[32];
            std::snprintf(time, sizeof time, "%02d:%02d", left / 60, left % 60);
            details.replace(at, 6, time);
        }
        EXPECT_EQ(Find("GameCanvas/LevelComplete/Details")->GetComponent<engine::Text>()->text,
                  details);
        EXPECT_EQ(SaveData::Instance->Coins, 30);
        mEngine.reset();
    }

    mBeforeStart = {};
    Start(2);
    ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
    c->LevelTime = 1;
    c->GameTimer();
    mEngine->StepSeconds(3, kFrame);
    ASSERT_NE(Find("GameCanvas/LevelFailed"), nullptr);
    EXPECT_EQ(Find("GameCanvas/LevelFailed/Title")->GetComponent<engine::Text>()->text,
              "Level failed");
    EXPECT_EQ(Find("GameCanvas/LevelFailed/Details")->GetComponent<engine::Text>()->text,
              "Time ran out.");
}

// A flying truck shot down ends the level, and its panel says so, not that health ran out.
TEST_F(GamePlayScene, TheFailedPanelSaysTheFlyingTruckWasLost) {
    Start(6);
    ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
    mEngine->StepSeconds(2, kFrame);
    SceneObject* flyer = Find("Players/Character0/FlyingTruck0");
    ASSERT_NE(flyer, nullptr);
    mEngine->ActiveScene().Destroy(*flyer);
    mEngine->StepSeconds(3, kFrame);
    ASSERT_NE(Find("GameCanvas/LevelFailed"), nullptr);
    EXPECT_EQ(Find("GameCanvas/LevelFailed/Details")->GetComponent<engine::Text>()->text,
              "The flying truck was destroyed.");
}

// The exit dialog holds game time and sound while it asks; No lets them go on.
TEST_F(GamePlayScene, TheExitDialogHoldsTheGameWhileItAsks) {
    Start(2);
    ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
    mEngine->StepSeconds(1, kFrame);
    const float left = c->LevelTime;
    ASSERT_TRUE(Press("GameCanvas/HUD/ExitButton"));
    EXPECT_EQ(Find("GameCanvas/GameExit/Question")->GetComponent<engine::Text>()->text,
              "Leave the level?\nWhat you did in it is lost.");
    mEngine->StepSeconds(3, kFrame);
    EXPECT_EQ(engine::Time::Scale(), 0.0f);
    EXPECT_EQ(c->LevelTime, left) << "the timer stood still";
    ASSERT_TRUE(Press("GameCanvas/GameExit/NoButton"));
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    EXPECT_EQ(Find("GameCanvas/GameExit"), nullptr);
    mEngine->StepSeconds(3, kFrame);
    EXPECT_LT(c->LevelTime, left);
}

// Until the menu scenes exist, every way to the main menu ends in a scene that is not in the
// build list: the loading panel goes away again and the panel the player was on stays usable.
TEST_F(GamePlayScene, SceneOutsideTheBuildListLeavesPlayUsable) {
    UseContentWithoutMenus();
    const struct {
        const char* what;
        int level;
        std::function<void(GamePlayScene&)> reach;
        const char* press;
        const char* then;
    } cases[] = {
        {"pause menu", 1,
         [](GamePlayScene& t) { ASSERT_TRUE(t.Press("GameCanvas/HUD/PauseButton")); },
         "GameCanvas/PauseMenu/MenuButton", "GameCanvas/PauseMenu/ResumeButton"},
        {"exit confirmation", 1,
         [](GamePlayScene& t) { ASSERT_TRUE(t.Press("GameCanvas/HUD/ExitButton")); },
         "GameCanvas/GameExit/YesButton", "GameCanvas/GameExit/NoButton"},
        {"level failed", 2,
         [](GamePlayScene& t) {
             ASSERT_TRUE(t.Press("GameCanvas/Demo/GameLoose"));
             t.mEngine->StepSeconds(3, kFrame);
         },
         "GameCanvas/LevelFailed/MenuButton", "GameCanvas/LevelFailed/RetryButton"},
        {"level complete", 1,
         [](GamePlayScene& t) {
             for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.Press("GameCanvas/Demo/TaskComplete"));
             t.mEngine->StepSeconds(3, kFrame);
         },
         "GameCanvas/LevelComplete/MenuButton", "GameCanvas/LevelComplete/NextButton"},
        {"game complete", 15,
         [](GamePlayScene& t) {
             for (int i = 0; i < 5; ++i) ASSERT_TRUE(t.Press("GameCanvas/Demo/TaskComplete"));
             t.mEngine->StepSeconds(3, kFrame);
         },
         "GameCanvas/FinalComplete/MenuButton", "GameCanvas/FinalComplete/RetryButton"},
        {"next level into a missing scene", 1,
         [](GamePlayScene& t) {
             t.c->NextScene = Scenes::LevelSelection;
             for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.Press("GameCanvas/Demo/TaskComplete"));
             t.mEngine->StepSeconds(3, kFrame);
         },
         "GameCanvas/LevelComplete/NextButton", "GameCanvas/LevelComplete/RetryButton"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Start(k.level);
        ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
        k.reach(*this);
        mLog.Clear();
        ASSERT_TRUE(Press(k.press));
        EXPECT_EQ(mLog.Texts(LogLevel::Error).size(), 1u);
        EXPECT_NE(mLog.Texts(LogLevel::Error).at(0).find("is not in the build list"),
                  std::string::npos);
        EXPECT_FALSE(mEngine->SceneSwitchPending());
        EXPECT_FALSE(FindAny("LoadingScreen")->ActiveSelf());
        EXPECT_EQ(Orvan::GameManager::Instance().CurrentLevel, k.level) << "no level is skipped";
        mEngine->StepFrames(2, kFrame);
        EXPECT_FALSE(FindAny("LoadingScreen")->ActiveSelf());
        EXPECT_TRUE(Press(k.then));
        mEngine.reset();
    }
}

// A level designer's own scene file: retry and next level read that file again.
TEST_F(GamePlayScene, RetryAndNextLevelReloadASceneReadFromAFile) {
    const std::string file = OwnSceneFile();
    Start(1, file);
    EXPECT_EQ(engine::SceneManager::ActiveBuildIndex(), -1);
    ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Press("GameCanvas/Demo/TaskComplete"));
    mEngine->StepSeconds(3, kFrame);
    ASSERT_TRUE(Press("GameCanvas/LevelComplete/NextButton"));
    ASSERT_TRUE(mEngine->SceneSwitchPending());
    mEngine->StepFrames(2, kFrame);  // the switch, then the new scene's first frame
    EXPECT_EQ(mEngine->ActiveScene().Name(), "MyLevel");
    EXPECT_EQ(mEngine->ActiveScene().Path(), file);
    FindController();
    EXPECT_EQ(c->currentLevel, 2);

    ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
    ASSERT_TRUE(Press("GameCanvas/Demo/GameLoose"));
    mEngine->StepSeconds(3, kFrame);
    mLog.Clear();
    ASSERT_TRUE(Press("GameCanvas/LevelFailed/RetryButton"));
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
    ASSERT_TRUE(mEngine->SceneSwitchPending());
    mEngine->StepFrames(2, kFrame);  // the switch, then the new scene's first frame
    EXPECT_EQ(mEngine->ActiveScene().Name(), "MyLevel");
    FindController();
    EXPECT_EQ(c->currentLevel, 2);
}

TEST_F(GamePlayScene, PauseAndResumeControls) {
    Start(4);
    ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
    ASSERT_TRUE(Press("GameCanvas/HUD/PauseButton"));
    EXPECT_EQ(engine::Time::Scale(), 0.0f);
    ASSERT_NE(Find("GameCanvas/PauseMenu"), nullptr);
    ASSERT_TRUE(Press("GameCanvas/PauseMenu/ResumeButton"));
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    EXPECT_EQ(Find("GameCanvas/PauseMenu"), nullptr);
}

// The HUD stays on screen and usable whichever panel group the form shows, also after a pause
// and resume has switched to the car's controls.
TEST_F(GamePlayScene, HudShownInEveryForm) {
    struct Case {
        int level;
        bool robot;
    };
    for (const Case& k : {Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(k.level);
        Start(k.level);
        ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(Press("GameCanvas/HUD/PauseButton"));
            ASSERT_TRUE(Press("GameCanvas/PauseMenu/ResumeButton"));
            mEngine->StepFrames(2, kFrame);
        }
        EXPECT_EQ(c->Tarvo_Canvas->alpha, k.robot ? 0.0f : 1.0f);
        std::vector<const char*> shown = {"GameCanvas/HUD/PauseButton", "GameCanvas/HUD/ExitButton",
                                          "GameCanvas/HUD/Instruction",
                                          "GameCanvas/HUD/ObjectiveCounter"};
        if (k.level == 2) shown.push_back("GameCanvas/HUD/Timer/TimerText");
        for (const char* path : shown) {
            SceneObject* object = Find(path);
            ASSERT_NE(object, nullptr) << path;
            EXPECT_EQ(engine::PanelGroup::EffectiveAlpha(*object), 1.0f) << path;
        }
        EXPECT_TRUE(Press("GameCanvas/HUD/ExitButton"));
        EXPECT_TRUE(Press("GameCanvas/GameExit/NoButton"));
        EXPECT_TRUE(Press("GameCanvas/HUD/PauseButton"));
        EXPECT_EQ(engine::Time::Scale(), 0.0f);
        mEngine.reset();
    }
}

// Which control sets a finger can reach now: "robot", "truck", "flying", joined by "+".
std::string ControlsShown(engine::Scene& scene) {
    std::string shown;
    const auto add = [&](const char* path, const char* name) {
        const SceneObject* o = engine::FindAtPath(scene, path);
        if (!o || !o->ActiveInHierarchy() || engine::PanelGroup::EffectiveAlpha(*o) <= 0 ||
            !engine::PanelGroup::EffectiveBlocksRaycasts(*o))
            return;
        shown += (shown.empty() ? "" : "+") + std::string(name);
    };
    add("GameCanvas/Orvan", "robot");
    add("GameCanvas/Tarvo", "truck");
    add("GameCanvas/FlightControls", "flying");
    return shown;
}

// The controls on screen are the body's at every moment: at the start of each kind of level,
// through a change of form (none while it plays) and after the level has ended.
TEST_F(GamePlayScene, TheControlsOnScreenFollowTheBody) {
    const std::pair<int, const char*> starts[] = {{2, "robot"}, {3, "truck"}, {6, "flying"}};
    for (const auto& [level, form] : starts) {
        SCOPED_TRACE(level);
        Start(level);
        ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
        mEngine->StepSeconds(3, kFrame);
        EXPECT_EQ(ControlsShown(mEngine->ActiveScene()), form);
        mEngine.reset();
    }

    Start(4);  // a robot level where both changes are open
    ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
    mEngine->StepFrames(2, kFrame);
    ASSERT_TRUE(Press("GameCanvas/Orvan/ToMonsterTruckButton"));
    mEngine->StepSeconds(1, kFrame);
    EXPECT_EQ(ControlsShown(mEngine->ActiveScene()), "") << "during the change";
    mEngine->StepSeconds(2, kFrame);
    EXPECT_EQ(ControlsShown(mEngine->ActiveScene()), "truck");
    ASSERT_TRUE(Press("GameCanvas/Tarvo/ToRobotButton"));
    mEngine->StepSeconds(1, kFrame);
    EXPECT_EQ(ControlsShown(mEngine->ActiveScene()), "");
    mEngine->StepSeconds(2, kFrame);
    EXPECT_EQ(ControlsShown(mEngine->ActiveScene()), "robot");
    ASSERT_TRUE(Press("GameCanvas/Demo/GameLoose"));
    mEngine->StepSeconds(3, kFrame);
    EXPECT_EQ(ControlsShown(mEngine->ActiveScene()), "") << "after the level ended";
}

// The look pad covers the right half of the screen: it takes the touches there but draws
// nothing, so the screen is not lightened where the player looks around.
TEST_F(GamePlayScene, TheLookPadTakesTouchesAndIsNotSeen) {
    Start(2);
    ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
    mEngine->StepFrames(2, kFrame);
    const engine::Vec2 point{engine::kReferenceScreen.x * 0.7f, engine::kReferenceScreen.y * 0.5f};
    const SceneObject* hit =
        engine::UiInput::HitAt(mEngine->ActiveScene(), point, engine::kReferenceScreen);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->Name(), "LookPad");
    std::vector<engine::UiPlacement> drawn;
    engine::UiInput::Layout(mEngine->ActiveScene(), engine::kReferenceScreen, drawn);
    int pads = 0;
    for (const engine::UiPlacement& p : drawn) {
        if (p.object->Name() != "LookPad") continue;
        ++pads;
        EXPECT_EQ(p.alpha * p.object->GetComponent<engine::Image>()->color.a, 0.0f)
            << p.object->Path();
    }
    EXPECT_EQ(pads, 3) << "one for each character";
}

// Every reference the controller relies on, left empty: one error line each at load, naming the
// file, the object, the component and the field; the scene still loads.
TEST_F(GamePlayScene, EmptyReferencesAreReportedAtLoad) {
    const struct {
        const char* pointer;
        const char* field;
    } fields[] = {
        {"/descriptionPanel", "descriptionPanel"},
        {"/Game_Elements/Timer", "Game_Elements.Timer"},
        {"/Game_Elements/Timer_txt", "Game_Elements.Timer_txt"},
        {"/Game_Elements/InstructionText", "Game_Elements.InstructionText"},
        {"/Game_Elements/LevelComplete", "Game_Elements.LevelComplete"},
        {"/Game_Elements/LevelFailed", "Game_Elements.LevelFailed"},
        {"/Game_Elements/LoadingScreen", "Game_Elements.LoadingScreen"},
        {"/Game_Elements/PauseMenu", "Game_Elements.PauseMenu"},
        {"/SFX_Elements/CountDown", "SFX_Elements.CountDown"},
        {"/SFX_Elements/BGMusicLoops/0", "SFX_Elements.BGMusicLoops[0]"},
        {"/Orvan_Canvas", "Orvan_Canvas"},
        {"/Tarvo_Canvas", "Tarvo_Canvas"},
        {"/GenralCanvas", "GenralCanvas"},
        {"/ObjectiveLeftText", "ObjectiveLeftText"},
        {"/Levels/0/LevelObject", "Levels[0].LevelObject"},
        {"/Players/1/PlayerObject", "Players[1].PlayerObject"},
        {"/transformManager", "transformManager"},
    };
    std::vector<std::string> pointers, expected;
    for (const auto& f : fields) pointers.push_back(f.pointer);
    const std::string file = SceneWithout(pointers);
    for (const auto& f : fields)
        expected.push_back(
            file + ": object 1 \"GameController\", component \"Orvan_GameController\", field \"" +
            f.field + "\": required reference is empty");
    auto scene = engine::SceneManager::ReadSceneFile(file);
    ASSERT_TRUE(scene.Ok()) << scene.Error();
    std::vector<std::string> errors = mLog.Texts(LogLevel::Error);
    std::sort(errors.begin(), errors.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(errors, expected);
}

// Without a briefing panel nothing could close the briefing: the level starts unfrozen, with the
// load's error line, and plays to its end.
TEST_F(GamePlayScene, NoBriefingPanelStartsUnfrozen) {
    mBeforeStart = [] { engine::Time::SetScale(0); };  // as the end of the last level left it
    Start(1, SceneWithout({"/descriptionPanel"}));
    EXPECT_EQ(mLog.Texts(LogLevel::Error).size(), 1u);
    mEngine->StepFrames(3, kFrame);
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    EXPECT_FALSE(mLog.Contains(LogLevel::Info, "Time is ZERO"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Press("GameCanvas/Demo/TaskComplete"));
    mEngine->StepSeconds(3, kFrame);
    EXPECT_TRUE(FindAny("LevelComplete")->ActiveSelf());
}

}  // namespace

namespace {

// Degrees between two directions seen from above; 180 when either has no horizontal part.
float HorizontalAngle(engine::Vec3 a, engine::Vec3 b) {
    a.y = 0;
    b.y = 0;
    if (glm::length(a) < 1e-4f || glm::length(b) < 1e-4f) return 180.0f;
    const float c = glm::dot(glm::normalize(a), glm::normalize(b));
    return glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f)));
}

void CollectTutorials(SceneObject& object, std::vector<GameTutorial*>& out) {
    if (auto* tutorial = object.GetComponent<GameTutorial>()) out.push_back(tutorial);
    for (SceneObject* child : object.Children()) CollectTutorials(*child, out);
}

}  // namespace

// A phone player's first look shows the way: the view the level opens on, under the briefing
// and once it is closed, faces what the guide points at first. A training level's steps come
// before its first target, so there the target is the one the guide shows after them.
class LevelOpening : public GamePlayScene, public ::testing::WithParamInterface<int> {
public:
    /// The body the view films: a vehicle camera's own target, else the follow camera's.
    static SceneObject* Filmed(const engine::Camera& camera) {
        if (const auto* vehicle = camera.Object().GetComponent<engine::VehicleCamera>())
            return vehicle->target.Get();
        return engine::FollowCamera::Target().Get();
    }
    /// What the guide points at from `body`, asked with the level's training set aside.
    SceneObject* FirstTarget(const SceneObject& body) {
        std::vector<GameTutorial*> tutorials;
        if (SceneObject* root = c->CurrentLevelData()->LevelObject.Get())
            CollectTutorials(*root, tutorials);
        std::vector<bool> enabled;
        for (GameTutorial* t : tutorials) {
            enabled.push_back(t->IsEnabled());
            t->SetEnabled(false);
        }
        SceneObject* target = ObjectiveGuideTarget(*c, body.Position());
        for (std::size_t i = 0; i < tutorials.size(); ++i) tutorials[i]->SetEnabled(enabled[i]);
        return target;
    }
    void ExpectViewFacesTheFirstTarget(const char* when) {
        SCOPED_TRACE(when);
        const engine::Camera* camera = engine::Camera::Current();
        ASSERT_NE(camera, nullptr);
        const SceneObject* body = Filmed(*camera);
        ASSERT_NE(body, nullptr) << camera->Object().Name() << " films nothing";
        const SceneObject* target = FirstTarget(*body);
        ASSERT_NE(target, nullptr);
        const SceneObject& view = camera->Object();
        const float off = HorizontalAngle(view.Forward(), target->Position() - view.Position());
        const engine::Vec3 way = target->Position() - body->Position();
        EXPECT_LT(off, 20.0f) << view.Name() << " faces " << off << " degrees away from "
                              << target->Name() << "; the way there from " << body->Name()
                              << " is at yaw " << glm::degrees(std::atan2(way.x, way.z));
    }
};

TEST_P(LevelOpening, FacesTheFirstObjective) {
    Start(GetParam());
    mEngine->Step(kFrame);
    ExpectViewFacesTheFirstTarget("under the briefing");
    ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
    for (int frame = 0; frame < 30; ++frame) mEngine->Step(kFrame);
    ExpectViewFacesTheFirstTarget("half a second into play");
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, LevelOpening, ::testing::Range(1, 16),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });
