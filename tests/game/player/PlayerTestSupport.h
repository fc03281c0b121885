#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "game/framework/GameManager.h"
#include "game/framework/Orvan_GameController.h"
#include "tests/game/framework/TestSupport.h"

namespace playertest {

inline constexpr float kFrame = 1.0f / 60.0f;

/// An engine with a gameplay controller (no levels: it only answers the level checks) and three
/// objectives open, so that task and loss reports reach a real controller. Start() runs the
/// first frame, where the controller reports its missing level, and clears the log.
class PlayerSceneTest : public gametest::GameStateTest {
protected:
    void SetUp() override {
        GameStateTest::SetUp();
        mEngine = std::make_unique<engine::Engine>();
        engine::SceneObject& controller = Scene().CreateObject("GameController");
        controller.SetTag("GameController");
        controller.AddComponent<Orvan_GameController>();
        Orvan::GameManager::Instance().Objectives = 3;
    }
    void TearDown() override {
        mEngine.reset();
        GameStateTest::TearDown();
    }

    engine::Scene& Scene() { return mEngine->ActiveScene(); }
    /// Runs the first frame (set-ups) and forgets what the log said so far.
    void Start() {
        mEngine->Step(kFrame);
        mLog.Clear();
    }
    void Step(double seconds) { mEngine->StepSeconds(seconds, kFrame); }
    void Frames(int count) { mEngine->StepFrames(count, kFrame); }
    /// The texts of the lines of one level since the last Clear.
    std::vector<std::string> Lines(engine::LogLevel level) const { return mLog.Texts(level); }

    std::unique_ptr<engine::Engine> mEngine;
};

}  // namespace playertest
