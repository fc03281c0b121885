#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Content.h"

namespace animtest {

/// What the test receivers and behaviours saw, in order.
std::vector<std::string>& Journal();

/// The repository's content folder.
inline std::string ContentDir() {
    return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "content")
        .lexically_normal()
        .string();
}

/// An engine, a captured log and helpers to make animated objects.
class AnimationTest : public ::testing::Test {
protected:
    AnimationTest() {
        Journal().clear();
        engine::Content::SetDirectory(ContentDir());
    }
    ~AnimationTest() override { Journal().clear(); }

    /// A definition from JSON text; fails the test when it does not load.
    static std::shared_ptr<const engine::AnimatorController> Define(const std::string& text) {
        auto result = engine::AnimatorController::FromJson(engine::Json::parse(text), "test");
        EXPECT_TRUE(result.Ok()) << result.Error();
        return result ? result.Value() : nullptr;
    }

    /// An active object with an animator playing `definition`.
    engine::Animator& Animated(std::shared_ptr<const engine::AnimatorController> definition,
                               const std::string& name = "Robot") {
        engine::SceneObject& o = engine.ActiveScene().CreateObject(name);
        auto& animator = o.AddComponent<engine::Animator>();
        animator.SetController(std::move(definition));
        return animator;
    }

    engine::CaptureSink log;
    engine::ScopedLogSink attach{log};
    engine::Engine engine;
};

}  // namespace animtest
