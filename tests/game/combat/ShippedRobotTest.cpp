// The robot on foot as the shipped gameplay scene carries it.
#include <memory>

#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/kits/TouchInput.h"
#include "game/combat/TPCharacter.h"
#include "game/combat/TPUserControl.h"
#include "game/framework/GameManager.h"
#include "game/framework/Orvan_GameController.h"
#include "tests/game/framework/TestSupport.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class ShippedRobot : public gametest::GameStateTest {
protected:
    void TearDown() override {
        engine::TouchInput::Reset();
        mEngine.reset();
        GameStateTest::TearDown();
    }
    /// Loads the gameplay scene at level 1, closes the briefing and returns the active robot.
    engine::SceneObject* Start() {
        Orvan::GameManager::Instance().CurrentLevel = 1;
        mEngine = std::make_unique<engine::Engine>();
        auto scene =
            engine::SceneManager::ReadSceneFile(engine::SceneManager::ScenePath("GamePlay"));
        EXPECT_TRUE(scene.Ok()) << scene.Error();
        if (!scene.Ok()) return nullptr;
        mEngine->SetActiveScene(std::move(scene.Value()));
        mEngine->Step(kFrame);
        engine::SceneObject* object = mEngine->ActiveScene().FindWithTag("GameController");
        if (!object) return nullptr;
        object->GetComponent<Orvan_GameController>()->CloseObjective();
        mEngine->StepSeconds(1.0, kFrame);
        for (engine::SceneObject* o : mEngine->ActiveScene().Objects())
            if (o->ActiveInHierarchy() && o->GetComponent<TPUserControl>()) return o;
        return nullptr;
    }

    std::unique_ptr<engine::Engine> mEngine;
};

TEST_F(ShippedRobot, TheTouchStickWalksTheRobotOfTheFirstLevel) {
    engine::SceneObject* robot = Start();
    ASSERT_NE(robot, nullptr);
    TPCharacter* character = robot->GetComponent<TPCharacter>();
    ASSERT_NE(character, nullptr);
    EXPECT_TRUE(character->m_IsGrounded);
    EXPECT_TRUE(mLog.Texts(engine::LogLevel::Error).empty());
    EXPECT_TRUE(mLog.Texts(engine::LogLevel::Warning).empty());

    // Standing still without input.
    const engine::Vec3 start = robot->Position();
    mEngine->StepSeconds(1.0, kFrame);
    EXPECT_LT(glm::length(robot->Position() - start), 0.01f);

    engine::TouchInput::SetAxis("Joystick Move Y", 1);
    mEngine->StepSeconds(2.0, kFrame);
    const engine::Vec3 walked = robot->Position() - start;
    EXPECT_GT(glm::length(engine::Vec3(walked.x, 0, walked.z)), 1.0f);
    EXPECT_TRUE(character->m_IsGrounded);
    EXPECT_GT(robot->GetComponent<engine::Animator>()->GetFloat("Forward"), 0.3f);
}

}  // namespace
