// The rescue of the shipped gameplay scene's training level, with the player's touch simulated:
// the characters' bodies get their colliders from the player's own components.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/data/SceneManager.h"
#include "engine/minimap/MinimapMarker.h"
#include "engine/physics/Collision.h"
#include "engine/ui/Widgets.h"
#include "game/framework/Orvan_GameController.h"
#include "game/missions/RescueAI.h"
#include "game/missions/ResuePointCollision.h"
#include "tests/game/framework/TestSupport.h"

using engine::LogLevel;
using engine::SceneObject;

namespace {

constexpr float kFrame = 1.0f / 50.0f;

// Has no SetUp of its own: the test creates the engine itself and loads the scene file into it.
class ShippedRescue : public gametest::GameStateTest {
protected:
    void TearDown() override {
        mEngine.reset();
        // Sets the normal time scale again whatever the test left behind, so that a stopped clock
        // isn't passed on.
        engine::Time::SetScale(1);
        GameStateTest::TearDown();
    }
    std::unique_ptr<engine::Engine> mEngine;
};

TEST_F(ShippedRescue, TheTrainingLevelsDriverIsPickedUpAndDeliveredOnce) {
    mEngine = std::make_unique<engine::Engine>();
    // The level is chosen before the scene becomes active, so the scene's objects find it when
    // they start in the first step.
    Orvan::GameManager::Instance().CurrentLevel = 5;
    auto scene = engine::SceneManager::ReadSceneFile(engine::SceneManager::ScenePath("GamePlay"));
    ASSERT_TRUE(scene.Ok()) << scene.Error();
    mEngine->SetActiveScene(std::move(scene.Value()));
    mEngine->Step(kFrame);
    // The description is open after the first frame and has to be closed before play; the rest of
    // the test depends on it, hence the assertion.
    ASSERT_TRUE(engine::PressButtonAt("GameCanvas/Description/CloseButton"));
    mEngine->Step(kFrame);
    engine::Scene& s = mEngine->ActiveScene();
    // The contact is handed over directly, so this object needs the tag but no collider.
    SceneObject& player = s.CreateObject("PlayerBody");
    player.SetTag("Player");
    engine::Collision touch;
    touch.object = &player;

    auto* person = s.FindComponent<RescueAI>();
    ASSERT_NE(person, nullptr);
    auto* marker = person->item.Get();
    ASSERT_NE(marker, nullptr);
    // FindComponent passes over inactive objects: it finds nothing here, and the same call
    // succeeds after the swap has activated the point.
    EXPECT_FALSE(s.FindComponent<ResuePointCollision>()) << "the point starts inactive";
    person->OnCollisionEnter(touch);
    EXPECT_FALSE(marker->IsShown());
    // 1.6 s is 80 frames, enough for the change at one second and for the screen to clear.
    mEngine->StepSeconds(1.6, kFrame);
    EXPECT_FALSE(person->Object().ActiveSelf());
    EXPECT_FALSE(s.Find("GuidanceArrow"));
    EXPECT_TRUE(s.FindIncludingInactive("RescuedFigure1")->ActiveSelf());
    auto* point = s.FindComponent<ResuePointCollision>();
    ASSERT_NE(point, nullptr);

    mLog.Clear();
    point->OnCollisionEnter(touch);
    // The repeated touch comes before the timed call has run, and must not lead to a second
    // completed task.
    point->OnCollisionEnter(touch);
    mEngine->StepSeconds(1.6, kFrame);
    EXPECT_FALSE(s.FindIncludingInactive("RescuedFigures")->ActiveSelf());
    EXPECT_TRUE(point->Object().GetComponent<engine::MinimapMarker>()->hidden);
    const std::vector<std::string> info = mLog.Texts(LogLevel::Info);
    EXPECT_EQ(std::count(info.begin(), info.end(), "Task Completed"), 1);
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, 1);
    EXPECT_EQ(s.Find("GameCanvas/ScreenFader")->GetComponent<engine::PanelGroup>()->alpha, 0);
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
}

}  // namespace
