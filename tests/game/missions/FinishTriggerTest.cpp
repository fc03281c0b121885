/*
 * Checks that a finish point counts one completed task for the player and none for other bodies.
 * Bodies are dropped through a trigger box by the real physics step, so the contact arrives as it
 * would in play. The result is read from the trigger's own flag and from the open objectives of
 * the shared GameManager.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/framework/GameManager.h"
#include "game/framework/Orvan_GameController.h"
#include "game/missions/FinishTrigger.h"
#include "tests/game/framework/TestSupport.h"

namespace {

// At 50 frames a second, the 60 frames of a test are 1.2 s, time enough for the fall.
constexpr float kFrame = 1.0f / 50.0f;

class FinishPoint : public gametest::GameStateTest {
protected:
    void SetUp() override {
        GameStateTest::SetUp();
        mEngine = std::make_unique<engine::Engine>();
        engine::Scene& s = mEngine->ActiveScene();
        engine::SceneObject& controller = s.CreateObject("GameController");
        controller.SetTag("GameController");
        controller.AddComponent<Orvan_GameController>();
        engine::SceneObject& point = s.CreateObject("FinishPoint1");
        // As a trigger the box reports the overlap without stopping the body.
        point.AddComponent<engine::BoxCollider>().isTrigger = true;
        finish = &point.AddComponent<FinishTrigger>();
        // Two open tasks make a double count visible: one completion leaves 1, a second would
        // leave 0.
        Orvan::GameManager::Instance().Objectives = 2;
    }
    // A body that falls through the point from above.
    engine::SceneObject& Body(const char* tag) {
        engine::SceneObject& body = mEngine->ActiveScene().CreateObject("Body");
        body.SetTag(tag);
        body.SetPosition(engine::Vec3(0, 2, 0));
        body.AddComponent<engine::SphereCollider>();
        body.AddComponent<engine::Rigidbody>();
        return body;
    }
    std::unique_ptr<engine::Engine> mEngine;
    FinishTrigger* finish = nullptr;
};

TEST_F(FinishPoint, ThePlayerReachingItCompletesOneTaskOnce) {
    Body("Player");
    mEngine->StepFrames(60, kFrame);
    EXPECT_TRUE(finish->isReached);
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, 1);
    // Leaving and entering again counts nothing more.
    Body("Player");
    mEngine->StepFrames(60, kFrame);
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, 1);
}

TEST_F(FinishPoint, OtherBodiesPassThroughUncounted) {
    // Only the tag differs from the player's fall, so the tag must be what decides.
    Body("Enemy");
    mEngine->StepFrames(60, kFrame);
    EXPECT_FALSE(finish->isReached);
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, 2);
}

}  // namespace
