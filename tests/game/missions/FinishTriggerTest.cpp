#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/framework/Orvan_GameController.h"
#include "game/missions/FinishTrigger.h"
#include "tests/game/framework/TestSupport.h"

using engine::SceneObject;

namespace {

/// A finish point (a trigger box) of a level with two open objectives.
class FinishPoint : public gametest::GameStateTest {
protected:
    void SetUp() override {
        GameStateTest::SetUp();
        Build();
    }
    // The scene again, from nothing: one engine at a time.
    void Build() {
        mEngine.reset();
        Orvan::GameManager::Reset();
        mLog.Clear();
        mEngine = std::make_unique<engine::Engine>();
        engine::Scene& s = mEngine->ActiveScene();
        SceneObject& controller = s.CreateObject("GameController");
        controller.SetTag("GameController");
        controller.AddComponent<Orvan_GameController>();
        SceneObject& point = s.CreateObject("FinishPoint");
        auto& box = point.AddComponent<engine::BoxCollider>();
        box.isTrigger = true;
        box.size = {6, 4, 6};
        box.center = {0, 2, 0};
        trigger = &point.AddComponent<FinishTrigger>();
        Orvan::GameManager::Instance().Objectives = 2;
    }
    void TearDown() override {
        mEngine.reset();
        GameStateTest::TearDown();
    }
    // A body dropped above the point; its collider on a child when `childCollider`.
    SceneObject& Drop(const char* tag, bool childCollider = false) {
        engine::Scene& s = mEngine->ActiveScene();
        SceneObject& body = s.CreateObject("Body");
        body.SetTag(tag);
        body.SetPosition({0, 6, 0});
        body.AddComponent<engine::Rigidbody>();
        SceneObject& shape = childCollider ? s.CreateObject("Shape", &body) : body;
        shape.AddComponent<engine::SphereCollider>().radius = 0.5f;
        return body;
    }
    int Open() const { return Orvan::GameManager::Instance().Objectives; }
    void Fall() { mEngine->StepFrames(90, 1.0f / 60); }

    std::unique_ptr<engine::Engine> mEngine;
    FinishTrigger* trigger = nullptr;
};

TEST_F(FinishPoint, ThePlayerDrivingInCompletesTheObjectiveOnce) {
    const struct {
        const char* name;
        const char* tag;
        bool childCollider;
        int open;
    } cases[] = {
        {"the player's body", "Player", false, 1},
        {"a body whose collider is a child", "Player", true, 1},
        {"a monster", "Enemy", false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        Drop(c.tag, c.childCollider);
        Fall();
        EXPECT_EQ(Open(), c.open);
        EXPECT_EQ(trigger->reached, c.open == 1);
        EXPECT_EQ(mLog.Contains(engine::LogLevel::Info, "Finish point reached: FinishPoint"),
                  c.open == 1);
        // Leaving and coming back, or a second body, completes nothing more.
        Drop("Player");
        Fall();
        EXPECT_EQ(Open(), 1);
    }
}

TEST_F(FinishPoint, ALostLevelStaysLost) {
    mEngine->Step(1.0f / 60);  // the level starts, which clears the loss flag
    Orvan::GameManager::Instance().GameStatus = "Loose";
    Drop("Player");
    Fall();
    EXPECT_EQ(Open(), 2);
    EXPECT_FALSE(trigger->reached);
}

}  // namespace
