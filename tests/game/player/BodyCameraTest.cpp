// The one robot camera and one car camera that film whichever body is out.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/cameras/VehicleCamera.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "game/player/BodyCamera.h"
#include "tests/game/framework/TestSupport.h"

using engine::SceneObject;
using engine::Vec3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class BodyCameraTest : public gametest::GameStateTest {
protected:
    void SetUp() override {
        GameStateTest::SetUp();
        mEngine = std::make_unique<engine::Engine>();
        engine::Scene& scene = mEngine->ActiveScene();
        first = &scene.CreateObject("First");
        first->SetPositionAndRotation(Vec3(100, 0, 0), engine::Euler(Vec3(0, 63, 0)));
        second = &scene.CreateObject("Second");
        second->SetPosition(Vec3(-40, 0, 50));
        second->SetActive(false);
        // Where a scene leaves a camera it places nowhere: far from every body.
        SceneObject& object = scene.CreateObject("Camera");
        camera = &object.AddComponent<engine::VehicleCamera>();
        auto& body = object.AddComponent<BodyCamera>();
        body.bodies = {engine::Ref<SceneObject>(*first), engine::Ref<SceneObject>(*second)};
    }
    void TearDown() override {
        engine::Time::SetScale(1);
        mEngine.reset();
        GameStateTest::TearDown();
    }
    // How far the camera is from its place behind `body`.
    float OffItsPlace(const SceneObject& body) const {
        Vec3 back = body.Forward();
        back.y = 0;
        const Vec3 wanted =
            body.Position() - glm::normalize(back) * camera->distance + Vec3(0, camera->height, 0);
        return glm::length(camera->Object().Position() - wanted);
    }

    std::unique_ptr<engine::Engine> mEngine;
    SceneObject* first = nullptr;
    SceneObject* second = nullptr;
    engine::VehicleCamera* camera = nullptr;
};

TEST_F(BodyCameraTest, CutsToTheFirstBodyItFilmsEvenWhileGameTimeIsHeld) {
    engine::Time::SetScale(0);  // as under a level's briefing
    mEngine->Step(kFrame);
    EXPECT_EQ(camera->target.Get(), first);
    EXPECT_LT(OffItsPlace(*first), 0.01f);
    const Vec3 look = camera->Object().Forward();
    EXPECT_NEAR(glm::degrees(std::atan2(look.x, look.z)), 63.0f, 0.5f);
}

TEST_F(BodyCameraTest, SweepsToALaterBodyAndCutsAgainOnceReEnabled) {
    mEngine->Step(kFrame);
    first->SetActive(false);
    second->SetActive(true);
    mEngine->Step(kFrame);
    EXPECT_EQ(camera->target.Get(), second);
    // A change of form while the camera is up is followed, not cut to.
    const float swept = OffItsPlace(*second);
    EXPECT_GT(swept, 10.0f);
    mEngine->Step(kFrame);
    EXPECT_LT(OffItsPlace(*second), swept);

    camera->Object().SetActive(false);
    camera->Object().SetActive(true);
    mEngine->Step(kFrame);
    EXPECT_LT(OffItsPlace(*second), 0.01f);
}

}  // namespace
