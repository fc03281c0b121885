/*
 * Exercises the Orvan::GameManager singleton, the scene and reward enums, the JSON reading of
 * Level_Data and the registration of the controller types, without the shipped gameplay scene.
 * Tests that report a task or a loss first build a bare engine::Engine with no controller in its
 * scene, then read the outcome from the singleton, the scene object or the fixture's mLog. The
 * manager is one shared instance, so a write such as CurrentLevel = 4 outlasts the statement that
 * made it, and the checks for an empty start hold only if earlier state was cleared.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Registry.h"
#include "game/framework/GameManager.h"
#include "game/framework/LevelRecords.h"
#include "game/framework/Scenes.h"
#include "tests/game/framework/TestSupport.h"

using engine::LogLevel;

namespace {

// Adds nothing of its own: it gives these tests their own suite name, while mLog and the set-up
// come from GameStateTest.
class SessionState : public gametest::GameStateTest {};

TEST_F(SessionState, StartsEmptyAndIsOneInstance) {
    Orvan::GameManager& gm = Orvan::GameManager::Instance();
    EXPECT_EQ(&gm, &Orvan::GameManager::Instance());
    EXPECT_FALSE(gm.Initialized);
    EXPECT_EQ(gm.CurrentLevel, 0);
    EXPECT_EQ(gm.CurrentPlayer, 0);
    EXPECT_EQ(gm.GameStatus, "");
    EXPECT_EQ(gm.Objectives, 0);
    EXPECT_EQ(gm.SessionStatus, 0);
    EXPECT_FALSE(gm.SessionAd);
    // Written through the first reference and read back through a fresh Instance() call, which
    // shows shared state as well as an equal address.
    gm.CurrentLevel = 4;
    EXPECT_EQ(Orvan::GameManager::Instance().CurrentLevel, 4);
    EXPECT_FALSE(SaveData::Instance);
}

TEST_F(SessionState, OutsideAGameplaySceneTheReportsAreErrorsNotCrashes) {
    engine::Engine engine;
    Orvan::GameManager& gm = Orvan::GameManager::Instance();
    gm.TaskComplete();
    // The count was already 0, so a completed task must leave it there and not take it to -1.
    EXPECT_EQ(gm.Objectives, 0);
    EXPECT_EQ(mLog.Texts(LogLevel::Info), std::vector<std::string>{"Task Completed"});
    EXPECT_TRUE(mLog.Contains(LogLevel::Error,
                              "No gameplay controller found on an object tagged GameController !"));
    // Drops the lines logged by TaskComplete, so the exact counts below cover the two GameLoose
    // calls alone.
    mLog.Clear();
    gm.GameLoose(0);
    gm.GameLoose(0);
    EXPECT_EQ(gm.GameStatus, "Loose");
    EXPECT_EQ(mLog.Texts(LogLevel::Warning),
              std::vector<std::string>{"Game loose being called multiple times !"});
    // One error for two calls: the repeated loss adds its warning but no second error line.
    EXPECT_EQ(mLog.Texts(LogLevel::Error).size(), 1u);
}

TEST_F(SessionState, GameLooseDeactivatesTheFlyingControls) {
    engine::Engine engine;
    engine::SceneObject& flying = engine.ActiveScene().CreateObject("Fly");
    // The object's name is "Fly", so the lookup has to go by this tag. The scene has no controller
    // either, and the deactivation must still happen.
    flying.SetTag("FlyingControl");
    Orvan::GameManager::Instance().GameLoose(0);
    EXPECT_FALSE(flying.ActiveSelf());
}

TEST_F(SessionState, SceneNamesAreTheValueNames) {
    const std::pair<Scenes, const char*> cases[] = {{Scenes::SplashScreen, "SplashScreen"},
                                                    {Scenes::MainMenu, "MainMenu"},
                                                    {Scenes::LevelSelection, "LevelSelection"},
                                                    {Scenes::PlayerSelection, "PlayerSelection"},
                                                    {Scenes::GamePlay, "GamePlay"}};
    for (const auto& [value, name] : cases) EXPECT_EQ(SceneName(value), name);
    // Pins the number as well as the name: inserting or reordering a value before GamePlay would
    // shift it from 4.
    EXPECT_EQ(static_cast<int>(Scenes::GamePlay), 4);
    // A number outside the enum gives an empty name, and LoadScene reports that number in an
    // error.
    EXPECT_EQ(SceneName(static_cast<Scenes>(9)), "");
    LoadScene(static_cast<Scenes>(9));
    EXPECT_TRUE(mLog.Contains(LogLevel::Error, "Scene number 9 is not one of the game's scenes !"));
}

TEST_F(SessionState, LevelRecordsReadFromSceneJson) {
    // Mixes the accepted forms: RewardType is given once by name and once by number, and
    // FinishPoint once as null and once left out.
    engine::Json j = engine::Json::parse(R"({
        "PrimaryPlayer": {"PlayerIndex": 2},
        "EnableSecondarySpawns": true,
        "SecondaryPlayers": [{"PlayerIndex": 1}],
        "Objectives": [{"Instruction": "Reach the gate"}, {"FinishPoint": null, "Instruction": ""}],
        "isTimeBased": true, "Minutes": 1, "Seconds": 30,
        "description": "Go  \n",
        "GiveReward": true,
        "RewardLevels": [{"MinTime": 0, "MaxTime": 50,
                          "RewardInfo": [{"RewardType": "Coins", "RewardAmount": 50},
                                         {"RewardType": 1, "RewardAmount": 2}]}]
    })");
    Level_Data level;
    engine::ReadContext ctx;
    // Asserted, because the checks below index into vectors that stay empty if the read fails; the
    // context's error text is printed on failure.
    ASSERT_TRUE(engine::FieldCodec<Level_Data>::Read(level, j, ctx)) << ctx.Error();
    EXPECT_EQ(level.PrimaryPlayer.PlayerIndex, 2);
    ASSERT_EQ(level.SecondaryPlayers.size(), 1u);
    ASSERT_EQ(level.Objectives.size(), 2u);
    EXPECT_EQ(level.Objectives[0].Instruction, "Reach the gate");
    EXPECT_EQ(level.Minutes * 60 + level.Seconds, 90);
    ASSERT_EQ(level.RewardLevels.size(), 1u);
    // The second entry was written as the number 1, which must map to Other.
    EXPECT_EQ(level.RewardLevels[0].RewardInfo[1].RewardType, RewardTypes::Other);
    EXPECT_EQ(RewardTypeName(RewardTypes::Coins), "Coins");
    EXPECT_EQ(RewardTypeName(RewardTypes::Other), "Other");

    // Records start empty and zero.
    const Level_Data fresh;
    EXPECT_FALSE(fresh.isTimeBased);
    EXPECT_TRUE(fresh.Objectives.empty());
    EXPECT_EQ(fresh.PrimaryPlayer.PlayerIndex, 0);

    // A separate context keeps this error apart from the successful read. The message must name
    // the field, the expected kind and the kind found.
    engine::ReadContext bad;
    Level_Data other;
    EXPECT_FALSE(engine::FieldCodec<Level_Data>::Read(
        other, engine::Json::parse(R"({"Minutes": "one"})"), bad));
    EXPECT_EQ(bad.Error(), "scene: field \"Minutes\": expected an integer, got a text");
}

TEST_F(SessionState, ControllerFieldsAreRegisteredInDeclarationOrder) {
    const engine::TypeInfo* type = engine::Registry::Find("Orvan_GameController");
    ASSERT_NE(type, nullptr);
    std::vector<std::string> names;
    for (const engine::ComponentField* f : type->Fields()) names.push_back(f->name);
    // The comparison is ordered, so a field that is added, removed, renamed or moved in the
    // registration must change at the same position here.
    const std::vector<std::string> expected = {
        "PreviousScene",    "NextScene",         "Players",         "Game_Elements",
        "SFX_Elements",     "PlayableLevels",    "Levels",          "ReasonBased",
        "States",           "GameWinDelay",      "GameLooseDelay",  "SequenceID",
        "Orvan_Canvas",     "Tarvo_Canvas",      "PlayerMain",      "AudioSource_Parent",
        "FX_AudioSource",   "minutes",           "seconds",         "time",
        "currentLevel",     "currentPlayer",     "FinishCount",     "isTimerEnabled",
        "transformManager", "descriptionPanel",  "descriptionText", "FlyCG",
        "GenralCanvas",     "TimerPaused",       "objectiveClosed", "totalObjective",
        "ObjectivesLeft",   "ObjectiveLeftText", "LevelTime",       "reward",
        "TimePerct"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(type->Defaults()["PlayableLevels"], 15);
    const engine::TypeInfo* transform = engine::Registry::Find("TransformManager");
    ASSERT_NE(transform, nullptr);
    // Strictly greater: equal start orders would fail too.
    EXPECT_GT(transform->StartOrder(), type->StartOrder());
    // Operations are looked up by their text name, so renaming one breaks this check at run time,
    // not at compile time; the failing name is printed.
    for (const char* op : {"CloseObjective", "PauseGame", "ResumeGame", "RetryLevel", "NextLevel",
                           "MainMenu", "ShowInstruction", "OnLevelCheck"})
        EXPECT_TRUE(type->HasOperation(op)) << op;
    const engine::TypeInfo* demo = engine::Registry::Find("OrvanDemo");
    ASSERT_NE(demo, nullptr);
    for (const char* op :
         {"TaskComplete", "GameLoose", "PauseTimer", "ResumeTimer", "SwitchPlayer"})
        EXPECT_TRUE(demo->HasOperation(op)) << op;
}

}  // namespace
