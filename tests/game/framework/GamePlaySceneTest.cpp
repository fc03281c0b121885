// The shipped gameplay scene, loaded from its file and stepped frame by frame.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Content.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/Widgets.h"
#include "game/framework/GameManager.h"
#include "game/framework/Orvan_GameController.h"
#include "game/framework/SaveData.h"
#include "tests/game/framework/TestSupport.h"

using engine::LogLevel;
using engine::SceneObject;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class GamePlayScene : public gametest::GameStateTest {
protected:
    // A failed assertion only leaves this helper, so a scene that did not load throws: the test
    // then fails at once instead of going on with a null controller.
    void Start(int level) {
        StartScene(level);
        if (HasFatalFailure() || !c) throw std::runtime_error("the gameplay scene did not start");
    }
    void StartScene(int level) {
        Orvan::GameManager::Instance().CurrentLevel = level;
        mEngine = std::make_unique<engine::Engine>();
        auto scene =
            engine::SceneManager::ReadSceneFile(engine::SceneManager::ScenePath("GamePlay"));
        ASSERT_TRUE(scene.Ok()) << scene.Error();
        scene.Value()->SetBuildIndex(engine::SceneManager::BuildIndexOf("GamePlay"));
        mEngine->SetActiveScene(std::move(scene.Value()));
        mEngine->Step(kFrame);
        SceneObject* object = mEngine->ActiveScene().FindWithTag("GameController");
        ASSERT_NE(object, nullptr);
        c = object->GetComponent<Orvan_GameController>();
        ASSERT_NE(c, nullptr);
    }
    void TearDown() override {
        mEngine.reset();
        engine::Time::SetScale(1);
        GameStateTest::TearDown();
    }
    SceneObject* Find(const char* path) { return mEngine->ActiveScene().Find(path); }
    bool Press(const char* path) { return engine::PressButtonAt(path); }

    std::unique_ptr<engine::Engine> mEngine;
    Orvan_GameController* c = nullptr;
};

TEST_F(GamePlayScene, HoldsTheFourKindsOfLevel) {
    Start(1);
    ASSERT_EQ(c->Levels.size(), 4u);
    EXPECT_EQ(c->Players.size(), 3u);
    EXPECT_EQ(c->PlayableLevels, 4);
    const Level_Data& untimed = c->Levels[0];
    EXPECT_FALSE(untimed.isTimeBased);
    EXPECT_EQ(untimed.Objectives.size(), 3u);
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

TEST_F(GamePlayScene, FailedPanelOffersRetryAndMainMenu) {
    Start(2);
    ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
    ASSERT_TRUE(Press("GameCanvas/Demo/GameLoose"));
    EXPECT_EQ(Orvan::GameManager::Instance().GameStatus, "Loose");
    mEngine->StepSeconds(3, kFrame);
    ASSERT_TRUE(Find("GameCanvas/LevelFailed"));
    mLog.Clear();
    // No main menu scene exists yet: the load is an error line and play goes on.
    ASSERT_TRUE(Press("GameCanvas/LevelFailed/MenuButton"));
    EXPECT_TRUE(mLog.Contains(LogLevel::Error, "scene \"MainMenu\" is not in the build list"));
    EXPECT_FALSE(mEngine->SceneSwitchPending());
    ASSERT_TRUE(Press("GameCanvas/LevelFailed/RetryButton"));
    EXPECT_TRUE(mEngine->SceneSwitchPending());
}

TEST_F(GamePlayScene, PauseAndResumeControls) {
    Start(4);
    ASSERT_TRUE(Press("GameCanvas/Description/CloseButton"));
    ASSERT_TRUE(Press("GameCanvas/Orvan/HUD/PauseButton"));
    EXPECT_EQ(engine::Time::Scale(), 0.0f);
    ASSERT_NE(Find("GameCanvas/PauseMenu"), nullptr);
    ASSERT_TRUE(Press("GameCanvas/PauseMenu/ResumeButton"));
    EXPECT_EQ(engine::Time::Scale(), 1.0f);
    EXPECT_EQ(Find("GameCanvas/PauseMenu"), nullptr);
}

}  // namespace
